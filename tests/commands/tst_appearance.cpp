#include "../frame/MainWindowWorld.h"
#include "commands/CfgForm.h"
#include "commands/DarkIcons.h"
#include "commands/EditorLook.h"
#include "commands/Schemas.h"
#include "sql/HistoryForm.h"
#include "sql/SqlForm.h"
#include "support/Gradient.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#include <QtTest>
#include <cmath>

namespace {
bool darkWindow()
{
    const QPalette p = QApplication::palette();
    return p.color(QPalette::Window).lightness() < 100 && p.color(QPalette::Base).lightness() < 100
           && p.color(QPalette::WindowText).lightness() > 150;
}

void choose(TMainForm &form, int appearance)
{
    form.cfgForm()->findChild<QComboBox *>("Appearance")->setCurrentIndex(appearance);
}

// Shows and paints every page of both tab bars, the options window and the history's rows
// with their icons, as a user clicking through the program would.
void useEveryWindow(TMainForm &form)
{
    for (QTabWidget *tabs : {form.Pane, form.PageBin}) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QVERIFY(!tabs->currentWidget()->grab().isNull());
        }
    }
    QVERIFY(!form.cfgForm()->grab().isNull());
    QAbstractItemModel *rows = form.historyForm()->findChild<QTableView *>("HistoryList")->model();
    QVERIFY(rows->rowCount() > 0);
    for (int r = 0; r < rows->rowCount(); ++r)
        QVERIFY(!rows->index(r, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!form.grab().isNull());
}

double luminance(const QColor &c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast (1 to 21) between the ink of an icon, its mostly opaque pixels averaged, and
// the background it is drawn on.
double contrast(const QIcon &icon, const QColor &background)
{
    const QImage image
        = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() >= 128) {
                sum += luminance(c);
                ++n;
            }
        }
    }
    if (n == 0)
        return 0;
    const double ink = sum / n, back = luminance(background);
    return (std::max(ink, back) + 0.05) / (std::min(ink, back) + 0.05);
}

// An editor with a result and a failed statement, a table window on t and the history.
void openResultTableAndHistory(MainWindowWorld &w)
{
    QTRY_VERIFY(w.form->firstShowDone());
    TSQLForm *editor = w.form->NewSQL();
    editor->selectProfile("Shop");
    editor->GSQL()->setText("select * from t");
    editor->SmartExecExecute();
    QVERIFY(editor->waitForRun());
    editor->GSQL()->setText("select * from missing");
    editor->SmartExecExecute();
    QVERIFY(editor->waitForRun());
    QVERIFY(w.form->CreateNewTableForm("t", "Shop"));
    w.form->action("HistoryShow")->trigger();
}

// Every window of the program: the windows made at their first use are made, then each window
// that belongs to the main window (no menus, pop-ups or tips) is shown.
QList<QWidget *> openEveryWindow(TMainForm &form)
{
    form.exportWizard();
    form.ddlWizard();
    form.importWizard();
    form.unitForm();
    form.scriptTester();
    form.tableDesigner();
    form.constraintWizard();
    form.descriptionForm();
    form.fillDialog();
    form.svnForm();
    form.paramForm();
    form.findDialog();
    form.replaceDialog();
    const auto belongs = [&form](const QWidget *w) {
        for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
            if (p == &form)
                return true;
        }
        return w->parentWidget() == nullptr;
    };
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::allWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (!w->isWindow() || w == &form || qobject_cast<QMenu *>(w) || type == Qt::Popup
            || type == Qt::ToolTip || type == Qt::SplashScreen || !belongs(w))
            continue;
        w->show();
        windows << w;
    }
    windows << &form;
    return windows;
}

// Uses a window as a user does: every page of its tab bars shown and painted, the pointer over
// the first row of its lists and tables and a key pressed there, the whole window painted.
void useWindow(QWidget *window)
{
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QVERIFY2(!tabs->currentWidget()->grab().isNull(), qPrintable(window->objectName()));
        }
    }
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        if (!view->isVisible() || !view->model() || view->model()->rowCount() == 0)
            continue;
        const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
        const QRect cell = view->visualRect(first);
        if (cell.isValid())
            QTest::mouseMove(view->viewport(), cell.center());
        QTest::keyClick(view, Qt::Key_Down);
        QVERIFY(!view->viewport()->grab().isNull());
    }
    QVERIFY2(!window->grab().isNull(), qPrintable(window->objectName()));
}
} // namespace

