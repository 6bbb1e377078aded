// The import wizard's help with the table: whether the file's first line names the columns, and
// a table made for the file.
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "export/ImpWzd.h"
#include "sql/ExecWorker.h"
#include "support/Errors.h"
#include "support/Interaction.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QVBoxLayout>

qint64 TImpWzd::firstLine() const
{
    bool ok = false;
    const qint64 line = m_firstRow->text().trimmed().toLongLong(&ok);
    return ok && line >= 1 ? line : 1;
}

void TImpWzd::guessFirstLineNames()
{
    const QString file = m_file->text().trimmed();
    // Without an existing file or a separator the box keeps its state, since there is nothing to
    // split the first line by.
    if (!QFileInfo(file).isFile() || m_separator->text().isEmpty())
        return;
    try {
        // firstLine() counts from 1 and firstRecords from 0: with 3 entered, records 0 and 1 are
        // passed over and record 2 is judged as the possible header against at most 49 records
        // after it.
        constexpr int kSample = 50;
        m_firstLineNames->setChecked(Import::firstRecordNamesColumns(
            Import::firstRecords(file, m_separator->text(), firstLine() - 1, kSample)));
    } catch (const AppError &) {
        // An unreadable file is reported when it is imported.
    }
}

void TImpWzd::CreateTableClick()
{
    if (m_busy)
        return;
    const Import::Options options = importOptions();
    if (options.table.isEmpty()) {
        m_interaction.error(QStringLiteral("Enter the name of the table to create."));
        return;
    }
    QString sql;
    try {
        // Named and typed as the wizard's database writes them.
        m_worker->runSync([&sql, &options](DbConnection &connection) {
            // The connection may not have been opened yet, and its driver decides how names are
            // quoted and types are called. `sql` is filled through a reference and read right
            // after the call.
            if (!connection.isOpen())
                connection.open();
            sql = Import::createTableSql(
                options.table, Import::guessColumns(options), connection.database().driver());
        });
    } catch (const AppError &e) {
        reportError(e.message(), e.className());
        return;
    }

    // The widgets below are children of this dialog and go with it; `text` can still be read after
    // the dialog closes because the dialog lives until the method returns.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("CreateTableForm"));
    dialog.setWindowTitle(QStringLiteral("Create the table"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("The table is made by this statement; change "
                                                "names and types as needed:"),
                                 &dialog));
    auto *text = new QPlainTextEdit(sql, &dialog);
    text->setObjectName(QStringLiteral("CreateTableSql"));
    layout->addWidget(text, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(480, 320);
    if (m_interaction.execDialog(dialog) != QDialog::Accepted)
        return;
    // What runs is the text as the user left it. Emptying it works like Cancel: no table and no
    // signal.
    const QString statement = text->toPlainText().trimmed();
    if (statement.isEmpty())
        return;
    try {
        m_worker->runSync([&statement](DbConnection &connection) {
            if (!connection.isOpen())
                connection.open();
            DbQuery(connection, statement).execute();
        });
    } catch (const AppError &e) {
        reportError(e.message(), e.className());
        return;
    }
    // Reached only when the statement ran without an AppError, as the handler above returns.
    emit tableCreated(options.table);
    m_interaction.information(QStringLiteral("The table %1 is created.").arg(options.table),
                              windowTitle());
}
