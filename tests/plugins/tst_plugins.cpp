/*
 * Places small built libraries in a temporary plug-in folder, lets the plug-in window discover
 * them and checks which become buttons, which are listed as failed and what a click runs. The
 * libraries report their work by writing to a log file named in the environment, so the tests read
 * that log to see what really ran, while messages to the user are collected by the shared
 * interaction object. A fresh folder and log path are set up before each test, and rebuild() has
 * to be called before the buttons and the failed list are looked at. The remaining tests cover
 * where plug-ins are searched and which file and folder permissions are accepted.
 */
#include "TestInteraction.h"
#include "TestPlugins.h"
#include "plugins/PlugForm.h"
#include "plugins/PluginHost.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cstddef>
#include <dbeditor/plugin.h>
#include <sys/stat.h>

// The information record keeps the layout plug-ins are built against.
static_assert(sizeof(dbe_plugin_info) == 516);
// The length occupies the single byte at 9 and the name follows directly at 10. The next field
// starts at 265, which leaves 265 - 10 = 255 bytes for the name.
static_assert(offsetof(dbe_plugin_info, name_length) == 9);
static_assert(offsetof(dbe_plugin_info, name) == 10);
// The next field begins at 269, so this one has four bytes and sits at an odd offset; ordinary
// alignment of a four-byte integer would move it.
static_assert(offsetof(dbe_plugin_info, interface_version) == 265);
static_assert(offsetof(dbe_plugin_info, reserved2) == 269);

namespace {
using TestPlugins::lib;
using TestPlugins::place;

// A log that cannot be opened gives an empty list, so "nothing ran" and "no log yet" look the same
// to the tests. Skipping empty parts drops the end after the last newline: "a\nb\n" gives two
// entries.
QStringList lines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}
} // namespace

class TstPlugins : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void oneButtonForThePlugIn();
    void unusableLibrariesAreListedAsFailed_data();
    void unusableLibrariesAreListedAsFailed();
    void exampleIsListedAndRuns();
    void throwingWorkIsReportedAndTheProgramGoesOn();
    void emptyNameAndMissingWork();
    void buttonOfADeletedLibraryRunsNothing();
    void foldersAreTheUsersOwnAndNeverTheWorkingFolder();
    void linkIsJudgedByTheFoldersItLeadsTo_data();
    void linkIsJudgedByTheFoldersItLeadsTo();

private:
    // Assigning a new directory in init() deletes the previous one with its contents, so no
    // library or log line carries over to the next test.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_data;
    QString m_folder;
    QString m_log;
    // Lives as long as the test object, unlike the directory, which is why init() has to clear its
    // prompts.
    TestInteraction m_interaction;
};

// QtTest calls this before each test function and again for each data row, so the rows of one test
// do not see each other's files.
void TstPlugins::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_data = m_dir->filePath("data/");
    m_folder = Plugins::dataFolder(m_data);
    m_log = m_dir->filePath("ran.log");
    // Both variables name the same file, so lines(m_log) works for the test libraries and for the
    // example plug-in alike.
    qputenv("DBE_TEST_PLUGIN_LOG", m_log.toLocal8Bit());
    qputenv("DBE_EXAMPLE_PLUGIN_LOG", m_log.toLocal8Bit());
    m_interaction.clearPrompts();
    QVERIFY(Plugins::ensureFolder(m_data));
}

void TstPlugins::oneButtonForThePlugIn()
{
    // a.so has both entries, b.so only "work", c.txt is no library.
    QVERIFY(place(lib("plug_alpha"), m_folder, "a.so"));
    QVERIFY(place(lib("plug_noinfo"), m_folder, "b.so"));
    QVERIFY(place(lib("plug_alpha"), m_folder, "c.txt"));
    TPlugForm form(m_interaction, {m_folder});
    form.rebuild();
    QCOMPARE(form.windowTitle(), QStringLiteral("Plugins"));
    // Of the three files one becomes a button and one a failure; c.txt appears in neither list,
    // since it is not taken for a library at all.
    QCOMPARE(form.Buttons->buttons().size(), 1);
    QCOMPARE(form.Buttons->button(0)->text(), QStringLiteral("plug_alpha"));
    // The first button comes up checked after a rebuild, before anything was clicked.
    QVERIFY(form.Buttons->button(0)->isChecked());
    QCOMPARE(form.FailedList->count(), 1);
    QVERIFY(form.FailedList->item(0)->text().startsWith("b.so: "));
    QVERIFY(form.FailedList->item(0)->text().contains("\"getdllinfo\" is missing"));

    form.Buttons->button(0)->click();
    QCOMPARE(lines(m_log), QStringList{"plug_alpha"});
    QVERIFY(m_interaction.prompts().empty());
}

void TstPlugins::unusableLibrariesAreListedAsFailed_data()
{
    QTest::addColumn<QString>("source"); // a built library, or text for a file that is none
    QTest::addColumn<bool>("groupWritable");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a library")
        << "text:this is no shared library" << false << "Cannot be loaded";
    QTest::newRow("no getdllinfo") << lib("plug_noinfo") << false << "\"getdllinfo\" is missing";
    QTest::newRow("other version")
        << lib("plug_version") << false << "interface version 99; this program loads version 1";
    QTest::newRow("getdllinfo throws") << lib("plug_infothrows") << false << "no information today";
    QTest::newRow("writable by the group")
        << lib("plug_alpha") << true << "can be changed by other users";
}

