/*
 * Exercises ErrorServer, which turns errors, information and warnings into message prompts, log
 * lines, trace lines or calls into an optional dialog library. The tests build a TestEnv, give its
 * settings store and interaction object to a reporter, make reports and then read back the
 * prompts, files, stored ignore list or the library's record. Many tests point the library folder
 * at the environment's own temporary folder, where no library is found, so the built-in message
 * appears; the library tests point it at a test library steered through environment variables.
 * Those variables, the message handler, the logging rules and the working folder belong to the
 * whole process, so whatever changes them also has to reset them.
 */
#include "TestEnv.h"
#include "frame/ErrorServer.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kIgnoreValue = QStringLiteral("IgnoreList");
// Handed to setClock, so that the reporter and stampOf format the same instant and the expected
// text does not depend on when the test runs.
const QDateTime kNow(QDate(2011, 3, 14), QTime(9, 5, 7));

// Builds the time stamp expected in log and trace lines: short date, a space, long time. It is
// computed from the system locale because its spelling differs between machines, so a literal
// would match on some of them only.
QString stampOf(const QDateTime &at)
{
    const QLocale locale = QLocale::system();
    return locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(at.time(), QLocale::LongFormat);
}

// A file that cannot be opened gives a null string, so a missing file and an empty one look alike
// here. Tests that care about the difference ask QFile::exists.
QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Messages of the trace category while the collector lives.
class TraceCollector
{
public:
    // The lines are cleared first because the list is static and still holds what an earlier
    // collector gathered. With enable false the filter rules are emptied, which leaves the
    // category at its default instead of switching its debug output on.
    explicit TraceCollector(bool enable)
    {
        s_lines.clear();
        QLoggingCategory::setFilterRules(enable ? QStringLiteral("dbeditor.trace.debug=true")
                                                : QString());
        // The handler found here is put back by the destructor, so collectors have to end in the
        // reverse order of their creation.
        m_previous = qInstallMessageHandler(&TraceCollector::handle);
    }
    ~TraceCollector()
    {
        qInstallMessageHandler(m_previous);
        // Drops the rules altogether; rules set by someone else before the collector was created
        // do not come back.
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList lines() { return s_lines; }

private:
    // Messages of other categories are swallowed rather than passed on to the previous handler. A
    // null category becomes a null QByteArray, which simply compares unequal.
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &text)
    {
        if (QByteArray(context.category) == "dbeditor.trace")
            s_lines << text;
    }
    // Static because a Qt message handler is a plain function pointer and cannot carry an object.
    // All collectors therefore share this list.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Points the reporter at the test library and records what its EShow is called with.
class LibraryRun
{
public:
    // The answers are the codes EShow returns, separated by commas: "3,0" answers 3 to the first
    // call and 0 to the second. Both variables are process-wide, so two runs must not overlap.
    LibraryRun(TestEnv &env, const QString &answers)
        : recordPath(env.path(QStringLiteral("eshow-record.txt")))
    {
        qputenv("DBE_ESERVER_RECORD", recordPath.toUtf8());
        qputenv("DBE_ESERVER_ANSWERS", answers.toUtf8());
    }
    // Unsets the variables instead of restoring earlier values, so a later test without a
    // LibraryRun does not inherit this record file or these answers.
    ~LibraryRun()
    {
        qunsetenv("DBE_ESERVER_RECORD");
        qunsetenv("DBE_ESERVER_ANSWERS");
    }
    // One "message\tclass\tkind" entry per call of EShow.
    QStringList calls() const { return readAll(recordPath).split('\n', Qt::SkipEmptyParts); }

    // Public so that a test can check that the file was never created, which calls() cannot tell
    // from an empty record.
    QString recordPath;
};

} // namespace

// QTest runs the private slots as tests and takes the rows for a slot from the one with the same
// name plus _data. Each test makes its own environment and reporter, so none relies on the outcome
// of another.
class TestErrorServer : public QObject
{
    Q_OBJECT

private slots:
    void createState();
    void errorBox_data();
    void errorBox();
    void ignoreList_data();
    void ignoreList();
    void infoAndWarningAlwaysShow_data();
    void infoAndWarningAlwaysShow();
    void saveModeKeepsKind();
    void virtualLogWritesNothing();
    void logLinesAppended();
    void failingLogAppendThrows();
    void ignoreLinesAppended();
    void traceLines();

