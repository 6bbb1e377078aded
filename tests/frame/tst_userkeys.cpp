// The main window driven by real key presses where users reach it with keys: the file dialog
// of "Open sql script" accepted by Enter, and a table window's cell typed into and the window
// closed before Post.
#include "MainWindowWorld.h"
#include "connections/DbQuery.h"
#include "sql/SqlForm.h"
#include "support/WidgetInteraction.h"
#include "tables/TblForm.h"

#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

namespace {
constexpr int kTries = 200; // of 50 ms: the dialog has 10 s to show

// Presses Enter in the file name field of `dialog` until it closes, as a user does when the
// first Enter only takes the completer's proposal (at most `kTries` times).
void pressEnterUntilClosed(QPointer<QFileDialog> dialog, QLineEdit *field, int tries = 0)
{
    QTimer::singleShot(100, [=] {
        if (!dialog || !dialog->isVisible() || tries >= kTries)
            return;
        QTest::keyClick(field, Qt::Key_Return);
        pressEnterUntilClosed(dialog, field, tries + 1);
    });
}

// Waits for the application's modal file dialog and answers it as a user does: `name` typed
// into its file name field, then Enter. `title` gets the dialog's title. A dialog that never
// shows leaves `title` empty and the test fails instead of waiting for ever.
void answerFileDialog(const QString &name, QString *title, int tries = 0)
{
    QTimer::singleShot(50, [=] {
        QPointer<QFileDialog> dialog
            = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            if (tries < kTries)
                answerFileDialog(name, title, tries + 1);
            return;
        }
        *title = dialog->windowTitle();
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!field) {
            dialog->reject();
            return;
        }
        dialog->activateWindow();
        QApplication::setActiveWindow(dialog);
        field->setFocus();
        QTest::keyClicks(field, name);
        pressEnterUntilClosed(dialog, field);
    });
}

bool activate(QWidget *window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// Types `text` into the cell of `row`, `column` of a table window's grid with real keys: F2
// opens the cell's editor, Ctrl+A selects its text, the text replaces it, Enter ends the edit
// (the grid takes the value once the events of Enter are through).
void typeIntoCell(QTableView *grid, int row, int column, const QString &text)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit *cell = nullptr;
    for (QLineEdit *edit : grid->viewport()->findChildren<QLineEdit *>()) {
        if (edit->isVisible())
            cell = edit;
    }
    QVERIFY2(cell, "F2 opened no editor in the cell");
    QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(cell, text);
    QTest::keyClick(cell, Qt::Key_Return);
}
} // namespace

class TestUserKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The dialog is Qt's own on every desktop, so the test can type into it.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    // Ctrl+L, the name typed into the file dialog, Enter: the script opens in an editor and
    // the window goes on taking keys (the dialog's widgets are gone when the focus moves back).
    void openScriptAcceptedByEnter()
    {
        WidgetInteraction dialogs;
        MainWindowWorld w({}, [&](TestEnv &env) { env.services.interaction = &dialogs; });
        QTRY_VERIFY(w.form->firstShowDone());
        QVERIFY(activate(w.form.get()));
        const QString path = w.env.path("first.sql");
        const QString script = QStringLiteral("select 42 as answer;\n");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(script.toUtf8());
        }
        QString title;
        answerFileDialog(path, &title);
        QTest::keyClick(w.form.get(), Qt::Key_L, Qt::ControlModifier);
        QTRY_COMPARE(title, QStringLiteral("Open sql script"));
        QTRY_VERIFY(w.form->currentEditor());
        TSQLForm *editor = w.form->currentEditor();
        QTRY_COMPARE(editor->GSQL()->text(), script);
        QVERIFY(!editor->GSQL()->isModified());
        QVERIFY(editor->windowTitle().contains(QStringLiteral("first.sql")));
        // The focus is back in the main window, which still answers its keys: Ctrl+N opens a
        // second editor.
        QVERIFY(activate(w.form.get()));
        QTest::keyClick(w.form.get(), Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(w.form->currentEditor() && w.form->currentEditor() != editor);
        QVERIFY(w.form->currentEditor()->GSQL()->text().isEmpty());
    }

    // A cell typed into with real keys and not posted: closing the window asks, and the answer
    // decides what the database holds.
    void typedCellAsksWhenTheTableCloses_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("post") << int(Interaction::Answer::Yes) << true << "typed";
        QTest::newRow("discard") << int(Interaction::Answer::No) << true << "a";
        QTest::newRow("cancel") << int(Interaction::Answer::Cancel) << false << "a";
    }
    void typedCellAsksWhenTheTableCloses()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(QString, stored);
        MainWindowWorld w(
            {"create table t(id integer, name text)", "insert into t values (1, 'a'), (2, 'b')"});
        QTRY_VERIFY(w.form->firstShowDone());
        QPointer<TTblForm> table = w.form->CreateNewTableForm("t", "Shop");
        QVERIFY(table);
        QVERIFY(activate(w.form.get()));
        typeIntoCell(table->DGrid(), 0, 1, QStringLiteral("typed"));
        if (QTest::currentTestFailed())
            return;
        const QModelIndex edited = table->DGrid()->model()->index(0, 1);
        QTRY_COMPARE(edited.data().toString(), QStringLiteral("typed"));
        QVERIFY(edited.data(Qt::FontRole).value<QFont>().italic());
        const auto storedName = [&] {
            DbConnection db(w.shopConnectionString());
            db.open();
            DbQuery q(db, "select name from t where id = 1");
            q.open();
            return q.value(0).toString();
        };
        QCOMPARE(storedName(), QStringLiteral("a"));
        w.env.interaction.queue(QVariant::fromValue(Interaction::Answer(answer)));
        w.form->action("ClosePage")->trigger();
        QCOMPARE(w.env.interaction.texts("ask").size(), 1);
        QVERIFY(w.env.interaction.texts("ask").front().contains("not posted"));
        QTRY_COMPARE(table.isNull(), closed);
        QCOMPARE(storedName(), stored);
        if (!closed) {
            // The window stays with the typed value, still waiting for Post.
            QCOMPARE(table->DGrid()->model()->index(0, 1).data().toString(),
                     QStringLiteral("typed"));
            QVERIFY(table->ADOTable().isModified());
        }
    }
};

QTEST_MAIN(TestUserKeys)
#include "tst_userkeys.moc"