class TestAppearance : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        qunsetenv("GTK_THEME");
        Appearance::apply(false);
    }

    void darkChangesEditorGridsAndWindow()
    {
        MainWindowWorld w({"create table t(id integer)"});
        TSQLForm *editor = w.form->NewSQL();
        QVERIFY(!darkWindow());
        choose(*w.form, Appearance::Dark);
        QVERIFY(darkWindow());
        QCOMPARE(QApplication::style()->name(), QString("fusion"));
        // The status line follows the palette.
        QTRY_VERIFY(w.form->Status->grab().toImage().pixelColor(2, 2).lightness() < 100);
        // The editor: its text and background take the dark schema at once.
        const EditorSchema dark = Schemas::darkEditorSchema();
        QCOMPARE(w.form->sqlLexer()->defaultPaper(), colorOf(dark["Background"].background));
        QCOMPARE(w.form->sqlLexer()->color(QsciLexerSQL::Keyword),
                 colorOf(dark["Reserved word"].color));
        QCOMPARE(int(editor->GSQL()->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEBACK)),
                 dark["Current Line"].background);
        // The grids' row colours.
        QCOMPARE(w.form->colors().first, Schemas::darkGrid().first);
        QCOMPARE(w.form->colors().last, Schemas::darkGrid().second);
        QCOMPARE(w.form->colors().selected, Schemas::darkGrid().selected);
        // A new editor is dark too.
        TSQLForm *second = w.form->NewSQL();
        QCOMPARE(int(second->GSQL()->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEBACK)),
                 dark["Current Line"].background);
        // Back to light.
        choose(*w.form, Appearance::Light);
        QVERIFY(!darkWindow());
        QCOMPARE(w.form->sqlLexer()->defaultPaper(),
                 colorOf(Schemas::lightEditorSchema()["Background"].background));
        QCOMPARE(w.form->colors().first, Schemas::lightGrid().first);
    }

    // On the dark look the editor's tool bar icons stand out from the window as they do on
    // the light one, in editors open before the switch and made after it; back on the light
    // look they are the icons they were.
    void toolbarIconsReadableOnDark()
    {
        MainWindowWorld w({"create table t(id integer)"});
        TSQLForm *before = w.form->NewSQL();
        const QColor lightWindow = QApplication::palette().color(QPalette::Window);
        for (const char *name : {"SmartExec", "ExecEach", "Stop"})
            QVERIFY2(contrast(before->command(name)->icon(), lightWindow) >= 3.0, name);
        choose(*w.form, Appearance::Dark);
        QVERIFY(darkWindow());
        TSQLForm *after = w.form->NewSQL();
        const QColor darkWindow = QApplication::palette().color(QPalette::Window);
        for (TSQLForm *editor : {before, after}) {
            for (const char *name : {"SmartExec", "ExecEach", "Stop"})
                QVERIFY2(contrast(editor->command(name)->icon(), darkWindow) >= 3.0, name);
            // Every icon of the tool bar is lighter than the window.
            auto *bar = editor->findChild<QToolBar *>("EditorTools");
            QVERIFY(bar);
            int icons = 0;
            for (QAction *a : bar->actions()) {
                if (a->icon().isNull())
                    continue;
                ++icons;
                QVERIFY2(contrast(a->icon(), darkWindow) >= 2.0,
                         qPrintable(a->objectName() + " "
                                    + QString::number(contrast(a->icon(), darkWindow))));
            }
            QVERIFY(icons >= 10);
        }
        choose(*w.form, Appearance::Light);
        for (const char *name : {"SmartExec", "ExecEach", "Stop"}) {
            QAction *a = before->command(name);
            QCOMPARE(a->icon().cacheKey(), DarkIcons::original(a).cacheKey());
            QVERIFY2(contrast(a->icon(), lightWindow) >= 3.0, name);
        }
    }

    void lookChangesWithEveryWindowOpen()
    {
        MainWindowWorld w(
            {"create table t(id integer, name text)", "insert into t values (1, 'a')"});
        openResultTableAndHistory(w);
        if (QTest::currentTestFailed())
            return;
        w.form->cfgForm()->show();
        for (int look : {int(Appearance::Dark), int(Appearance::Light), int(Appearance::Dark)}) {
            choose(*w.form, look);
            QCOMPARE(darkWindow(), look == Appearance::Dark);
            useEveryWindow(*w.form);
        }
    }

    // No window keeps a style, palette or font of the look before: with every window of the
    // program open, each is used after each change of look.
    void everyWindowAfterEachLookChange()
    {
        MainWindowWorld w(
            {"create table t(id integer, name text)", "insert into t values (1, 'a')"});
        openResultTableAndHistory(w);
        if (QTest::currentTestFailed())
            return;
        const QList<QWidget *> windows = openEveryWindow(*w.form);
        // The options, the wizards, the object dialogs, the tool windows and the main window.
        QStringList names;
        for (QWidget *window : windows)
            names << QString::fromLatin1(window->metaObject()->className());
        QVERIFY2(windows.size() > 20, qPrintable(names.join(u' ')));
        for (int look : {int(Appearance::Dark), int(Appearance::Light), int(Appearance::Dark)}) {
            choose(*w.form, look);
            QCOMPARE(darkWindow(), look == Appearance::Dark);
            for (QWidget *window : windows) {
                useWindow(window);
                if (QTest::currentTestFailed())
                    return;
            }
        }
        for (QWidget *window : windows)
            window->hide();
    }

    void historyAfterAStartInDark()
    {
        TestEnv env;
        env.cfg->SetBool("ConExit", false);
        env.cfg->SetInt("StartupPage", 2);
        {
            TMainForm form(env.services, {});
            form.createWindows();
            form.show();
            form.historyForm()->AddToHistory("select 1", QDateTime::currentDateTime(), 1, {});
            form.historyForm()->AddToHistory("select x", QDateTime::currentDateTime(), 0, "no x");
            choose(form, Appearance::Dark);
            form.cfgForm()->findChild<QPushButton *>("Button8")->click();
            QVERIFY(form.close());
        }
        Appearance::apply(false);
        Cfg cfg(*env.store);
        env.services.cfg = &cfg;
        TMainForm form(env.services, {});
        form.createWindows();
        form.show();
        QTRY_VERIFY(form.firstShowDone());
        QVERIFY(darkWindow());
        form.action("HistoryShow")->trigger();
        useEveryWindow(form);
    }

    void savedDarkComesBackAtStart()
    {
        TestEnv env;
        env.cfg->SetBool("ConExit", false);
        env.cfg->SetInt("StartupPage", 2);
        {
            TMainForm form(env.services, {});
            form.createWindows();
            form.show();
            choose(form, Appearance::Dark);
            form.cfgForm()->findChild<QPushButton *>("Button8")->click();
        }
        Appearance::apply(false);
        Cfg cfg(*env.store);
        env.services.cfg = &cfg;
        TMainForm form(env.services, {});
        form.createWindows();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(darkWindow());
        QCOMPARE(form.sqlLexer()->defaultPaper(),
                 colorOf(Schemas::darkEditorSchema()["Background"].background));
    }

    void followsTheDesktop_data()
    {
        QTest::addColumn<QByteArray>("gtkTheme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("Adwaita:dark") << QByteArray("Adwaita:dark") << true;
        QTest::newRow("Adwaita-dark") << QByteArray("Adwaita-dark") << true;
        QTest::newRow("Adwaita") << QByteArray("Adwaita") << false;
    }
    void followsTheDesktop()
    {
        QFETCH(QByteArray, gtkTheme);
        QFETCH(bool, dark);
        qputenv("GTK_THEME", gtkTheme);
        QCOMPARE(Appearance::desktopPrefersDark(), dark);
        MainWindowWorld w({});
        QTRY_VERIFY(w.form->firstShowDone());
        QCOMPARE(w.form->cfgForm()->appearance(), int(Appearance::FollowDesktop));
        QCOMPARE(darkWindow(), dark);
        QCOMPARE(w.form->sqlLexer()->defaultPaper() == colorOf(0x1E1E1E), dark);
        qunsetenv("GTK_THEME");
    }
};

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