    void libraryActions_data();
    void libraryActions();
    void libraryGetsKindAndText_data();
    void libraryGetsKindAndText();
    void reportWhileLibraryShowsKeepsKind();
    void showedClearedWhenActionFails();
    void libraryWithoutEntryShowsNothing();
    void unloadableLibraryShowsNothing();
    void plantedLibraryIsNotLoaded();
    void libraryOthersCanChangeIsRefused_data();
    void libraryOthersCanChangeIsRefused();
};

void TestErrorServer::createState()
{
    TestEnv env;
    ErrorServer plain(*env.store, env.interaction);
    QVERIFY(plain.VirtualLog);
    QVERIFY(!plain.showed());
    QVERIFY(!plain.savetoLogOnly());
    QVERIFY(plain.logFile().isEmpty());
    QVERIFY(!plain.OnConnect && !plain.OnOptions && !plain.OnSupport && !plain.OnHelp);
    QCOMPARE(plain.GetLastError(), QString());
    QCOMPARE(plain.GetIgnoreList(), QString());

    const QString log = env.path(QStringLiteral("errors.log"));
    // Giving a log name does not switch real logging on: VirtualLog still starts out true and has
    // to be set to false before anything reaches the file.
    ErrorServer withLog(*env.store, env.interaction, log);
    QCOMPARE(withLog.logFile(), log);
    QVERIFY(withLog.VirtualLog);
    withLog.SetLogName(env.path(QStringLiteral("other.log")));
    QCOMPARE(withLog.logFile(), env.path(QStringLiteral("other.log")));
}

void TestErrorServer::errorBox_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("lastError");

    QTest::newRow("database error") << "no such table: T1"
                                    << "EDatabaseError"
                                    << "Error : no such table: T1 (EDatabaseError)"
                                    << "no such table: T1 (EDatabaseError)";
    // An empty class name keeps its parentheses, so the text ends in " ()". The ignore list relies
    // on the same form when it matches a whole line.
    QTest::newRow("empty class") << "Initialization error\nboom"
                                 << ""
                                 << "Error : Initialization error\nboom ()"
                                 << "Initialization error\nboom ()";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Ошибка: ü") << "EConvertError"
                               << QString::fromUtf8("Error : Ошибка: ü (EConvertError)")
                               << QString::fromUtf8("Ошибка: ü (EConvertError)");
}

void TestErrorServer::errorBox()
{
    QFETCH(QString, message);
    QFETCH(QString, className);
    QFETCH(QString, shown);
    QFETCH(QString, lastError);

    TestEnv env;
    ErrorServer es(*env.store, env.interaction);
    es.setLibraryFolder(env.dir.path());
    // Sets the kind to warning first, so that the final check on etype proves ShowError changed
    // it. The prompt this causes is cleared to leave exactly one to count.
    es.ShowWarning(QStringLiteral("before"));
    env.interaction.clearPrompts();

    es.ShowError(message, className);

    QCOMPARE(env.interaction.prompts().size(), size_t(1));
    const auto &prompt = env.interaction.prompts().front();
    QCOMPARE(prompt.kind, QStringLiteral("message"));
    QCOMPARE(prompt.title, QStringLiteral("Error"));
    QCOMPARE(prompt.text, shown);
    QCOMPARE(prompt.icon, Interaction::Icon::Error);
    QCOMPARE(es.GetLastError(), lastError);
    QCOMPARE(es.etype(), int(ErrorServer::KindError));
}

