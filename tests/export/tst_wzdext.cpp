// The export wizard on the offscreen platform: its pages, defaults and kept state, and whole
// runs against a real SQLite database whose files are read back.
#include "../frame/MainWindowWorld.h"
#include "PythonReader.h"
#include "TestEnv.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "export/AutoExcel.h"
#include "export/WzdExt.h"
#include "frame/MainForm.h"
#include "sql/SqlForm.h"
#include "tree/ConnectionCenter.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <Qsci/qsciscintilla.h>

using Export::Format;

namespace {
// A file that can't be opened reads as "<missing>", so a comparison that fails tells an absent
// file from an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// True when the device took all the bytes. The QFile closes as it leaves scope, which flushes the
// data before the caller goes on.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A database with the table t (A integer, B text, C blob).
struct Db
{
    // Held by reference, so the TestEnv must be declared before the Db and outlive it.
    TestEnv &env;
    QString file;
    explicit Db(TestEnv &e)
        : env(e)
        , file(e.path("data.db"))
    {
        // A local connection that ends with the constructor. The wizard and the later checks each
        // open their own from connectionString(), so they see what is in the file, not the state
        // of this connection.
        DbConnection db(connectionString());
        // Has to come before open(), because data.db doesn't exist yet in a fresh TestEnv.
        db.setCreateIfMissing(true);
        db.open();
        db.execute("create table t (A integer, B text, C blob)");
        // The three rows are chosen for the checks below: the blobs are 2, 3 and 1 bytes long, 6
        // in total, and the third text holds a single quote, which an insert script has to double.
        db.execute("insert into t values (1, 'x', x'0102')");
        db.execute("insert into t values (2, 'y', x'030405')");
        db.execute("insert into t values (3, 'it''s', x'06')");
    }
    QString connectionString() const { return "Provider=SQLite;Data Source=" + file + ";"; }
};

// The wizard shown, on page 0, with `sql` on the database.
struct Wizard
{
    TWzdExt w;
    Wizard(TestEnv &env, const Db &db, const QString &sql)
        : w(*env.cfg, env.interaction, env.platform)
    {
        // Connection and query are set before the wizard is shown, so a test can start clicking
        // Next at once.
        w.setConnectionString(db.connectionString());
        w.setSQL(sql);
        w.show();
    }
    // Goes from page 0 to page 2 with `format`.
    void toFilePage(Format format)
    {
        // The format is chosen while still on page 0, because the file name and the options of
        // page 2 depend on it. The two Next clicks then pass the script page.
        w.setFormat(format);
        w.NextClick();
        w.NextClick();
        // On a mismatch QCOMPARE records the failure and returns from this helper only; the
        // calling test goes on.
        QCOMPARE(w.page(), int(TWzdExt::FilePage));
    }
    // Next, waiting for the work it starts to end; answers whether it went well.
    bool nextAndWait()
    {
        // The spy is attached before the click, so a workDone emitted inside NextClick is counted
        // too.
        QSignalSpy done(&w, &TWzdExt::workDone);
        w.NextClick();
        // Not busy means the work ended within the click, or none was started. With no signal the
        // count is 0 and the answer is false, so a Next that merely turns a page also answers
        // false.
        if (!w.busy())
            return done.count() == 1 && done.first().first().toBool();
        // Still busy: the event loop runs until workDone arrives. After 60 seconds without it the
        // answer is false, the same as for failed work.
        if (!done.wait(60000))
            return false;
        return done.first().first().toBool();
    }
};
// The wizard the main window opened, taken through a CSV export to `target`; `seenSql` gets the
// query it was opened with.
int exportCsv(QDialog &d, const QString &target, QString &seenSql)
{
    // The cast is unchecked: callers must queue this only for an action whose dialog is a TWzdExt.
    auto &wizard = static_cast<TWzdExt &>(d);
    seenSql = wizard.SQL();
    // Showing resets the wizard to its first page, so the page clicks have to come after it.
    wizard.show();
    wizard.setFormat(Format::Csv);
    wizard.NextClick();
    wizard.NextClick();
    // Set only once page 2 is reached, since entering that page puts the format's default name in
    // the field.
    wizard.SQLFILE()->setText(target);
    // One spy serves both steps, because wait() looks for a further signal each time it is called.
    // The first Next fills the preview and the second writes the file. The answers of wait() are
    // not used; the callers judge by the file's content.
    QSignalSpy done(&wizard, &TWzdExt::workDone);
    wizard.NextClick();
    done.wait(60000);
    wizard.NextClick();
    done.wait(60000);
    return wizard.result();
}
} // namespace

