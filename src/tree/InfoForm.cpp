/*
 * Shows the session record and the state of a connection as plain text, and lends the same record
 * to the script macros. UpdateInfo() fills the text from the static infoLines(); a double click
 * replaces it with settingsLines(), and print() takes whichever of the two is on display. The two
 * script methods share macroContext(), which gathers MainSec, the author setting, the program
 * version, the selection reader and the clock for the free functions that do the replacing.
 */
#include "tree/InfoForm.h"
#include "connections/ConnectionString.h"
#include "connections/Database.h"
#include "support/Cfg.h"
#include "support/Interaction.h"
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {
QString yesNo(bool value)
{
    return value ? QStringLiteral("Y") : QStringLiteral("N");
}
const QString separator = QStringLiteral(" --- ");
} // namespace

TInfoForm::TInfoForm(Cfg &cfg,
                     Interaction &interaction,
                     PlatformServices &platform,
                     const QStringList &arguments,
                     std::function<QDateTime()> clock,
                     QWidget *parent)
    : QDialog(parent)
    , m_cfg(cfg)
    , m_interaction(interaction)
    , m_arguments(arguments)
    , m_clock(std::move(clock))
    , m_web(cfg, platform)
    , m_memo(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("InfoForm"));
    setWindowTitle(QStringLiteral("Info"));
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    // Keeps each information line on one row; a long command line scrolls sideways instead of
    // breaking.
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The double click reaches the text's viewport, not the text widget.
    m_memo->viewport()->installEventFilter(this);

    auto *printButton = new QPushButton(QStringLiteral("Print"), this);
    printButton->setObjectName(QStringLiteral("btnPrint"));
    auto *closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("btnClose"));
    connect(printButton, &QPushButton::clicked, this, &TInfoForm::print);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(printButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_memo);
    layout->addLayout(buttons);
    resize(420, 400);
}

QStringList TInfoForm::infoLines(const SecStruct &sec,
                                 const DbConnection *connection,
                                 const QStringList &arguments)
{
    // A connection object may exist and still be closed. It then shows "Connected : N", while its
    // timeouts and "Keep connected : Y" are still reported; with nullptr the timeouts read 0 and
    // the answers N.
    const bool connected = connection && connection->isOpen();
    QString commandLine;
    // Words are joined without quoting and each is followed by a blank, so an argument that
    // contains blanks looks like several and the text ends in a blank.
    for (const QString &word : arguments)
        commandLine += word + QLatin1Char(' ');
    return {
        QStringLiteral("Current connection : ") + sec.LinkName,
        separator,
        QStringLiteral("User name : ") + sec.UserName,
        // Whether there is a password, never the password nor its length.
        QStringLiteral("Password : ")
            + (sec.Password.isEmpty() ? QString() : ConnectionString::secretMask()),
        QStringLiteral("Database : ") + sec.Database,
        QStringLiteral("Provider : ") + sec.Provider,
        separator,
        QStringLiteral("Connected : ") + yesNo(connected),
        separator,
        QStringLiteral("Connection Timeout : ")
            + QString::number(connection ? connection->connectionTimeout() : 0),
        QStringLiteral("Command Timeout : ")
            + QString::number(connection ? connection->commandTimeout() : 0),
        // A connection stays open until it is closed: there is no idle disconnection.
        QStringLiteral("Keep connected : ") + yesNo(connection != nullptr),
        QStringLiteral("Login Promt : ") + yesNo(connection && connection->loginPrompt()),
        separator,
        QStringLiteral("Command line : ") + commandLine,
        separator,
        QStringLiteral("ADO Version : ") + DbConnection::version(),
    };
}

void TInfoForm::UpdateInfo(const DbConnection *currentCNT)
{
    setWindowTitle(QStringLiteral("Information"));
    // Replaces the whole text, including a settings list left by a double click. Later changes to
    // MainSec or the connection show only after another call.
    m_memo->setPlainText(infoLines(MainSec, currentCNT, m_arguments).join(QLatin1Char('\n')));
}

MacroContext TInfoForm::macroContext() const
{
    // Put together afresh on each call, so a changed MainSec, author setting or selection reader
    // takes effect with the next script.
    MacroContext ctx;
    ctx.session = MainSec;
    ctx.author = m_cfg.GetString(QStringLiteral("author"), QString());
    ctx.version = programVersion(QCoreApplication::applicationVersion());
    ctx.selection = m_selection;
    ctx.clock = m_clock;
    return ctx;
}

QString TInfoForm::PrepareScript(const QString &s) const
{
    // The leading :: is needed: inside the class, name look-up would stop at the member of the
    // same name, which does not take a context.
    return ::PrepareScript(s, macroContext());
}

QString
TInfoForm::PrepareSqlScript(const QString &s,
                            const std::function<QString(const QString &name)> &quoteName) const
{
    return ::PrepareSqlScript(s, macroContext(), quoteName);
}

void TInfoForm::Find(const QString &text)
{
    m_web.Find(text);
}

QStringList TInfoForm::settingsLines() const
{
    QStringList settings;
    m_cfg.GetList(settings);
    // Sorted before the count line is put in front, so that line stays first. Three settings give
    // "Param count : 3" and four lines in all.
    settings.sort();
    return QStringList{QStringLiteral("Param count : ") + QString::number(settings.size())}
           + settings;
}

QString TInfoForm::text() const
{
    return m_memo->toPlainText();
}

void TInfoForm::print()
{
    QPrinter printer;
    printer.setDocName(QStringLiteral("Information"));
    // The dialog sets up `printer` before the document is laid out for it; a false answer ends
    // here with nothing printed.
    if (!m_interaction.print(printer, this))
        return;
    QTextDocument document;
    // Prints from a document of its own, so the title set below does not touch the one in the
    // window.
    document.setPlainText(text());
    document.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("Information"));
    document.print(&printer);
}

bool TInfoForm::eventFilter(QObject *watched, QEvent *event)
{
    // Answering true consumes the double click, so the text widget does not also select the word
    // under the mouse. Other events go on to QDialog.
    if (watched == m_memo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        m_memo->setPlainText(settingsLines().join(QLatin1Char('\n')));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