void TestErrorServer::ignoreList_data()
{
    QTest::addColumn<QString>("ignoreList");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("shown");

    // Three lines, of which only the middle one names both a message and a class. The rows using
    // it show that such a line matches the pair "locked" and EDatabaseError and neither half
    // alone.
    const QString wholeLine = QStringLiteral("EOF reached\r\nlocked (EDatabaseError)\r\nEOSError");
    QTest::newRow("class alone silences its message") << "EConvertError"
                                                      << "'x' is not an integer"
                                                      << "EConvertError" << false;
    QTest::newRow("class alone silences every message of the class") << "EOSError\r\nEConvertError"
                                                                     << "another text"
                                                                     << "EConvertError" << false;
    QTest::newRow("whole line silences that message") << wholeLine << "locked"
                                                      << "EDatabaseError" << false;
    QTest::newRow("whole line leaves other messages of the class") << wholeLine << "no such table"
                                                                   << "EDatabaseError" << true;
    QTest::newRow("whole line leaves the message of another class") << wholeLine << "locked"
                                                                    << "EOleException" << true;
    // Neither the shorter "EDatabase" nor the lower-case spelling silences EDatabaseError: a line
    // must equal the class name in full, case included.
    QTest::newRow("class name compares exactly") << "EDatabase\r\nedatabaseerror"
                                                 << "locked"
                                                 << "EDatabaseError" << true;
    QTest::newRow("lines ended by LF alone") << "a\nEDatabaseError\n"
                                             << "locked"
                                             << "EDatabaseError" << false;
    // With no class the report's whole line is "boom ()", so that is the text the list must hold;
    // "bang" in the next row gives "bang ()" and is shown.
    QTest::newRow("empty class silenced by its whole line") << "boom ()"
                                                            << "boom"
                                                            << "" << false;
    QTest::newRow("empty class, other message shown") << "boom ()"
                                                      << "bang"
                                                      << "" << true;
    QTest::newRow("empty list") << ""
                                << "locked"
                                << "EDatabaseError" << true;
}

void TestErrorServer::ignoreList()
{
    QFETCH(QString, ignoreList);
    QFETCH(QString, message);
    QFETCH(QString, className);
    QFETCH(bool, shown);

    TestEnv env;
    // Writes the list straight into the store, under the key and value name the reporter reads, so
    // this test does not depend on IgnoreAll.
    RegWriteString(*env.store, kIgnoreValue, ignoreList, VavoKey());
    ErrorServer es(*env.store, env.interaction);
    es.setLibraryFolder(env.dir.path());

    es.ShowError(message, className);

    QCOMPARE(env.interaction.texts(QStringLiteral("message")).size(), shown ? 1 : 0);
    // A silenced error is still the last error.
    QCOMPARE(es.GetLastError(), message + QStringLiteral(" (") + className + QLatin1Char(')'));
}

void TestErrorServer::infoAndWarningAlwaysShow_data()
{
    QTest::addColumn<bool>("warning");
    QTest::addColumn<int>("kind");
    QTest::newRow("information") << false << int(ErrorServer::KindInformation);
    QTest::newRow("warning") << true << int(ErrorServer::KindWarning);
}

void TestErrorServer::infoAndWarningAlwaysShow()
{
    QFETCH(bool, warning);
    QFETCH(int, kind);

    TestEnv env;
    // Every line that could match a report with an empty class name.
    RegWriteString(
        *env.store, kIgnoreValue, QStringLiteral("Saved ()\r\n\r\nEDatabaseError"), VavoKey());
    ErrorServer es(*env.store, env.interaction);
    es.setLibraryFolder(env.dir.path());
    // This error is silenced by its class line, which proves the list is in force before the real
    // check. It also leaves a last error that the following information or warning must not
    // replace.
    es.ShowError(QStringLiteral("locked"), QStringLiteral("EDatabaseError"));
    QVERIFY(env.interaction.prompts().empty());

    if (warning)
        es.ShowWarning(QStringLiteral("Saved"));
    else
        es.ShowInfo(QStringLiteral("Saved"));

    // The built-in text begins with "Error : " and ends in " ()" for information and warnings too,
    // so the difference between them is checked through etype.
    QCOMPARE(env.interaction.texts(QStringLiteral("message")),
             QStringList{QStringLiteral("Error : Saved ()")});
    QCOMPARE(es.etype(), kind);
    QCOMPARE(es.GetLastError(), QStringLiteral("locked (EDatabaseError)"));
}

void TestErrorServer::saveModeKeepsKind()
{
    TestEnv env;
    ErrorServer es(*env.store, env.interaction);
    es.setLibraryFolder(env.dir.path());
    es.ShowWarning(QStringLiteral("w"));
    // While save mode is on, reports leave the kind alone: the warning made before it survives
    // both an error and an information. Once it is off, the next error sets the kind again.
    es.SetSaveMode(true);
    QVERIFY(es.savetoLogOnly());
    es.ShowError(QStringLiteral("e"), QStringLiteral("EDatabaseError"));
    es.ShowInfo(QStringLiteral("i"));
    QCOMPARE(es.etype(), int(ErrorServer::KindWarning));
    es.SetSaveMode(false);
    es.ShowError(QStringLiteral("e"), QStringLiteral("EDatabaseError"));
    QCOMPARE(es.etype(), int(ErrorServer::KindError));
}