// Each row puts one unusable x.so beside a good y.so. The good one must still get its button, so a
// failure may not end the search.
void TstPlugins::unusableLibrariesAreListedAsFailed()
{
    QFETCH(QString, source);
    QFETCH(bool, groupWritable);
    QFETCH(QString, reason);
    const QString path = QDir(m_folder).filePath("x.so");
    if (source.startsWith("text:")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Drops the five characters of "text:" and writes the rest as the file's content.
        f.write(source.mid(5).toUtf8());
        f.close();
        // Set explicitly so that the process's umask cannot leave the file writable by the group,
        // which would fail it for a different reason than the one this row expects.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else {
        QVERIFY(place(source, m_folder, "x.so"));
    }
    // Adds the group's write permission to those already there, so it is the one thing that sets
    // this library apart from a usable plug_alpha.
    if (groupWritable)
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteGroup));
    QVERIFY(place(lib("plug_beta"), m_folder, "y.so"));

    TPlugForm form(m_interaction, {m_folder});
    form.rebuild();
    QCOMPARE(form.Buttons->buttons().size(), 1);
    QCOMPARE(form.Buttons->button(0)->text(), QStringLiteral("plug_beta"));
    QCOMPARE(form.failed().size(), 1);
    QCOMPARE(form.failed()[0].path, path);
    QVERIFY2(form.failed()[0].failure.contains(reason), qPrintable(form.failed()[0].failure));
    QVERIFY(form.FailedList->item(0)->text().contains(reason));
    // Running it directly is refused the same way.
    QVERIFY(Plugins::run(path).contains(reason));
    // In the group-writable row x.so is an otherwise working library, so the empty log shows that
    // it was refused before its work could run.
    QVERIFY(lines(m_log).isEmpty());
}

void TstPlugins::exampleIsListedAndRuns()
{
    QVERIFY(place(QStringLiteral(DBE_EXAMPLE_PLUGIN), m_folder, "example.so"));
    // Uses the real folder list. The "program" folder does not exist in this test, so its missing
    // "plugins" folder must not disturb the search.
    TPlugForm form(m_interaction, Plugins::folders(m_data, m_dir->filePath("program")));
    form.rebuild();
    QCOMPARE(form.Buttons->buttons().size(), 1);
    QCOMPARE(form.Buttons->button(0)->text(), QStringLiteral("Example plug-in"));
    QVERIFY(form.plugins()[0].hasWork);
    form.Buttons->button(0)->click();
    // The second click shows that a plug-in can be run again after its first run.
    form.Buttons->button(0)->click();
    QCOMPARE(lines(m_log), QStringList({"Example plug-in ran", "Example plug-in ran"}));
    QVERIFY(m_interaction.prompts().empty());
}

void TstPlugins::throwingWorkIsReportedAndTheProgramGoesOn()
{
    QVERIFY(place(lib("plug_alpha"), m_folder, "a.so"));
    QVERIFY(place(lib("plug_throws"), m_folder, "t.so"));
    TPlugForm form(m_interaction, {m_folder});
    form.rebuild();
    QCOMPARE(form.Buttons->buttons().size(), 2);
    // Buttons follow the file names: a.so is button 0 and t.so is button 1.
    QCOMPARE(form.Buttons->button(1)->text(), QStringLiteral("plug_throws"));
    form.Buttons->button(1)->click();
    const QStringList errors = m_interaction.texts("message");
    QCOMPARE(errors.size(), 1);
    // The message is built from the plug-in's name, a fixed phrase and the text of the error it
    // threw.
    QCOMPARE(
        errors[0],
        QStringLiteral("Plug-in \"plug_throws\": The plug-in raised an error: work went wrong"));
    // Running another plug-in afterwards shows that the error was contained and the window still
    // works.
    form.Buttons->button(0)->click();
    QCOMPARE(lines(m_log), QStringList{"plug_alpha"});
}

// Neither library counts as failed: an empty name gives a button without text, and a library
// without work still gets a button, which does nothing and reports nothing when clicked.
void TstPlugins::emptyNameAndMissingWork()
{
    QVERIFY(place(lib("plug_empty"), m_folder, "e.so"));
    QVERIFY(place(lib("plug_nowork"), m_folder, "n.so"));
    TPlugForm form(m_interaction, {m_folder});
    form.rebuild();
    QCOMPARE(form.Buttons->buttons().size(), 2);
    QCOMPARE(form.Buttons->button(0)->text(), QString());
    QCOMPARE(form.Buttons->button(1)->text(), QStringLiteral("plug_nowork"));
    QVERIFY(!form.plugins()[1].hasWork);
    form.Buttons->button(1)->click();
    QVERIFY(lines(m_log).isEmpty());
    QVERIFY(m_interaction.prompts().empty());
}

