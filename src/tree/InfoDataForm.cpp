/*
 * Builds the search dialog and runs its searches. The find button and the three menu actions all
 * end in search(), which asks for the connection anew, calls ObjectSearch::find once per requested
 * kind and fills the type list, the result text and the status bar from the answers. The name box
 * serves as both input and history: search() reads the pattern from it and hands it to
 * rememberPattern() only after the last kind has been looked up.
 */
#include "tree/InfoDataForm.h"
#include "connections/Database.h"
#include "support/Errors.h"
#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

using ObjectSearch::Kind;

namespace {
// Upper bound of the name box's drop-down: a 21st distinct pattern pushes out the one used longest
// ago.
constexpr int maxPatterns = 20;
} // namespace

TInfoDataForm::TInfoDataForm(ConnectionGetter connection, QWidget *parent)
    : QDialog(parent)
    , m_connection(std::move(connection))
    , m_name(new QComboBox(this))
    , m_types(new QListWidget(this))
    , m_find(new QToolButton(this))
    , m_findMenu(new QMenu(this))
    , m_result(new QPlainTextEdit(this))
    , m_status(new QStatusBar(this))
{
    setObjectName(QStringLiteral("InfoDataForm"));
    setWindowTitle(QStringLiteral("Search for object"));

    auto *box = new QGroupBox(QStringLiteral(" Search "), this);
    box->setObjectName(QStringLiteral("grpSearch"));
    m_name->setObjectName(QStringLiteral("cbObjectName"));
    m_name->setEditable(true);
    // Enter in an editable combo box would otherwise add the text by itself, past the ordering and
    // the limit that rememberPattern() keeps.
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_types->setObjectName(QStringLiteral("lstObjectType"));
    auto *form = new QFormLayout(box);
    form->addRow(QStringLiteral("Object name"), m_name);
    form->addRow(QStringLiteral("Object type"), m_types);

    m_find->setObjectName(QStringLiteral("btnFindObject"));
    m_find->setText(QStringLiteral("Find object"));
    m_find->setPopupMode(QToolButton::MenuButtonPopup);
    m_find->setMenu(m_findMenu);
    m_find->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const struct
    {
        const char *name;
        const char *caption;
        Kind kind;
    } finds[] = {
        {"FindTables", "Find tables", Kind::Table},
        {"FindProcedures", "Find procedures", Kind::Procedure},
        {"FindFields", "Find fields", Kind::Field},
    };
    for (const auto &f : finds) {
        QAction *action = m_findMenu->addAction(QString::fromLatin1(f.caption));
        action->setObjectName(QString::fromLatin1(f.name));
        // Copied because the lambda outlives the local array `finds`; it must hold the value, not
        // a reference to the row.
        const Kind kind = f.kind;
        connect(action, &QAction::triggered, this, [this, kind] { search({kind}); });
    }
    connect(m_find, &QToolButton::clicked, this, [this] {
        search({Kind::Table, Kind::Procedure, Kind::Field});
    });

    auto *closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("btnClose"));
    // A push button in a dialog is auto-default, so without this Enter in the name box could press
    // Close.
    closeButton->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    m_result->setObjectName(QStringLiteral("mmResult"));
    m_result->setReadOnly(true);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    m_status->setSizeGripEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_find);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);
    layout->addWidget(m_result, 1);
    layout->addWidget(m_status);
    resize(460, 480);
}

QAction *TInfoDataForm::command(const QString &name) const
{
    // The actions are children of the menu, which created them in addAction(); an unknown name
    // gives nullptr.
    return m_findMenu->findChild<QAction *>(name);
}

void TInfoDataForm::showEvent(QShowEvent *event)
{
    // Only the list of kinds starts empty at each showing; the result text and the remembered
    // patterns stay.
    m_types->clear();
    QDialog::showEvent(event);
}

void TInfoDataForm::rememberPattern(const QString &pattern)
{
    if (pattern.isEmpty())
        return;
    // Compares the whole text with case, so "Emp" and "emp" are separate entries. A pattern
    // already listed is taken out and put back at the top, which keeps the list free of duplicates
    // and ordered by last use.
    const int old = m_name->findText(pattern, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (old >= 0)
        m_name->removeItem(old);
    m_name->insertItem(0, pattern);
    while (m_name->count() > maxPatterns)
        m_name->removeItem(m_name->count() - 1);
    // Removing and inserting items can move the current index; this puts the pattern just searched
    // for back in the box.
    m_name->setCurrentIndex(0);
}

QList<ObjectSearch::Match> TInfoDataForm::search(const QList<Kind> &kinds)
{
    // Emptied before the connection check, so a failed search does not leave the previous answer
    // on display.
    m_result->clear();
    m_types->clear();
    m_status->clearMessage();
    const QString pattern = m_name->currentText();
    // Calling an empty std::function throws std::bad_function_call, hence the test before the
    // call.
    DbConnection *connection = m_connection ? m_connection() : nullptr;
    if (!connection || !connection->isOpen()) {
        m_status->showMessage(QStringLiteral("Not connected"));
        throw DatabaseError(QStringLiteral("The main connection is not open"));
    }

    QList<ObjectSearch::Match> found;
    for (const Kind kind : kinds) {
        const QList<ObjectSearch::Match> matches = ObjectSearch::find(*connection, kind, pattern);
        found += matches;
        // A kind without matches gets no row, so the list may hold fewer rows than kinds searched.
        if (!matches.isEmpty())
            m_types->addItem(
                QStringLiteral("%1 (%2)").arg(ObjectSearch::kindName(kind)).arg(matches.size()));
    }
    QStringList lines;
    lines.reserve(found.size());
    for (const ObjectSearch::Match &match : found)
        lines << ObjectSearch::describe(match);
    m_result->setPlainText(lines.join(QLatin1Char('\n')));
    // Reached only when no look-up threw; a pattern that found nothing is remembered too.
    rememberPattern(pattern);
    m_status->showMessage(QStringLiteral("Found : %1").arg(found.size()));
    return found;
}