void TestErrorServer::virtualLogWritesNothing()
{
    TestEnv env;
    const QString log = env.path(QStringLiteral("errors.log"));
    ErrorServer es(*env.store, env.interaction, log);
    es.setLibraryFolder(env.dir.path());
    es.ShowError(QStringLiteral("locked"), QStringLiteral("EDatabaseError"));
    es.ShowInfo(QStringLiteral("info"));
    // A direct Log call obeys VirtualLog just as the reports do, and the file is not even created.
    // It raises no prompt either, which is why two are expected after three calls.
    es.Log(QStringLiteral("direct"), QStringLiteral("X"));
    QVERIFY(!QFile::exists(log));
    QCOMPARE(env.interaction.prompts().size(), size_t(2));
}

void TestErrorServer::logLinesAppended()
{
    TestEnv env;
    const QString log = env.path(QStringLiteral("errors.log"));
    {
        // Existing content shows that the reporter appends and does not truncate. The enclosing
        // block closes the file, so the line is on disk before the reporter writes.
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier line\n");
    }
    ErrorServer es(*env.store, env.interaction, log);
    es.setLibraryFolder(env.dir.path());
    es.setClock([] { return kNow; });
    es.VirtualLog = false;

    es.ShowError(QStringLiteral("locked"), QStringLiteral("EDatabaseError"));
    es.ShowInfo(QStringLiteral("Done"));
    es.ShowWarning(QString::fromUtf8("Größe"));

    const QString stamp = stampOf(kNow);
    // A log line is the stamp, a space, the message, a space, the class and LF. Information and
    // warnings have no class, so their lines keep a trailing space, as in "Done " before the line
    // end.
    const QString expected = QStringLiteral("earlier line\n") + stamp
                             + QStringLiteral(" locked EDatabaseError\n") + stamp
                             + QStringLiteral(" Done \n") + stamp + QString::fromUtf8(" Größe \n");
    QCOMPARE(readAll(log), expected);

    // A log file that does not exist is created by the first append.
    const QString fresh = env.path(QStringLiteral("fresh.log"));
    es.SetLogName(fresh);
    es.Log(QStringLiteral("first"), QStringLiteral("C"));
    QCOMPARE(readAll(fresh), stamp + QStringLiteral(" first C\n"));
}