// Tests that open a wizard build a TestEnv, a Db and a Wizard in that order, since each refers to
// the one before and they are destroyed in reverse. Settings and database are therefore fresh for
// each test and data row; only the home folder is shared.
class TestWzdExt : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before every test function and every data row. With HOME pointing at
    // the temporary folder, default file names land there and not in the real home of whoever runs
    // the tests.
    void init() { qputenv("HOME", QByteArray(m_home.path().toUtf8())); }

    void pagesAndBanner()
    {
        TestEnv env;
        Db db(env);
        Wizard z(env, db, "select * from t");
        QCOMPARE(z.w.windowTitle(), QString("Export"));
        QCOMPARE(z.w.page(), 0);
        QVERIFY(z.w.BackButton()->isHidden());
        QCOMPARE(z.w.banner()->text(), QString(" Select export format"));
        const QStringList captions{"Enter sql script", "Select file to save", "View Result"};
        for (const QString &caption : captions) {
            z.w.NextClick();
            // The first two clicks only turn a page and pass at once. The third starts the query
            // for the preview, and the banner is read only when that has ended.
            QTRY_VERIFY(!z.w.busy());
            QCOMPARE(z.w.banner()->text(), " " + caption);
            QVERIFY(z.w.BackButton()->isVisible());
        }
        QCOMPARE(z.w.SQLText()->toPlainText(), QString("select * from t"));
        // Two steps back from page 3 lead to page 1, and the third leads to page 0, where the Back
        // button hides again.
        z.w.BackClick();
        z.w.BackClick();
        QCOMPARE(z.w.page(), 1);
        z.w.BackClick();
        QCOMPARE(z.w.page(), 0);
        QVERIFY(z.w.BackButton()->isHidden());
        QCOMPARE(z.w.banner()->text(), QString(" Select export format"));
    }

    void defaultsPerFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("csvOptions");
        QTest::addColumn<bool>("templateLabel");
        QTest::addColumn<bool>("hideNames");
        // The number is the Export::Format value that the test casts back. The workbook row is the
        // odd one: it alone shows the template label and hides the option to leave out the column
        // names.
        QTest::newRow("text") << 0 << "export.txt" << false << false << true;
        QTest::newRow("csv") << 1 << "export.csv" << true << false << true;
        QTest::newRow("html") << 2 << "export.htm" << false << false << true;
        QTest::newRow("workbook") << 3 << "export.xlsx" << false << true << false;
        QTest::newRow("xml") << 4 << "export.xml" << false << false << true;
        QTest::newRow("blob") << 5 << "export.dat" << false << false << true;
        QTest::newRow("sql") << 6 << "export.sql" << false << false << true;
    }
    void defaultsPerFormat()
    {
        QFETCH(int, format);
        QFETCH(QString, file);
        QFETCH(bool, csvOptions);
        QFETCH(bool, templateLabel);
        QFETCH(bool, hideNames);
        TestEnv env;
        Db db(env);
        Wizard z(env, db, "select * from t");
        z.toFilePage(Format(format));
        QCOMPARE(z.w.SQLFILE()->text(), QDir(m_home.path()).filePath(file));
        QCOMPARE(z.w.csvOptions()->isVisible(), csvOptions);
        QCOMPARE(z.w.templateLabel()->isVisible(), templateLabel);
        // The two labels exclude each other: a workbook is filled as a template, while the other
        // formats warn about rewriting the file.
        QCOMPARE(z.w.rewriteLabel()->isVisible(), !templateLabel);
        QCOMPARE(z.w.HideFL()->isVisible(), hideNames);
        // Coming back to page 2 puts the format's default back.
        z.w.SQLFILE()->setText("/elsewhere/other.name");
        // Back goes to page 1 and Next enters page 2 again, which replaces the typed name with the
        // default.
        z.w.BackClick();
        z.w.NextClick();
        QCOMPARE(z.w.SQLFILE()->text(), QDir(m_home.path()).filePath(file));
    }

    void selectButtonAsksForTheFile()
    {
        TestEnv env;
        Db db(env);
        Wizard z(env, db, "select * from t");
        z.toFilePage(Format::InsertScript);
        // The answer must be queued before the click, because the file prompt is raised inside
        // Button1Click. The queued name has no extension, so the .sql checked below is added for
        // the chosen format.
        env.interaction.queue(env.path("chosen"));
        z.w.Button1Click();
        QCOMPARE(z.w.SQLFILE()->text(), env.path("chosen.sql"));
        QCOMPARE(env.interaction.prompts().back().kind, QString("save"));
    }

    void stateKeptBetweenRuns()
    {
        TestEnv env;
        Db db(env);
        {
            // The inner block destroys the first wizard before the second is built. What the
            // second shows can then only have come through the configuration both share.
            TWzdExt first(*env.cfg, env.interaction, env.platform);
            // With an empty configuration these are the built-in defaults: text format, comma
            // between values, semicolon at the line end, names not hidden.
            QCOMPARE(first.format(), Format::Text);
            QCOMPARE(first.RSym()->text(), QString(","));
            QVERIFY(first.EndSym()->isChecked());
            QCOMPARE(first.LastSym()->text(), QString(";"));
            QVERIFY(!first.HideFL()->isChecked());
            first.show();
            first.FormatGroup()->button(1)->click();
            first.NextClick();
            first.NextClick();
            first.RSym()->clear();
            // Typed keys make the line edit emit textEdited, which setText() does not, so this
            // takes the path of a user's input.
            QTest::keyClicks(first.RSym(), "|");
            first.EndSym()->setChecked(false);
            first.HideFL()->setChecked(true);
        }
        TWzdExt second(*env.cfg, env.interaction, env.platform);
        QCOMPARE(second.format(), Format::Csv);
        QCOMPARE(second.RSym()->text(), QString("|"));
        QVERIFY(!second.EndSym()->isChecked());
        QVERIFY(second.HideFL()->isChecked());
        // Each show starts on the first page.
        second.show();
        QCOMPARE(second.page(), 0);
    }

    void writesTextFormats_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QByteArray>("expected");
        // Uses the default signs: a comma between values and a semicolon before each CR LF. The
        // quote in it's passes through unchanged and the text gets no quotes around it.
        QTest::newRow("csv") << 1 << "select A, B from t order by A"
                             << QByteArray("A,B;\r\n1,x;\r\n2,y;\r\n3,it's;\r\n");
        // Values are parted by a tab with no end sign, in the order of the query, so B stands
        // before A. The condition A < 3 leaves two rows.
        QTest::newRow("text") << 0 << "select B, A from t where A < 3 order by A"
                              << QByteArray("B\tA\r\nx\t1\r\ny\t2\r\n");
        // An empty first value must still be followed by its tab. Otherwise the 1 would move into
        // column E.
        QTest::newRow("text, empty first value")
            << 0 << "select '' as E, A from t where A = 1" << QByteArray("E\tA\r\n\t1\r\n");
        // The script opens with the query as a comment and takes the table name t from it. The
        // number stays bare, while the text is quoted with its inner quote doubled.
        QTest::newRow("sql") << 6 << "select A, B from t where A = 3"
                             << QByteArray("/*select A, B from t where A = 3*/\r\n"
                                           "INSERT INTO t VALUES (3,'it''s');\r\n");
    }
    void writesTextFormats()
    {
        QFETCH(int, format);
        QFETCH(QString, sql);
        QFETCH(QByteArray, expected);
        TestEnv env;
        Db db(env);
        Wizard z(env, db, sql);
        z.toFilePage(Format(format));
        const QString target = env.path("out.file");
        z.w.SQLFILE()->setText(target);
        // The first step runs the query and fills the preview; the second, further down, writes
        // the file and closes the wizard.
        QVERIFY(z.nextAndWait());
        QCOMPARE(z.w.page(), int(TWzdExt::ViewPage));
        QVERIFY(!QFile::exists(target)); // written at the last step only
        // QPlainTextEdit gives its lines back with a bare LF, so the CR LF of the expected bytes
        // is reduced to match. The file itself is compared with the CR LF kept.
        QCOMPARE(z.w.RView()->toPlainText().toUtf8(), QByteArray(expected).replace("\r\n", "\n"));
        QVERIFY(z.w.previewCaption()->text().contains("rows"));
        QCOMPARE(z.w.progressText()->text(), QString()); // no "Running the query..." left over
        QVERIFY(z.nextAndWait());
        QCOMPARE(readAll(target), expected);
        QCOMPARE(env.interaction.texts("message"), QStringList{"Succesfull"});
        QVERIFY(!z.w.isVisible());
        QCOMPARE(z.w.result(), int(QDialog::Accepted));
    }

    void htmlAndXmlEndAtThePreview()
    {
        TestEnv env;
        Db db(env);
        {
            Wizard z(env, db, "select A, B from t order by A");
            z.toFilePage(Format::Xml);
            z.w.SQLFILE()->setText(env.path("out.xml"));
            // For XML and HTML one step does it all: the file is written and the wizard closes,
            // with no second Next and no message.
            QVERIFY(z.nextAndWait());
            QVERIFY(!z.w.isVisible());
            QDomDocument doc;
            QVERIFY(doc.setContent(readAll(env.path("out.xml"))));
            const QDomElement root = doc.documentElement();
            QCOMPARE(root.tagName(), QString("xml"));
            // One child element per row, the first named R1, with the columns as attributes: the
            // third row's B is it's.
            QCOMPARE(root.childNodes().count(), 3);
            QCOMPARE(root.firstChildElement().tagName(), QString("R1"));
            QCOMPARE(root.lastChildElement().attribute("B"), QString("it's"));
        }
        {
            Wizard z(env, db, "select A, B from t where A = 2");
            z.toFilePage(Format::Html);
            z.w.SQLFILE()->setText(env.path("out.htm"));
            QVERIFY(z.nextAndWait());
            QVERIFY(!z.w.isVisible());
            const QByteArray page = readAll(env.path("out.htm"));
            QVERIFY(page.startsWith("<!DOCTYPE HTML PUBLIC"));
            // Pins the line end of the HTML rows, which starts with a CR after a space.
            QVERIFY(page.contains("> y</TD> \r"));
            QVERIFY(!page.contains("> x</TD>"));
        }
        QVERIFY(env.interaction.texts("message").isEmpty());
    }

    void blobFilesPerRow()
    {
        TestEnv env;
        Db db(env);
        // The folder is created first, as the blob files are to go into it.
        QDir(env.path("")).mkpath("out");
        Wizard z(env, db, "select C from t order by A");
        z.toFilePage(Format::Blob);
        z.w.SQLFILE()->setText(env.path("out/pic.jpg"));
        QVERIFY(z.nextAndWait());
        // The row number, counted from 0, goes between base name and extension: pic.jpg becomes
        // pic.0.jpg for the first row. The files follow the order of the query.
        QCOMPARE(readAll(env.path("out/pic.0.jpg")), QByteArray("\x01\x02"));
        QCOMPARE(readAll(env.path("out/pic.1.jpg")), QByteArray("\x03\x04\x05"));
        QCOMPARE(readAll(env.path("out/pic.2.jpg")), QByteArray("\x06"));
        const QStringList messages = env.interaction.texts("message");
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().startsWith("Success. Error code : "));
        // The size is the sum over all rows: 2 + 3 + 1 = 6 bytes.
        QVERIFY(messages.first().endsWith(" Blob size : 6"));
        // After a blob export the wizard stays open on its last page, and one more Next closes it.
        QVERIFY(z.w.isVisible());
        z.w.NextClick();
        QVERIFY(!z.w.isVisible());
    }

    void workbookNewOrFilled()
    {
        TestEnv env;
        Db db(env);
        Wizard z(env, db, "select A, B from t order by A");
        z.toFilePage(Format::Workbook);
        // A folder is no workbook: the message has its title and its text.
        z.w.SQLFILE()->setText(env.path(""));
        // A bare NextClick, since the refusal comes within the click: the wizard stays on page 2
        // and no work starts.
        z.w.NextClick();
        QCOMPARE(z.w.page(), int(TWzdExt::FilePage));
        QCOMPARE(env.interaction.prompts().back().title, QString("Error"));
        QCOMPARE(env.interaction.prompts().back().text, QString("Template file not found!"));

        // An existing workbook is filled into a copy beside it, which the desktop opens.
        const QString book = env.path("book.xlsx");
        {
            CAutoExcel excel;
            excel.newWorkbook();
            // Lies outside the cells the export fills, which are rows 1 to 4 and columns 1 and 2,
            // so it shows whether the workbook's other content survives.
            excel.setCell(5, 5, Xlsx::CellValue::string("kept"));
            excel.Save_as(book);
        }
        // Taken before the export, to show that the workbook named as the template stays the same
        // byte for byte.
        const QByteArray before = readAll(book);
        z.w.SQLFILE()->setText(book);
        QVERIFY(z.nextAndWait());
        QCOMPARE(readAll(book), before);
        const QString filled = env.path("book (1).xlsx");
        QCOMPARE(env.platform.openedUrls, QList<QUrl>{QUrl::fromLocalFile(filled)});
        CAutoExcel check;
        check.openWorkbook(filled);
        // Row 1 holds the column names and the data starts in row 2, so the third row's B is at
        // row 4, column 2.
        QCOMPARE(check.cellText(1, 2), QString("B"));
        QCOMPARE(check.cellText(4, 2), QString("it's"));
        QCOMPARE(check.cellText(5, 5), QString("kept"));
    }

    // A new name gets a new workbook; counts, sums and other expressions arrive as numbers,
    // texts as texts, whatever the columns declare.
    void newWorkbookHoldsNumbers()
    {
        TestEnv env;
        Db db(env);
        // The condition A >= 2 leaves the rows 2 and 3: count 2, sum 5, mean 2.5, and 0.25 * 2 =
        // 0.5. The greatest text is y, as it sorts after it's. The literal '007' must keep its
        // zeros, which it would lose as a number.
        Wizard z(env,
                 db,
                 "select count(*) as n, sum(A) as total, avg(A) as mean, max(B) as last, "
                 "'007' as code, 0.25 * count(*) as half from t where A >= 2");
        z.toFilePage(Format::Workbook);
        const QString book = env.path("new.xlsx");
        z.w.SQLFILE()->setText(book);
        QVERIFY(z.nextAndWait());
        QCOMPARE(env.platform.openedUrls, QList<QUrl>{QUrl::fromLocalFile(book)});
        // The workbook is read back by openpyxl, a reader independent of the program's own Excel
        // code. The script prints a pair of type name and text for each cell of row 2, the first
        // row of data.
        READ_WITH_PYTHON(read,
                         R"(
import json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[type(c.value).__name__, str(c.value)] for c in sheet[2]]))
)",
                         {book});
        const QJsonArray cells = read.array();
        QStringList got;
        for (const QJsonValue &cell : cells)
            got << cell[0].toString() + ":" + cell[1].toString();
        QCOMPARE(got,
                 (QStringList{"int:2", "int:5", "float:2.5", "str:y", "str:007", "float:0.5"}));
    }

    void queryFailures()
    {
        TestEnv env;
        Db db(env);
        {
            // HTML: "Exception " and the wizard stays open.
            Wizard z(env, db, "select x from nowhere");
            z.toFilePage(Format::Html);
            z.w.SQLFILE()->setText(env.path("bad.htm"));
            QVERIFY(!z.nextAndWait());
            QVERIFY(z.w.isVisible());
            QCOMPARE(z.w.page(), int(TWzdExt::ViewPage));
            QVERIFY(env.interaction.texts("message").first().startsWith("Exception "));
            // The message has to carry the database's own error, which names the table that
            // doesn't exist.
            QVERIFY2(env.interaction.texts("message").first().contains("nowhere"),
                     qPrintable(env.interaction.texts("message").first()));
            QVERIFY(!QFile::exists(env.path("bad.htm")));
        }
        // Drops the message of the HTML run, since the CSV run is checked for raising no prompt at
        // all.
        env.interaction.clearPrompts();
        {
            // CSV: an empty preview, no message; the last step writes nothing.
            Wizard z(env, db, "select x from nowhere");
            z.toFilePage(Format::Csv);
            z.w.SQLFILE()->setText(env.path("bad.csv"));
            QVERIFY(!z.nextAndWait());
            QVERIFY(z.w.RView()->toPlainText().isEmpty());
            QVERIFY(env.interaction.prompts().empty());
            // Next on the empty preview just closes the wizard, without creating the file.
            z.w.NextClick();
            QVERIFY(!QFile::exists(env.path("bad.csv")));
            QVERIFY(!z.w.isVisible());
        }
    }

    void unwritableTargetKeepsNothing()
    {
        TestEnv env;
        Db db(env);
        Wizard z(env, db, "select A from t");
        z.toFilePage(Format::Text);
        const QString target = env.path("no/such/folder/out.txt");
        z.w.SQLFILE()->setText(target);
        // The preview succeeds because the target isn't touched until the last step. The missing
        // folder comes to light only when the file is to be written.
        QVERIFY(z.nextAndWait());
        QVERIFY(!z.nextAndWait());
        QCOMPARE(env.interaction.prompts().back().title, QString("Error"));
        QVERIFY(!env.interaction.prompts().back().text.isEmpty());
        QVERIFY(!QFile::exists(target));
        // A failed write closes the wizard too, unlike a failed HTML query, which leaves it open.
        QVERIFY(!z.w.isVisible());
    }

    void stopEndsARunningQuery()
    {
        TestEnv env;
        Db db(env);
        // No row before the end, and no end: only Stop ends it.
        Wizard z(env,
                 db,
                 "with recursive c(x) as (select 1 union all select x + 1 from c) "
                 "select max(x) from c");
        z.toFilePage(Format::Csv);
        QSignalSpy done(&z.w, &TWzdExt::workDone);
        z.w.NextClick();
        QVERIFY(z.w.busy());
        QVERIFY(z.w.StopButton()->isVisible());
        QVERIFY(!z.w.NextButton()->isEnabled());
        // A second Next while busy starts nothing.
        z.w.NextClick();
        QCOMPARE(z.w.page(), int(TWzdExt::ViewPage));
        // Lets the event loop run for a while and then checks that the query is still going, so it
        // is the Stop click that ends it.
        QTest::qWait(300);
        QVERIFY(z.w.busy());
        QTest::mouseClick(z.w.StopButton(), Qt::LeftButton);
        QVERIFY(done.wait(60000));
        QCOMPARE(done.count(), 1);
        // A stopped run reports workDone once, with false, and leaves the wizard open and ready
        // for another Next.
        QVERIFY(!done.first().first().toBool());
        QVERIFY(!z.w.busy());
        QVERIFY(z.w.NextButton()->isEnabled());
        QCOMPARE(z.w.progressText()->text(), QString("Stopped."));
        QVERIFY(z.w.isVisible());
    }

    // The preview reads only its rows; writing reads the rest while it writes them, and Stop
    // ends that too, leaving the file that was there.
    void stopWhileWritingKeepsThePreviousFile()
    {
        TestEnv env;
        Db db(env);
        Wizard z(env,
                 db,
                 "with recursive c(x) as (select 1 union all select x + 1 from c) select x from c");
        z.toFilePage(Format::Csv);
        const QString target = env.path("endless.csv");
        // An earlier file under the target name, whose content must outlive the stopped export.
        QVERIFY(writeFile(target, "kept\n"));
        z.w.SQLFILE()->setText(target);
        // The query is endless, yet this step ends, because the preview stops reading after
        // PreviewRows rows.
        QVERIFY(z.nextAndWait());
        QCOMPARE(z.w.previewCaption()->text(),
                 QString("The first %1 rows (the file gets every row):").arg(TWzdExt::PreviewRows));
        QSignalSpy done(&z.w, &TWzdExt::workDone);
        z.w.NextClick();
        QVERIFY(z.w.busy());
        // Waits until rows are being written, so that Stop strikes in the middle of the writing
        // and not before it.
        QTRY_VERIFY_WITH_TIMEOUT(z.w.progressText()->text().contains("rows written"), 60000);
        QTest::mouseClick(z.w.StopButton(), Qt::LeftButton);
        QVERIFY(done.wait(60000));
        QVERIFY(!done.first().first().toBool());
        QCOMPARE(z.w.progressText()->text(), QString("Stopped: nothing was written."));
        QCOMPARE(readAll(target), QByteArray("kept\n"));
        // The name filter also catches a partial file left beside the target under a name that
        // begins the same way.
        QCOMPARE(QDir(env.dir.path()).entryList({"endless*"}, QDir::Files),
                 QStringList{"endless.csv"});
    }

    // The query runs once: the preview shows the first rows of the run whose rows the file gets,
    // so the file holds what the preview showed, even where the rows differ from run to run.
    void exportRunsItsQueryOnce_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rowsLeft"); // in t afterwards
        // random() gives new values on each run, so a second run for the file would not match the
        // preview.
        QTest::newRow("csv of random values")
            << int(Format::Csv) << "select A, abs(random()) as R from t order by A" << 3;
        QTest::newRow("text of random values")
            << int(Format::Text) << "select A, abs(random()) as R from t order by A" << 3;
        QTest::newRow("insert script of random values")
            << int(Format::InsertScript) << "select A, random() as R from t order by A" << 3;
        QTest::newRow("blob files") << int(Format::Blob) << "select C from t order by A" << 3;
        QTest::newRow("html of random values")
            << int(Format::Html) << "select A, random() as R from t order by A" << 3;
    }
    void exportRunsItsQueryOnce()
    {
        QFETCH(int, format);
        QFETCH(QString, sql);
        QFETCH(int, rowsLeft);
        TestEnv env;
        Db db(env);
        Wizard z(env, db, sql);
        z.toFilePage(Format(format));
        const QString target = env.path(format == int(Format::Blob) ? "out/c.bin" : "out.txt");
        // Only the blob case writes into this folder; for the other formats it stays empty.
        QDir().mkpath(env.path("out"));
        z.w.SQLFILE()->setText(target);
        QVERIFY(z.nextAndWait());
        const QString preview = z.w.RView()->toPlainText();
        // These three formats write at a second Next. HTML and blob files are already complete
        // after the first.
        if (format == int(Format::Csv) || format == int(Format::Text)
            || format == int(Format::InsertScript))
            QVERIFY(z.nextAndWait());
        // A fresh connection reads the table as it stands in the database file, apart from
        // whatever the wizard holds open.
        DbConnection check(db.connectionString());
        check.open();
        DbQuery left(check, "select count(*) from t");
        left.open();
        QCOMPARE(left.value(0).toInt(), rowsLeft);
        if (format == int(Format::Blob)) {
            QCOMPARE(readAll(env.path("out/c.0.bin")), QByteArray("\x01\x02"));
            QCOMPARE(readAll(env.path("out/c.1.bin")), QByteArray("\x03\x04\x05"));
            QCOMPARE(readAll(env.path("out/c.2.bin")), QByteArray("\x06"));
            return;
        }
        QVERIFY(!preview.isEmpty());
        // The preview shows each line end (CR LF, or CR alone in HTML) as a line break.
        const auto lines = [](QString text) {
            // CR LF has to be replaced first. With the order turned round, "a\r\nb" would become
            // "a\n\nb" and gain an empty line.
            return text.replace("\r\n", "\n").replace('\r', '\n');
        };
        QCOMPARE(lines(QString::fromUtf8(readAll(target))), lines(preview));
    }

    // A statement that changes data is refused before it runs, in every format: the table keeps
    // its rows and no file is written.
    void dataChangesAreRefused_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("sql");
        // With returning, a delete yields rows just as a select does, so having a result set is no
        // sign that a statement only reads.
        QTest::newRow("text of deleted rows")
            << int(Format::Text) << "delete from t returning A, B";
        QTest::newRow("insert script of deleted rows")
            << int(Format::InsertScript) << "delete from t where A < 3 returning A, B";
        QTest::newRow("blob files of deleted rows")
            << int(Format::Blob) << "delete from t returning C";
        // The statement begins with with and ends in a select; the delete stands inside, so
        // looking at the first word is not enough.
        QTest::newRow("delete inside with")
            << int(Format::Text) << "with d as (delete from t returning A) select * from d";
        QTest::newRow("csv of deleted rows") << int(Format::Csv) << "delete from t returning A";
        QTest::newRow("workbook of updated rows")
            << int(Format::Workbook) << "update t set A = 0 returning A";
    }
    void dataChangesAreRefused()
    {
        QFETCH(int, format);
        QFETCH(QString, sql);
        TestEnv env;
        Db db(env);
        Wizard z(env, db, sql);
        z.toFilePage(Format(format));
        const QString target = env.path(format == int(Format::Blob) ? "out/c.bin" : "out.txt");
        QDir().mkpath(env.path("out"));
        z.w.SQLFILE()->setText(target);
        QVERIFY(!z.nextAndWait());
        // Where the refusal appears depends on the format, so messages, progress line and preview
        // are joined and searched together.
        const QString said = env.interaction.texts().join('\n') + z.w.progressText()->text()
                             + z.w.RView()->toPlainText();
        QVERIFY2(said.contains("was not run"), qPrintable(said));
        DbConnection check(db.connectionString());
        check.open();
        DbQuery left(check, "select count(*) from t");
        left.open();
        QCOMPARE(left.value(0).toInt(), 3);
        QVERIFY(!QFile::exists(target));
        // Blob files carry a row number in their names, so the check of the plain target name
        // would miss them.
        QVERIFY(!QFile::exists(env.path("out/c.0.bin")));
    }

    // Export from a table window names the table as the window does, whatever the name holds.
    void tableWindowExportsItsOwnTable()
    {
        // The space in the name makes the quotes necessary: without them the generated query would
        // not parse.
        MainWindowWorld w({"create table \"order lines\" (id integer, \"Note\" text)",
                           "insert into \"order lines\" values (1, 'pen')"});
        TMainForm &form = *w.form;
        form.connectionCenter()->OpenConnection("Shop");
        QVERIFY(form.CreateNewTableForm("order lines", "Shop"));
        QString seenSql;
        // Queued before the trigger, as the handler runs when the action opens its dialog. It
        // fills seenSql by reference, so that variable has to live until trigger() returns.
        w.env.interaction.queueDialog(
            [&](QDialog &d) { return exportCsv(d, w.env.path("lines.csv"), seenSql); });
        form.action("Extract")->trigger();
        QCOMPARE(seenSql, QString("Select * from \"order lines\""));
        QCOMPARE(readAll(w.env.path("lines.csv")), QByteArray("id,Note;\r\n1,pen;\r\n"));
    }

    void launcherInTheMainWindow()
    {
        MainWindowWorld w(
            {"create table items (id integer, name text)", "insert into items values (1, 'pen')"});
        TMainForm &form = *w.form;
        // With no page open these commands have nothing to work on and must be disabled. The name
        // is looked up first, so an action that doesn't exist fails the check with its name and is
        // not dereferenced.
        for (const char *name : {"Extract", "ImpWiz2", "WzdStr", "SQLTester", "RandomData"})
            QVERIFY2(form.action(name) && !form.action(name)->isEnabled(), name);
        // The test tree needs no page, only the main connection.
        QVERIFY(form.action("ShowDBTree")->isEnabled());
        QCOMPARE(form.action("Extract")->shortcut(), QKeySequence("Ctrl+F3"));
        QCOMPARE(form.action("ImpWiz2")->shortcut(), QKeySequence("Ctrl+F4"));
        QCOMPARE(form.action("WzdStr")->shortcut(), QKeySequence("Ctrl+F2"));

        TSQLForm *editor = form.NewSQL();
        // Picks the profile without connecting. The commands become enabled all the same, and the
        // connection is checked only when one is triggered.
        editor->selectProfile("Shop");
        editor->GSQL()->setText("select * from items");
        QVERIFY(form.action("Extract")->isEnabled());
        QVERIFY(form.action("ShowDBTree")->isEnabled());
        QVERIFY(form.action("WzdStr")->isEnabled());
        QVERIFY(form.action("ImpWiz2")->isEnabled());
        for (const char *name : {"SQLTester", "RandomData"})
            QVERIFY2(form.action(name)->isEnabled(), name);

        // Not connected: the connection center's message, no wizard.
        w.env.interaction.clearPrompts();
        // No dialog is queued here, because the wizard must not open at all.
        form.action("Extract")->trigger();
        QVERIFY(!form.exportWizard()->isVisible());
        for (const auto &p : w.env.interaction.prompts())
            QVERIFY(p.title != "Export");

        // The same trigger now finds an open connection, and the wizard gets the editor's text as
        // its query.
        form.connectionCenter()->OpenConnection("Shop");
        QString seenSql;
        w.env.interaction.queueDialog(
            [&](QDialog &d) { return exportCsv(d, w.env.path("items.csv"), seenSql); });
        form.action("Extract")->trigger();
        QCOMPARE(seenSql, QString("select * from items"));
        QCOMPARE(readAll(w.env.path("items.csv")), QByteArray("id,name;\r\n1,pen;\r\n"));
        // The editor's toolbar carries the same command.
        QVERIFY(editor->findChild<QToolBar *>("EditorTools")
                    ->actions()
                    .contains(form.action("Extract")));
    }

private:
    // One folder for the whole run, deleted with its contents when the test object is destroyed.
    QTemporaryDir m_home;
};

QTEST_MAIN(TestWzdExt)
#include "tst_wzdext.moc"
