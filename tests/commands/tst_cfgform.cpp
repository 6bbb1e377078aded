/*
 * Drives the options form of a running main window through its named controls and checks what the
 * rest of the program then sees: the settings cache, the store, the SQL lexer, the grid colours
 * and the started programs. Tests build their own World, work the controls directly or inside
 * openOptions(), and read the outcome from env or from a fresh Cfg over the same store. The cache
 * env.cfg and the store are told apart, because a change can hold for this run without being
 * written. Answers to dialogs are queued in env.interaction before the click or trigger that asks
 * for them.
 */
#include "../frame/MainWindowWorld.h"
#include "commands/CfgForm.h"
#include "commands/EditorLook.h"
#include "commands/Schemas.h"
#include "frame/WelcomeForm.h"
#include "sql/SqlForm.h"
#include "tables/Generators.h"
#include "tree/ConnectionCenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {
// A main window whose database starts with the one table t, with shortcuts for reaching the
// controls of its options form by object name.
struct World : MainWindowWorld
{
    // The before callback gets the TestEnv ahead of the window's start, so a test can plant
    // settings there that the window reads while it starts. Settings planted after construction
    // miss that first reading.
    explicit World(const std::function<void(TestEnv &)> &before = {})
        : MainWindowWorld({"create table t(id integer)"}, before)
    {}
    TCfgForm &options() const { return *form->cfgForm(); }
    // Finds a child at any depth by object name, and the type must fit too: asking for a QLineEdit
    // when the control is a QComboBox gives null. The warning names the control, because callers
    // such as click() dereference the result at once.
    template<class T> T *control(const char *name) const
    {
        T *c = options().findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qWarning("no control %s", name);
        return c;
    }
    void click(const char *name) const { control<QPushButton>(name)->click(); }
    // Opens the options by "Configure program" and works them while they are open.
    void openOptions(const std::function<void(TCfgForm &)> &work)
    {
        // The handler must be queued before the trigger below, which runs it while the dialog
        // counts as open. It holds its own copy of work and ends the dialog with Rejected, so what
        // a test sees afterwards did not depend on accepting the dialog.
        env.interaction.queueDialog([this, work](QDialog &) {
            work(options());
            return int(QDialog::Rejected);
        });
        form->action("ShowOption")->trigger();
    }
};

// One option page: what the user changes there and what a reader of the option then shows.
struct PageSample
{
    std::function<void(World &)> change;
    std::function<void(World &)> check;
};
} // namespace
// Lets a PageSample be a test data column, which is kept in a QVariant. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(PageSample)

class TestCfgForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    void treeShowsThePages_data()
    {
        // SetIndex() takes a tree node number, which is not the page number: node 3 opens page 4
        // and node 5 opens page 2.
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("page");
        QTest::newRow("General") << 1 << "General" << 0;
        QTest::newRow("Rules") << 2 << "Rules" << 1;
        QTest::newRow("File types") << 3 << "File types" << 4;
        QTest::newRow("Editor") << 5 << "SQL Editor" << 2;
        QTest::newRow("Grid") << 6 << "Data grid" << 3;
        QTest::newRow("SQL Options") << 8 << "SQL Options" << 5;
        QTest::newRow("Copyrights") << 9 << "Copyright" << 6;
        QTest::newRow("Version control") << 10 << "Version control" << 7;
        QTest::newRow("-1 is General") << -1 << "General" << 0;
    }
    void treeShowsThePages()
    {
        QFETCH(int, node);
        QFETCH(QString, caption);
        QFETCH(int, page);
        World w;
        QCOMPARE(w.options().pageCaption(), QString("General"));
        w.options().SetIndex(node);
        QCOMPARE(w.options().currentPage(), page);
        QCOMPARE(w.options().pageCaption(), caption);
        // A group node changes nothing.
        w.options().SetIndex(4);
        // On a group node currentPage() gives -1 while the caption stays that of the last page
        // shown, for example "Data grid" after node 6.
        QCOMPARE(w.options().currentPage(), -1);
        QCOMPARE(w.options().pageCaption(), caption);
    }

    void pageSamples_data()
    {
        QTest::addColumn<PageSample>("sample");
        QTest::newRow("General: Close program cleared, not saved")
            << PageSample{[](World &w) {
                              // The true goes into the settings first, then Button15 makes the
                              // form read it, so unchecking the box below is a real change from
                              // true to false.
                              w.env.cfg->SetBool("ConExit", true);
                              w.click("Button15");
                              QCOMPARE(w.control<QCheckBox>("ConExit")->isChecked(), true);
                              w.control<QCheckBox>("ConExit")->setChecked(false);
                          },
                          [](World &w) {
                              // Only prompts raised by closing should count, so earlier ones are
                              // dropped. An empty "confirm" list then shows that the cleared box
                              // took effect, although Button8 was not clicked and the store still
                              // holds true.
                              w.env.interaction.clearPrompts();
                              QVERIFY(w.form->close());
                              QVERIFY(w.env.interaction.texts("confirm").isEmpty());
                              // For this run only.
                              QCOMPARE(Cfg(*w.env.store).GetBool("ConExit", false), true);
                          }};
        QTest::newRow("Rules: Rows limit")
            << PageSample{[](World &w) { w.control<QLineEdit>("RecLimit5")->setText("abc"); },
                          [](World &w) {
                              // Text that is not a number falls back to 5000. The 77 typed after
                              // the dialog has closed counts at once, with no save between.
                              QCOMPARE(TableScripts::rowLimit(*w.env.cfg), 5000);
                              w.control<QLineEdit>("RecLimit5")->setText("77");
                              QCOMPARE(TableScripts::rowLimit(*w.env.cfg), 77);
                          }};
        QTest::newRow("SQL Editor: keyword colour, saved") << PageSample{
            [](World &w) {
                w.options().SetIndex(5);
                w.control<QComboBox>("FormatNames")->setCurrentText("Reserved word");
                w.env.interaction.queue(QColor(200, 10, 20));
                w.control<TColorSelector>("CS")->click();
                // Not in the editors before "Save".
                QVERIFY(w.form->sqlLexer()->color(QsciLexerSQL::Keyword) != QColor(200, 10, 20));
                // Button8 is the save: the lexer keeps its old colour until this click hands over
                // the new one.
                w.click("Button8");
            },
            [](World &w) {
                QCOMPARE(w.form->sqlLexer()->color(QsciLexerSQL::Keyword), QColor(200, 10, 20));
            }};
        QTest::newRow("Data grid: first row colour") << PageSample{
            [](World &w) {
                w.control<QComboBox>("GridColor")->setCurrentIndex(0);
                w.env.interaction.queue(QColor(1, 2, 3));
                w.control<TColorSelector>("GridNullColor")->click();
            },
            [](World &w) {
                // Colours are kept as integers with red in the low byte: QColor(1, 2, 3) has blue
                // 03, green 02 and red 01, together 0x030201. No save button is clicked, so the
                // window's colours and the store both get the value straight from the selector.
                QCOMPARE(w.form->colors().first, 0x030201);
                QCOMPARE(RegReadInteger(*w.env.store, "Color_First row color", 0, VavoKey()),
                         0x030201);
            }};
        QTest::newRow("SQL Options: SQL*Plus program") << PageSample{
            [](World &w) { w.control<QLineEdit>("SQLPath")->setText("my-sqlplus -S"); },
            [](World &w) {
                w.form->action("LoadSQLPlus")->trigger();
                // The option's text is split like a command line, so "my-sqlplus -S" starts the
                // program my-sqlplus. The count is cast because QCOMPARE wants the same type on
                // both sides.
                QCOMPARE(w.env.platform.started.size(), qsizetype(1));
                QCOMPARE(w.env.platform.started[0].program, QString("my-sqlplus"));
            }};
        QTest::newRow("Copyright: header text") << PageSample{
            [](World &w) { w.control<QPlainTextEdit>("CopyText")->setPlainText("-- mine"); },
            [](World &w) {
                QCOMPARE(w.env.cfg->GetString("CopyText", ""), QString("-- mine"));
            }};
        QTest::newRow("Version control: Git")
            << PageSample{[](World &w) {
                              w.options().OpenSVNPage();
                              w.control<QComboBox>("vcversion")->setCurrentIndex(2);
                          },
                          [](World &w) {
                              QVERIFY(w.options().IsGIT());
                              QVERIFY(w.form->action("SVNConfigure")->text().endsWith("GIT"));
                          }};
    }
    void pageSamples()
    {
        QFETCH(PageSample, sample);
        World w;
        // The sample works through w, so the form passed in goes unused. A failing QCOMPARE inside
        // change returns from that lambda only, and check still runs after it.
        w.openOptions([&](TCfgForm &) { sample.change(w); });
        sample.check(w);
    }

    void saveAndLoadRoundTrip()
    {
        World w;
        auto conExit = w.control<QCheckBox>("ConExit");
        auto startup = w.control<QComboBox>("StartupPage");
        auto rrate = w.control<QSpinBox>("RRate");
        auto author = w.control<QLineEdit>("Author");
        QVERIFY(conExit && startup && rrate && author);
        conExit->setChecked(false);
        startup->setCurrentIndex(1);
        rrate->setValue(42);
        author->setText("Ann");
        w.click("Button8");
        // Four values different from the saved ones, so that Button15, which loads, has something
        // to put back: 7 must become 42 again and Bob must become Ann.
        conExit->setChecked(true);
        startup->setCurrentIndex(2);
        rrate->setValue(7);
        author->setText("Bob");
        w.click("Button15");
        QCOMPARE(conExit->isChecked(), false);
        QCOMPARE(startup->currentIndex(), 1);
        QCOMPARE(rrate->value(), 42);
        QCOMPARE(author->text(), QString("Ann"));
        // What another run reads.
        Cfg again(*w.env.store);
        // The defaults differ from the saved values, 5 against 42 for RRate, so a setting that had
        // not reached the store would fail the comparison.
        QCOMPARE(again.GetBool("ConExit", true), false);
        QCOMPARE(again.GetInt("StartupPage", 0), 1);
        QCOMPARE(again.GetInt("RRate", 5), 42);
        QCOMPARE(again.GetString("Author", ""), QString("Ann"));
    }

    void showingPutsTheStoredValuesBack()
    {
        World w([](TestEnv &env) { env.cfg->SetBool("ConExit", true); });
        w.openOptions([&](TCfgForm &) { w.control<QCheckBox>("ConExit")->setChecked(false); });
        QCOMPARE(w.env.cfg->GetBool("ConExit", true), false);
        w.openOptions([&](TCfgForm &o) {
            // Showing the form is the step that reads the stored values back, replacing the false
            // left over from the first opening.
            o.show();
            QCOMPARE(w.control<QCheckBox>("ConExit")->isChecked(), true);
            o.hide();
        });
        QCOMPARE(w.env.cfg->GetBool("ConExit", false), true);
    }

    void firstRunAndUnreadableOptions()
    {
        // Plants an integer where the Author option expects text. The start has to survive it: the
        // field then shows its fallback "Author" and a message names the setting.
        World w([](TestEnv &env) { env.store->writeInteger(Cfg::keyOf("Author"), "value", 5); });
        // Read first by the main window with false: the options show them cleared.
        QCOMPARE(w.control<QCheckBox>("ShowScreen")->isChecked(), false);
        QCOMPARE(w.control<QCheckBox>("WebUpdate")->isChecked(), false);
        QCOMPARE(w.control<QCheckBox>("ConExit")->isChecked(), false); // set by the world
        QCOMPARE(w.control<QLineEdit>("Author")->text(), QString("Author"));
        QVERIFY(w.env.interaction.texts("message").join('\n').contains("Author"));
        // The settings are read in the options' order.
        QStringList cached;
        // The cache lists its settings as name=value lines in the order they were first read, so
        // cutting each at the first '=' leaves that order as names.
        w.env.cfg->GetList(cached);
        QStringList order;
        for (const QString &line : cached)
            order << line.section('=', 0, 0);
        QVERIFY(order.indexOf("WarningCode") < order.indexOf("SaveHistory"));
        QVERIFY(order.indexOf("SaveHistory") < order.indexOf("OneCopy"));
        QVERIFY(order.indexOf("OneCopy") < order.indexOf("RRate"));
        QVERIFY(order.indexOf("RRate") < order.indexOf("CopyText"));
    }

    void failedStartOffersConnectToDatabase()
    {
        // A stored value the start cannot read makes the first show fail.
        World w([](TestEnv &env) { env.store->writeInteger(Cfg::keyOf("FormLeft"), "value", 5); });
        QVERIFY(w.env.interaction.texts("message").join('\n').contains("Initialization error"));
        // The box may be ticked later than the constructor returns; QTRY_COMPARE keeps the event
        // loop running and looks again until it is.
        QTRY_COMPARE(w.control<QCheckBox>("ConnectAfterStart")->isChecked(), true);
        // The offer changes the form alone: a fresh Cfg over the store still reads false.
        QCOMPARE(Cfg(*w.env.store).GetBool("ConnectAfterStart", false), false);
    }

    void editorSchemasAreSavedListedAndDeleted()
    {
        World w;
        TCfgForm &o = w.options();
        auto list = w.control<QComboBox>("ColorSchema");
        EditorSchema schema = o.demoSchema();
        schema["Comment"].color = 0x123456;
        o.setDemoSchema(schema);
        w.env.interaction.queue(QString("Dark"));
        w.click("Button10");
        // One schema takes two keys of the same name, one under template\colors for the colours
        // and one under template\Font for the fonts.
        QVERIFY(w.env.store->keyExists("template\\colors\\Dark"));
        QCOMPARE(list->findText("Dark"), list->currentIndex());
        QCOMPARE(w.env.store->readInteger("template\\colors\\Dark", "Comment"), 0x123456);
        QCOMPARE(w.env.store->readString("template\\Font\\Dark", "Comment_FONT_NAME"),
                 schema["Comment"].fontName);
        // Spoils the colour in the form, so that Button9 has to bring 0x123456 back from the
        // store.
        schema["Comment"].color = 0;
        o.setDemoSchema(schema);
        w.click("Button9");
        QCOMPARE(o.demoSchema()["Comment"].color, 0x123456);
        w.click("Button11");
        QCOMPARE(list->findText("Dark"), -1);
        // Deleting takes the name off the list, while the font key is left in the store.
        QVERIFY(w.env.store->keyExists("template\\Font\\Dark"));
    }

    void gridSchemaWithoutFirstColour()
    {
        World w;
        // Only FC is recorded, and it lands in last. The two missing colours get defaults: first
        // becomes 0xF0FBFF and selected becomes 0xFF0000, which is plain blue since red sits in
        // the low byte.
        w.env.store->writeInteger(Schemas::gridKey("Half"), "FC", 0x111111);
        w.openOptions([&](TCfgForm &o) {
            o.show();
            auto list = w.control<QComboBox>("GridSchema");
            list->setCurrentIndex(list->findText("Half"));
            w.click("Button12");
            o.hide();
        });
        QCOMPARE(w.form->colors().first, 0xF0FBFF);
        QCOMPARE(w.form->colors().last, 0x111111);
        QCOMPARE(w.form->colors().selected, 0xFF0000);
    }

    void schemaFiles()
    {
        World w;
        TCfgForm &o = w.options();
        const EditorSchema before = o.demoSchema();
        const QString bad = w.env.path("bad.schema");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Comment = Mono, 10, 0x00FF00, purple\n");
        f.close();
        w.env.interaction.queue(bad);
        w.click("ImportSchema");
        const QString error = w.env.interaction.texts("message").join('\n');
        QVERIFY2(error.contains("line 1") && error.contains("purple"), qPrintable(error));
        QCOMPARE(o.demoSchema(), before);
        QVERIFY(QFile::exists(bad));
        // The shipped dark schema.
        w.env.interaction.queue(
            QString(qEnvironmentVariable("DBE_SOURCE_DIR") + "/data/schemas/Dark.schema"));
        // The path is built from the environment variable DBE_SOURCE_DIR, which must name the
        // source tree when this test runs.
        w.click("ImportSchema");
        QCOMPARE(o.demoSchema(), Schemas::darkEditorSchema());
        QCOMPARE(w.form->colors().first, Schemas::darkGrid().first);
        // Export and import again.
        const QString out = w.env.path("mine.schema");
        w.env.interaction.queue(out);
        w.click("ExportSchema");
        // Switches to the light schema in between, so that the dark one compared below can come
        // only from the exported file.
        o.setDemoSchema(Schemas::lightEditorSchema());
        w.env.interaction.queue(out);
        w.click("ImportSchema");
        QCOMPARE(o.demoSchema(), Schemas::darkEditorSchema());
    }

    void gitFieldsOnlyForGit_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<bool>("visible");
        QTest::newRow("Subversion") << 0 << false;
        QTest::newRow("Mercurial") << 1 << false;
        QTest::newRow("Git") << 2 << true;
    }
    void gitFieldsOnlyForGit()
    {
        QFETCH(int, system);
        QFETCH(bool, visible);
        World w;
        w.openOptions([&](TCfgForm &o) {
            o.OpenSVNPage();
            // isVisible() is true only when every ancestor is shown too, so the right page is
            // opened and the form shown before the field is asked.
            o.show();
            w.control<QComboBox>("vcversion")->setCurrentIndex(system);
            QCOMPARE(w.control<QLineEdit>("InitDirectory")->isVisible(), visible);
            QCOMPARE(o.IsGIT(), visible);
            o.hide();
        });
    }

    void hintPanelShowsTheControlsHint()
    {
        World w;
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(w.control<QCheckBox>("EnterExec"), &enter);
        QCOMPARE(w.options().hintPanel()->text(), w.control<QCheckBox>("EnterExec")->statusTip());
        QVERIFY(!w.options().hintPanel()->text().isEmpty());
    }

    void changeColorsOpensTheEditorPage()
    {
        World w;
        // Neither a page number nor the -1 of a group node, so it is still -2 if the handler did
        // not run.
        int page = -2;
        w.env.interaction.queueDialog([&](QDialog &) {
            page = w.options().currentPage();
            return 0;
        });
        w.form->action("ChangeColor")->trigger();
        QCOMPARE(page, 2);

        // The SQL editor's context menu carries the command too.
        TSQLForm *editor = w.form->NewSQL();
        QStringList captions;
        QAction *colors = nullptr;
        QTimer poll;
        poll.setInterval(10);
        // The menu holds up the emit below until it is closed, so this timer does the work from
        // inside: it notes the entries, keeps the ChangeColor action, closes the menu and thereby
        // lets the test go on.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *a : menu->actions()) {
                    captions << a->text();
                    if (a->objectName() == "ChangeColor")
                        colors = a;
                }
                menu->close();
                poll.stop();
            }
        });
        poll.start();
        emit editor->GSQL()->customContextMenuRequested(QPoint(5, 5));
        QVERIFY2(colors, qPrintable(captions.join('|')));
        QCOMPARE(colors->text(), QString("Change colors"));
        page = -2;
        w.env.interaction.queueDialog([&](QDialog &) {
            page = w.options().currentPage();
            return 0;
        });
        colors->trigger();
        QCOMPARE(page, 2);
    }

    // With "SQLPath" never saved, the option shows SQL*Plus in the terminal and "Open SQL*Plus"
    // starts that very line.
    void sqlPlusDefault()
    {
        World w;
        QCOMPARE(w.control<QLineEdit>("SQLPath")->text(),
                 QString("x-terminal-emulator -e sqlplus"));
        w.form->action("LoadSQLPlus")->trigger();
        QCOMPARE(w.env.interaction.texts("message"), QStringList());
        QCOMPARE(w.env.platform.started.size(), qsizetype(1));
        QCOMPARE(w.env.platform.started[0].program, QString("x-terminal-emulator"));
        QCOMPARE(w.env.platform.started[0].arguments, (QStringList{"-e", "sqlplus"}));
    }

    // "Load schema": a style the font record does not say keeps the element's current one; one
    // it says replaces it.
    void loadSchemaKeepsStylesTheRecordLeavesOut_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::newRow("record silent") << false;
        QTest::newRow("record says off") << true;
    }
    void loadSchemaKeepsStylesTheRecordLeavesOut()
    {
        QFETCH(bool, recorded);
        World w;
        const QString fonts = Schemas::fontKey("Half");
        w.env.store->writeInteger(Schemas::colorsKey("Half"), "Comment", 0x010203);
        w.env.store->writeString(fonts, "Comment_FONT_NAME", "Serif");
        if (recorded) {
            for (const char *flag : {"BOLD", "ITALIC", "UNDERLINE", "STRIKEOUT"})
                w.env.store->writeBool(fonts, QString("Comment_FONT_AT_") + flag, false);
        }
        ElementStyle got;
        w.openOptions([&](TCfgForm &o) {
            o.show();
            EditorSchema schema = o.demoSchema();
            ElementStyle &comment = schema["Comment"];
            // All styles start on, so the outcome tells the cases apart: a silent record leaves
            // them true, a recorded false turns them off.
            comment.bold = comment.italic = comment.underline = comment.strikeout = true;
            o.setDemoSchema(schema);
            auto list = w.control<QComboBox>("ColorSchema");
            list->setCurrentIndex(list->findText("Half"));
            w.click("Button9");
            got = o.demoSchema()["Comment"];
            o.hide();
        });
        QCOMPARE(got.fontName, QString("Serif"));
        QCOMPARE(got.color, 0x010203);
        QCOMPARE(got.bold, !recorded);
        QCOMPARE(got.italic, !recorded);
        QCOMPARE(got.underline, !recorded);
        QCOMPARE(got.strikeout, !recorded);
    }

    void welcomeScreenConfiguresTheProgram()
    {
        World w;
        auto *button = w.form->welcomeForm()->findChild<QPushButton *>("btnOptions");
        QVERIFY(button && button->isEnabled());
        button->click();
        QCOMPARE(w.env.interaction.texts("dialog"), QStringList{"CfgForm"});
    }

    void ctrlPByFocus()
    {
        World w;
        w.form->activateWindow();
        // Keyboard focus and shortcuts need an active window, so the test waits for it before
        // sending keys.
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        // The parameters command: the main window's when there is one.
        QAction *param = w.form->action("Param");
        // Makes a Parameters action under the name Param when the window has none, so that the spy
        // has something to watch in either case.
        if (!param) {
            param = new QAction("Parameters", w.form.get());
            param->setObjectName("Param");
            w.form->addAction(param);
        }
        QSignalSpy parameters(param, &QAction::triggered);
        QTreeWidget *tree = w.form->connectionCenter()->ConnectLst;
        w.form->Pane->setCurrentWidget(w.form->connectionCenter());
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        QTest::keyClick(tree, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(w.env.interaction.texts("dialog"), QStringList{"CfgForm"});
        QCOMPARE(parameters.count(), 0);
        TSQLForm *editor = w.form->NewSQL();
        editor->GSQL()->setFocus();
        QTRY_VERIFY(editor->GSQL()->hasFocus());
        QTest::keyClick(editor->GSQL(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(parameters.count(), 1);
        QCOMPARE(w.env.interaction.texts("dialog").count("CfgForm"), 1);
        QVERIFY(w.env.platform.started.isEmpty());
        // Back outside the editor, the options again.
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        QTest::keyClick(tree, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(w.env.interaction.texts("dialog").count("CfgForm"), 2);
        QCOMPARE(parameters.count(), 1);
    }
};

// Supplies main() with a QApplication. The moc include after it is needed because the class with
// Q_OBJECT is defined in this source file.
QTEST_MAIN(TestCfgForm)
#include "tst_cfgform.moc"