void TestErrorServer::failingLogAppendThrows()
{
    TestEnv env;
    // An ordinary file used as if it were a folder: no file can be created below it, so opening
    // the log must fail whatever rights the test runs with.
    const QString blocker = env.path(QStringLiteral("not-a-folder"));
    {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    ErrorServer es(*env.store, env.interaction, blocker + QStringLiteral("/errors.log"));
    es.setLibraryFolder(env.dir.path());
    es.VirtualLog = false;

    bool thrown = false;
    // Caught by hand because the exception's text and class name are examined, not only its type.
    try {
        es.ShowError(QStringLiteral("locked"), QStringLiteral("EDatabaseError"));
    } catch (const FileError &e) {
        thrown = true;
        QVERIFY(e.message().contains(QStringLiteral("errors.log")));
        QCOMPARE(e.className(), QStringLiteral("EFOpenError"));
    }
    QVERIFY(thrown);
    // The log line is written before the message is shown, so a failed append leaves ShowError by
    // exception and the user sees no prompt. ShowInfo behaves the same way.
    QVERIFY(env.interaction.prompts().empty());
    QVERIFY_THROWS_EXCEPTION(FileError, es.ShowInfo(QStringLiteral("info")));
    QVERIFY(env.interaction.prompts().empty());
}

void TestErrorServer::ignoreLinesAppended()
{
    TestEnv env;
    ErrorServer es(*env.store, env.interaction);
    es.setLibraryFolder(env.dir.path());
    // The key is absent until something is ignored; the first IgnoreAll has to create it.
    QVERIFY(!env.store->keyExists(VavoKey()));

    es.IgnoreAll(QStringLiteral("EConvertError"));
    QVERIFY(env.store->keyExists(VavoKey()));
    QCOMPARE(es.GetIgnoreList(), QStringLiteral("EConvertError"));

    es.ShowError(QStringLiteral("locked"), QStringLiteral("EDatabaseError"));
    // Appends the last error in the form GetLastError returns, "locked (EDatabaseError)", so only
    // that message of the class is silenced. Lines are joined with CRLF and none follows the last.
    es.IgnoreLastError();
    QCOMPARE(es.GetIgnoreList(), QStringLiteral("EConvertError\r\nlocked (EDatabaseError)"));
    QCOMPARE(RegReadString(*env.store, kIgnoreValue, QString(), VavoKey()), es.GetIgnoreList());

    // The list is in force at once and for the next reporter of the same store.
    env.interaction.clearPrompts();
    es.ShowError(QStringLiteral("locked"), QStringLiteral("EDatabaseError"));
    ErrorServer next(*env.store, env.interaction);
    next.setLibraryFolder(env.dir.path());
    next.ShowError(QStringLiteral("'a' is not valid"), QStringLiteral("EConvertError"));
    QVERIFY(env.interaction.prompts().empty());

    // A text written with a final line break or LF alone is read as its lines.
    RegWriteString(*env.store, kIgnoreValue, QStringLiteral("a\nb\r\n"), VavoKey());
    // The text was changed in the store behind the reporter's back, so this also shows that
    // IgnoreAll starts from the stored list. "a\nb\r\n" is read as a and b, then written back with
    // c as "a\r\nb\r\nc", with no empty line from the final break.
    es.IgnoreAll(QStringLiteral("c"));
    QCOMPARE(es.GetIgnoreList(), QStringLiteral("a\r\nb\r\nc"));
}

void TestErrorServer::traceLines()
{
    TestEnv env;
    ErrorServer es(*env.store, env.interaction);
    es.setLibraryFolder(env.dir.path());
    es.setClock([] { return kNow; });
    const QString prefix = QStringLiteral("!!! TRACE : ") + stampOf(kNow) + QLatin1Char(' ');
    {
        // Kept in its own block so that it is destroyed, and the handler and rules are reset,
        // before the second collector starts.
        TraceCollector silent(false);
        es.ShowError(QStringLiteral("locked"), QStringLiteral("EDatabaseError"));
        QVERIFY(TraceCollector::lines().isEmpty());
    }
    TraceCollector collector(true);
    es.ShowError(QStringLiteral("locked"), QStringLiteral("EDatabaseError"));
    es.ShowInfo(QStringLiteral("Done"));
    es.ShowWarning(QStringLiteral("Careful"));
    es.Trace(QStringLiteral("plain"));
    // Errors are traced as message and class, information and warnings with a word in front, and a
    // direct Trace as its bare text. All share the same prefix and stamp.
    QCOMPARE(TraceCollector::lines(),
             QStringList({prefix + QStringLiteral("locked EDatabaseError"),
                          prefix + QStringLiteral("INFO : Done"),
                          prefix + QStringLiteral("WARNING : Careful"),
                          prefix + QStringLiteral("plain")}));
}

// --- the optional dialog library -------------------------------------------------------------

void TestErrorServer::libraryActions_data()
{
    // The code is what the library's EShow answers, raised lists the handlers that must run in
    // response, and ignoreList is the stored list afterwards.
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("raised");
    QTest::addColumn<QString>("ignoreList");

    QTest::newRow("0 nothing") << 0 << QStringList() << "";
    QTest::newRow("2 end the application") << 2 << QStringList{"quit"} << "";
    QTest::newRow("3 connect") << 3 << QStringList{"connect"} << "";
    QTest::newRow("4 options") << 4 << QStringList{"options"} << "";
    // Codes 5 and 6 both extend the ignore list but differ in reach: 5 stores the whole line and
    // silences this one message, 6 stores the class and silences all its errors.
    QTest::newRow("5 ignore last error") << 5 << QStringList() << "locked (EDatabaseError)";
    QTest::newRow("6 ignore the class") << 6 << QStringList() << "EDatabaseError";
    QTest::newRow("7 support") << 7 << QStringList{"support"} << "";
    QTest::newRow("8 help") << 8 << QStringList{"help"} << "";
    // Codes outside the handled range, above or below, count as no request.
    QTest::newRow("9 nothing") << 9 << QStringList() << "";
    QTest::newRow("-1 nothing") << -1 << QStringList() << "";
}

void TestErrorServer::libraryActions()
{
    QFETCH(int, code);
    QFETCH(QStringList, raised);
    QFETCH(QString, ignoreList);

    TestEnv env;
    LibraryRun run(env, QString::number(code));
    ErrorServer es(*env.store, env.interaction);
    es.setLibraryFolder(QStringLiteral(ESERVER_DIR));
    QStringList seen;
    // Quitting goes through a replaceable handler, so code 2 can be recorded here next to the
    // events while the test goes on.
    es.setQuitHandler([&] { seen << QStringLiteral("quit"); });
    es.OnConnect = [&] {
        seen << QStringLiteral("connect");
    };
    es.OnOptions = [&] {
        seen << QStringLiteral("options");
    };
    es.OnSupport = [&] {
        seen << QStringLiteral("support");
    };
    es.OnHelp = [&] {
        seen << QStringLiteral("help");
    };

    es.ShowError(QStringLiteral("locked"), QStringLiteral("EDatabaseError"));

    // The library got the message, the class and kind 0 for an error. It takes the place of the
    // built-in message, so no prompt may appear as well.
    QCOMPARE(run.calls(), QStringList{QStringLiteral("locked\tEDatabaseError\t0")});
    QVERIFY(env.interaction.prompts().empty());
    QCOMPARE(seen, raised);
    QCOMPARE(es.GetIgnoreList(), ignoreList);
    QVERIFY(!es.showed());

    // Without handlers the requests that raise events do nothing.
    ErrorServer bare(*env.store, env.interaction);
    bare.setLibraryFolder(QStringLiteral(ESERVER_DIR));
    bare.setQuitHandler({});
    // A warning rather than the same error, because codes 5 and 6 have put that error on the
    // stored ignore list by now. Warnings are not filtered by it, so the library is called a
    // second time in every row.
    bare.ShowWarning(QStringLiteral("again"));
    QCOMPARE(run.calls().size(), 2);
    QCOMPARE(seen, raised);
}

void TestErrorServer::libraryGetsKindAndText_data()
{
    QTest::addColumn<int>("report"); // 0 error, 1 information, 2 warning
    QTest::addColumn<QString>("call");

    // The last field is the kind passed to the library. Information and warnings pass an empty
    // class, which leaves two tabs in a row, and the umlauts check that the text arrives intact.
    QTest::newRow("error") << 0 << QString::fromUtf8("Größe ist falsch\tEConvertError\t0");
    QTest::newRow("information") << 1 << QString::fromUtf8("Größe ist falsch\t\t1");
    QTest::newRow("warning") << 2 << QString::fromUtf8("Größe ist falsch\t\t2");
}

void TestErrorServer::libraryGetsKindAndText()
{
    QFETCH(int, report);
    QFETCH(QString, call);

    TestEnv env;
    LibraryRun run(env, QStringLiteral("0"));
    ErrorServer es(*env.store, env.interaction);
    es.setLibraryFolder(QStringLiteral(ESERVER_DIR));
    QVERIFY(es.libraryPath().startsWith(QStringLiteral(ESERVER_DIR)));
    const QString text = QString::fromUtf8("Größe ist falsch");
    if (report == 0)
        es.ShowError(text, QStringLiteral("EConvertError"));
    else if (report == 1)
        es.ShowInfo(text);
    else
        es.ShowWarning(text);
    QCOMPARE(run.calls(), QStringList{call});
    QVERIFY(env.interaction.prompts().empty());
}

void TestErrorServer::reportWhileLibraryShowsKeepsKind()
{
    TestEnv env;
    // The first dialog asks to connect; the connect handler reports information while that
    // dialog is still up.
    LibraryRun run(env, QStringLiteral("3,0"));
    ErrorServer es(*env.store, env.interaction);
    es.setLibraryFolder(QStringLiteral(ESERVER_DIR));
    bool showedInHandler = false;
    es.OnConnect = [&] {
        // Taken inside the handler because showed() is true only while the report is being
        // handled; it is false again once ShowError returns.
        showedInHandler = es.showed();
        es.ShowInfo(QStringLiteral("Connecting"));
    };

    es.ShowError(QStringLiteral("locked"), QStringLiteral("EDatabaseError"));

    QVERIFY(showedInHandler);
    // The nested information is recorded with kind 0, not 1: a report made while another is
    // showing keeps the kind of the outer one, here the error.
    QCOMPARE(run.calls(),
             QStringList(
                 {QStringLiteral("locked\tEDatabaseError\t0"), QStringLiteral("Connecting\t\t0")}));
    QCOMPARE(es.etype(), int(ErrorServer::KindError));
    QVERIFY(!es.showed());
}

void TestErrorServer::showedClearedWhenActionFails()
{
    TestEnv env;
    LibraryRun run(env, QStringLiteral("4"));
    ErrorServer es(*env.store, env.interaction);
    es.setLibraryFolder(QStringLiteral(ESERVER_DIR));
    es.OnOptions = [] {
        throw AppError(QStringLiteral("options failed"), QStringLiteral("EX"));
    };
    // The handler's exception passes out through ShowError, and showed() must still be cleared on
    // the way. Otherwise later reports would count as nested and keep the old kind.
    QVERIFY_THROWS_EXCEPTION(
        AppError, es.ShowError(QStringLiteral("locked"), QStringLiteral("EDatabaseError")));
    QVERIFY(!es.showed());
    QCOMPARE(run.calls().size(), 1);

    // The next report takes its own kind again.
    es.OnOptions = {};
    es.ShowWarning(QStringLiteral("w"));
    QCOMPARE(run.calls().last(), QStringLiteral("w\t\t2"));
}

void TestErrorServer::libraryWithoutEntryShowsNothing()
{
    TestEnv env;
    // Answer 3 would raise OnConnect if the library were ever called, so connected staying false
    // shows that no action was taken.
    LibraryRun run(env, QStringLiteral("3"));
    ErrorServer es(*env.store, env.interaction);
    es.setLibraryFolder(QStringLiteral(ESERVER_NOENTRY_DIR));
    QVERIFY(!es.libraryPath().isEmpty());
    bool connected = false;
    es.OnConnect = [&] {
        connected = true;
    };
    // A library that is found but lacks the entry point does not bring back the built-in message:
    // the report shows nothing, yet it is still kept as the last error.
    es.ShowError(QStringLiteral("locked"), QStringLiteral("EDatabaseError"));
    QVERIFY(env.interaction.prompts().empty());
    QVERIFY(!QFile::exists(run.recordPath));
    QVERIFY(!connected);
    QVERIFY(!es.showed());
    QCOMPARE(es.GetLastError(), QStringLiteral("locked (EDatabaseError)"));
}

void TestErrorServer::unloadableLibraryShowsNothing()
{
    TestEnv env;
    const QString folder = env.path(QStringLiteral("broken"));
    QVERIFY(QDir().mkpath(folder));
    {
        // Uses the last of the accepted file names, the only one present in this folder, so the
        // search must get through the whole list to find it.
        QFile garbage(folder + QLatin1Char('/') + ErrorServer::libraryFileNames().constLast());
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("this is not a shared library");
    }
    ErrorServer es(*env.store, env.interaction);
    es.setLibraryFolder(folder);
    // The path is found by looking for the file, not by loading it, so garbage under the right
    // name still counts as a library. The reports below then show nothing at all.
    QVERIFY(!es.libraryPath().isEmpty());
    es.ShowError(QStringLiteral("locked"), QStringLiteral("EDatabaseError"));
    es.ShowInfo(QStringLiteral("info"));
    QVERIFY(env.interaction.prompts().empty());
    QVERIFY(!es.showed());

    // A folder that merely has the library's name is no library.
    const QString other = env.path(QStringLiteral("dirs"));
    QVERIFY(QDir().mkpath(other + QLatin1Char('/') + ErrorServer::libraryFileNames().constFirst()));
    es.setLibraryFolder(other);
    // With no library found the path is empty and the built-in message returns, unlike the case
    // above where a file was found but could not be loaded.
    QVERIFY(es.libraryPath().isEmpty());
    es.ShowInfo(QStringLiteral("info"));
    QCOMPARE(env.interaction.texts(QStringLiteral("message")),
             QStringList{QStringLiteral("Error : info ()")});
}

void TestErrorServer::plantedLibraryIsNotLoaded()
{
    TestEnv env;
    LibraryRun run(env, QStringLiteral("0"));
    ErrorServer es(*env.store, env.interaction);
    QVERIFY(es.libraryFolder().isEmpty());
    // A working folder holding a real library: the reporter looks in the program's folder only.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QStringLiteral(ESERVER_DIR)));
    // The path is kept in a variable and checked only after the working folder is restored. A
    // failing QVERIFY returns from the test at once and would leave later tests running in the
    // wrong folder.
    const QString used = es.libraryPath();
    es.ShowError(QStringLiteral("here"), QStringLiteral("E"));
    QVERIFY(QDir::setCurrent(before));
    QVERIFY2(!used.startsWith(QStringLiteral(ESERVER_DIR)), qPrintable(used));
    QVERIFY(run.calls().isEmpty());
    QCOMPARE(env.interaction.texts(QStringLiteral("message")),
             QStringList{QStringLiteral("Error : here (E)")});
}

void TestErrorServer::libraryOthersCanChangeIsRefused_data()
{
    // Modes are octal Unix permissions. The library is accepted only if neither it nor its folder
    // can be written by group or others: 0755 passes, while 0775 (group bit 0020) and 0757 (others
    // bit 0002) are refused.
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("private") << 0700 << 0755 << true;
    QTest::newRow("read by all") << 0755 << 0755 << true;
    QTest::newRow("file writable by the group") << 0755 << 0775 << false;
    QTest::newRow("file writable by all") << 0700 << 0757 << false;
    QTest::newRow("folder writable by all") << 0777 << 0755 << false;
    QTest::newRow("folder writable by the group") << 0775 << 0755 << false;
}

void TestErrorServer::libraryOthersCanChangeIsRefused()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(bool, loaded);
    TestEnv env;
    LibraryRun run(env, QStringLiteral("0"));
    const QString folder = env.path(QStringLiteral("lib"));
    QVERIFY(QDir().mkpath(folder));
    const QString name = ErrorServer::libraryFileNames().constFirst();
    const QString file = folder + QLatin1Char('/') + name;
    QVERIFY(QFile::copy(QStringLiteral(ESERVER_DIR) + QLatin1Char('/') + name, file));
    QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions(QFileDevice::ReadOwner)));
    // Translates an octal mode bit by bit, since Qt's permission flags have other values. For
    // example 0755 gives all three owner flags plus read and execute for group and others.
    const auto perms = [](int mode) {
        QFileDevice::Permissions p;
        const std::pair<int, QFileDevice::Permission> bits[] = {{0400, QFileDevice::ReadOwner},
                                                                {0200, QFileDevice::WriteOwner},
                                                                {0100, QFileDevice::ExeOwner},
                                                                {0040, QFileDevice::ReadGroup},
                                                                {0020, QFileDevice::WriteGroup},
                                                                {0010, QFileDevice::ExeGroup},
                                                                {0004, QFileDevice::ReadOther},
                                                                {0002, QFileDevice::WriteOther},
                                                                {0001, QFileDevice::ExeOther}};
        for (const auto &[bit, flag] : bits) {
            if (mode & bit)
                p |= flag;
        }
        return p;
    };
    // Both modes are set explicitly, because a newly made folder or file would otherwise get
    // permissions that depend on the umask of whoever runs the tests.
    QVERIFY(QFile::setPermissions(file, perms(fileMode)));
    QVERIFY(QFile::setPermissions(folder, perms(folderMode)));
    ErrorServer es(*env.store, env.interaction);
    es.setLibraryFolder(folder);
    es.ShowError(QStringLiteral("locked"), QStringLiteral("EDatabaseError"));
    // A refused library is treated as absent: the path is empty, the record stays empty and the
    // built-in message is shown instead.
    QCOMPARE(es.libraryPath().isEmpty(), !loaded);
    QCOMPARE(run.calls().size(), loaded ? 1 : 0);
    QCOMPARE(env.interaction.texts(QStringLiteral("message")).size(), loaded ? 0 : 1);
}

// Runs with a QCoreApplication and no display, which is enough because prompts go to the test
// interaction. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestErrorServer)
#include "tst_errorserver.moc"