void TstPlugins::buttonOfADeletedLibraryRunsNothing()
{
    QVERIFY(place(lib("plug_alpha"), m_folder, "a.so"));
    QVERIFY(place(lib("plug_beta"), m_folder, "b.so"));
    TPlugForm form(m_interaction, {m_folder});
    form.rebuild();
    // Removed after rebuild(), so the window still holds the old list and button 0 points at a
    // file that is gone.
    QVERIFY(QFile::remove(QDir(m_folder).filePath("a.so")));
    // The first button stands for a.so: it does not start b.so, which now comes first.
    form.Buttons->button(0)->click();
    QVERIFY(lines(m_log).isEmpty());
    QCOMPARE(m_interaction.texts("message").size(), 1);
    QVERIFY(m_interaction.texts("message")[0].contains("no longer"));
    // Button 1 still stands for b.so, because the buttons keep the positions of the last rebuild.
    form.Buttons->button(1)->click();
    QCOMPARE(lines(m_log), QStringList{"plug_beta"});
    form.runButton(7); // beyond the list: nothing
    QCOMPARE(lines(m_log).size(), 1);
}

void TstPlugins::foldersAreTheUsersOwnAndNeverTheWorkingFolder()
{
    const QFileInfo folder(m_folder);
    QVERIFY(folder.isDir());
    // These are Qt's hexadecimal permission flags, not an octal mode: 0x0070 covers read, write
    // and execute for the group and 0x0007 the same for others.
    QCOMPARE(int(folder.permissions() & 0x0077), 0); // no group or other permissions
    QCOMPARE(QFile::permissions(m_folder) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());

    const QString program = m_dir->filePath("program");
    const QStringList folders = Plugins::folders(m_data, program);
    // The order is part of the result: the user's own folder comes first, then "plugins" beside
    // the program.
    QCOMPARE(folders, QStringList({m_folder, QDir(program).filePath("plugins")}));

    // Libraries in the working folder are not looked at; beside the program they are.
    const QString work = m_dir->filePath("work");
    QVERIFY(place(lib("plug_alpha"), work, "w.so"));
    QVERIFY(place(lib("plug_beta"), QDir(program).filePath("plugins"), "p.so"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work));
    const QList<PluginInfo> found = Plugins::discover(folders);
    // The working folder belongs to the whole process, so it is put back before the checks below,
    // which leave the function when they fail.
    QDir::setCurrent(before);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].name, QStringLiteral("plug_beta"));

    // A missing folder gives no plug-ins.
    QVERIFY(Plugins::discover({m_dir->filePath("none")}).isEmpty());
}

// A library linked into the plug-in folder is judged where it really lies: its folder and every
// folder above it, which could otherwise be renamed away and replaced by another user.
void TstPlugins::linkIsJudgedByTheFoldersItLeadsTo_data()
{
    // Octal modes for chmod. The 01777 row passes although everyone may write there: in a sticky
    // folder a user cannot rename or delete entries owned by somebody else, so the library's
    // folder cannot be swapped.
    QTest::addColumn<int>("aboveMode");  // of the folder above the library's own
    QTest::addColumn<QString>("reason"); // empty: it loads
    QTest::newRow("private folders") << 0700 << QString();
    QTest::newRow("folder above open to everyone") << 0777 << "can be changed by other users";
    QTest::newRow("folder above writable by the group") << 0770 << "can be changed by other users";
    QTest::newRow("shared sticky folder above") << 01777 << QString();
}

void TstPlugins::linkIsJudgedByTheFoldersItLeadsTo()
{
    QFETCH(int, aboveMode);
    QFETCH(QString, reason);
    const QString above = m_dir->filePath("elsewhere");
    const QString own = above + "/lib";
    QVERIFY(place(lib("plug_alpha"), own, "real.so"));
    // The library's own folder is kept private in all rows, so the mode of the folder above alone
    // decides the outcome.
    QVERIFY(QFile::setPermissions(
        own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Calls chmod directly because Qt's permission flags have no sticky bit.
    QCOMPARE(::chmod(QFile::encodeName(above).constData(), mode_t(aboveMode)), 0);
    QVERIFY(QFile::link(own + "/real.so", QDir(m_folder).filePath("linked.so")));

    TPlugForm form(m_interaction, {m_folder});
    form.rebuild();
    if (reason.isEmpty()) {
        QCOMPARE(form.plugins().size(), 1);
        QVERIFY(form.failed().isEmpty());
    } else {
        QVERIFY(form.plugins().isEmpty());
        QCOMPARE(form.failed().size(), 1);
        QVERIFY2(form.failed()[0].failure.contains(reason), qPrintable(form.failed()[0].failure));
        // The reason must give the real location, since linked.so by itself would not show which
        // folder has to be changed.
        QVERIFY2(form.failed()[0].failure.contains(above), qPrintable(form.failed()[0].failure));
    }
    QCOMPARE(::chmod(QFile::encodeName(above).constData(), 0700), 0);
}

QTEST_MAIN(TstPlugins)
#include "tst_plugins.moc"
