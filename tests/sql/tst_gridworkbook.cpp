#include "TestEnv.h"
#include "connections/ProfileStore.h"
#include "export/AutoExcel.h"
#include "export/XlsxWorkbook.h"
#include "sql/BlobForm.h"
#include "sql/ExForm.h"
#include "sql/ResultModel.h"
#include "support/Errors.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QtTest/QTest>
#include <memory>

namespace {

// A text longer than a result grid shows of it.
const QString kLong = QString(ResultModel::DisplayLimit + 900, QLatin1Char('y'));

// A temporary world: a profile "local" on a SQLite file holding the table t, whose rows hold a
// NULL in every column, numbers, texts with a comma, quotes and a line break, binary values and
// a long text; the temporary folder is the world's own.
struct World
{
    World()
        : profiles(*env.store, *env.secrets, *env.cfg)
        , viewer(env.interaction, env.platform)
        , oldTemp(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", env.dir.path().toLocal8Bit());
        ConnectionProfile p;
        p.name = QStringLiteral("local");
        p.custom = true;
        p.connectionString = QStringLiteral("Provider=SQLite;Data Source=%1;")
                                 .arg(env.path(QStringLiteral("g.db")));
        profiles.saveProfile(p);
        DbConnection db(p.connectionString + QStringLiteral("Mode=Create;"));
        db.open();
        db.execute(QStringLiteral("create table t (id integer, price real, note text, data blob)"));
        db.execute(QStringLiteral("insert into t values (1, 2.5, 'a, \"quoted\"\nline', x'00FF41'),"
                                  " (2, null, null, null), (3, -0.125, '%1', x''),"
                                  " (4, 1e300, ' padded ', x'41')")
                       .arg(kLong));
    }
    ~World() { qputenv("TMPDIR", oldTemp); }

    std::unique_ptr<TExForm> opened(const QString &sql)
    {
        TExForm::Hooks h;
        h.blobViewer = &viewer;
        auto f = std::make_unique<TExForm>(
            profiles, *env.cfg, env.interaction, env.platform, std::move(h));
        f->setprovider(QStringLiteral("local"));
        f->setQueryText(sql);
        f->openQuery();
        return f;
    }

    // Opens the grid's rows in the spreadsheet program as its pop-up menu does, and answers the
    // file the desktop was asked to open.
    QString openInSpreadsheet(TExForm &form)
    {
        QAction *action = form.SelfGrid()->findChild<QAction *>(QStringLiteral("GridWorkbook"));
        if (!action || !form.SelfGrid()->actions().contains(action))
            return QStringLiteral("no command in the grid's menu");
        const qsizetype before = env.platform.openedUrls.size();
        action->trigger();
        if (env.platform.openedUrls.size() != before + 1)
            return QStringLiteral("nothing opened");
        return env.platform.openedUrls.last().toLocalFile();
    }

    TestEnv env;
    ProfileStore profiles;
    TBlobFrm viewer;
    QByteArray oldTemp;
};

// The text of a workbook cell as the workbook's reader gives it.
QString text(XlsxWorkbook &book, int row, int column)
{
    return CAutoExcel::textOf(book.cell(0, row, column));
}

} // namespace

class TestGridWorkbook : public QObject
{
    Q_OBJECT
private slots:
    // Row 1 the titles, below them every cell as the grid shows it: NULL as an empty cell,
    // numbers as numbers, texts and binary values as their texts, a long text whole.
    void rowsAsTheGridShowsThem()
    {
        World w;
        auto form = w.opened(QStringLiteral("select id, price, note, data from t order by id"));
        const ResultModel &model = *form->model();
        QCOMPARE(model.rowCount(), 4);
        const QString file = w.openInSpreadsheet(*form);
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        QCOMPARE(QFileInfo(file).suffix(), QStringLiteral("xlsx"));
        QCOMPARE(QFileInfo(file).canonicalPath(), QFileInfo(w.env.dir.path()).canonicalFilePath());
        QVERIFY(w.env.interaction.texts().isEmpty());

        XlsxWorkbook book;
        book.open(file);
        QCOMPARE(book.sheetNames().size(), 1);
        const QStringList titles{"id", "price", "note", "data"};
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(text(book, 1, c + 1), titles[c]);
        QVERIFY(!book.cell(0, 1, 5).isValid());
        for (int r = 0; r < model.rowCount(); ++r) {
            for (int c = 0; c < model.columnCount(); ++c) {
                const QModelIndex cell = model.index(r, c);
                const QString shown = cell.data().toString();
                const QString expected = shown.size() == ResultModel::DisplayLimit
                                             ? cell.data(Qt::EditRole).toString()
                                             : shown;
                QCOMPARE(text(book, r + 2, c + 1), expected);
            }
        }
        QVERIFY(!book.cell(0, 6, 1).isValid());
        // The cells worth checking by name.
        QCOMPARE(book.cell(0, 2, 1).typeId(), QMetaType::Double);
        QCOMPARE(book.cell(0, 2, 2).toDouble(), 2.5);
        QCOMPARE(book.cell(0, 4, 2).toDouble(), -0.125);
        QCOMPARE(book.cell(0, 5, 2).toDouble(), 1e300);
        QCOMPARE(text(book, 2, 3), QStringLiteral("a, \"quoted\"\nline"));
        QCOMPARE(text(book, 5, 3), QStringLiteral(" padded "));
        QCOMPARE(text(book, 4, 3), kLong);
        QVERIFY(!text(book, 2, 4).isEmpty());
        QCOMPARE(text(book, 2, 4), model.index(0, 3).data().toString());
        QCOMPARE(book.cell(0, 3, 1).toDouble(), 2.0);
        for (int c = 2; c <= 4; ++c)
            QVERIFY2(!book.cell(0, 3, c).isValid(), "a NULL is an empty cell");
    }

    // The columns the grid shows, where it shows them, and its rows in its sort order.
    void columnsAndOrderOfTheGrid()
    {
        World w;
        auto form = w.opened(QStringLiteral("select id, price, note from t where id <> 3"));
        QHeaderView *titles = form->SelfGrid()->horizontalHeader();
        titles->hideSection(1);
        titles->moveSection(2, 0);
        form->TitleClick(0);
        form->TitleClick(0); // descending by id
        QCOMPARE(form->model()->index(0, 0).data().toString(), QStringLiteral("4"));
        const QString file = w.openInSpreadsheet(*form);
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        XlsxWorkbook book;
        book.open(file);
        const QList<QStringList> expected{
            {"note", "id"}, {" padded ", "4"}, {"", "2"}, {"a, \"quoted\"\nline", "1"}};
        for (int r = 0; r < expected.size(); ++r) {
            QCOMPARE(text(book, r + 1, 1), expected[r][0]);
            QCOMPARE(text(book, r + 1, 2), expected[r][1]);
            QVERIFY(!book.cell(0, r + 1, 3).isValid());
        }
        QVERIFY(!book.cell(0, 5, 2).isValid());
    }

    // A grid without rows gives its titles; opening still goes to the desktop.
    void titlesOfAnEmptyGrid()
    {
        World w;
        auto form = w.opened(QStringLiteral("select id, note from t where id < 0"));
        QCOMPARE(form->model()->rowCount(), 0);
        const QString file = w.openInSpreadsheet(*form);
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        XlsxWorkbook book;
        book.open(file);
        QCOMPARE(text(book, 1, 1), QStringLiteral("id"));
        QCOMPARE(text(book, 1, 2), QStringLiteral("note"));
        QVERIFY(!book.cell(0, 2, 1).isValid());
    }

    // A desktop without a program for workbooks: the user is told where the rows are.
    void desktopWithoutSpreadsheetProgram()
    {
        World w;
        w.env.platform.failOpenUrl = true;
        auto form = w.opened(QStringLiteral("select id from t"));
        const QString file = w.openInSpreadsheet(*form);
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        const QStringList errors = w.env.interaction.texts();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QFileInfo(file).fileName()), qPrintable(errors.first()));
    }

    // A temporary folder that cannot be written: the user is told, nothing is opened.
    void temporaryFolderMissing()
    {
        World w;
        auto form = w.opened(QStringLiteral("select id from t"));
        const QString missing = w.env.path(QStringLiteral("gone"));
        qputenv("TMPDIR", missing.toLocal8Bit());
        QCOMPARE(w.openInSpreadsheet(*form), QStringLiteral("nothing opened"));
        const QStringList errors = w.env.interaction.texts();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(missing), qPrintable(errors.first()));
        QVERIFY(!QFileInfo::exists(missing));
    }

    // Columns the grid's model does not have, and no workbook, are refused before anything is
    // written.
    void refusedColumns_data()
    {
        QTest::addColumn<QList<int>>("columns");
        QTest::newRow("past the last") << QList<int>{0, 4};
        QTest::newRow("negative") << QList<int>{-1};
    }
    void refusedColumns()
    {
        QFETCH(QList<int>, columns);
        World w;
        auto form = w.opened(QStringLiteral("select id, price, note, data from t"));
        CAutoExcel excel;
        QVERIFY_THROWS_EXCEPTION(AppError, excel.generate_grid(*form->model()));
        excel.newWorkbook();
        QVERIFY_THROWS_EXCEPTION(AppError, excel.generate_grid(*form->model(), columns));
        const QString target = w.env.path(QStringLiteral("out.xlsx"));
        excel.Save_as(target);
        XlsxWorkbook book;
        book.open(target);
        QVERIFY(!book.cell(0, 1, 1).isValid());
    }
};

QTEST_MAIN(TestGridWorkbook)
#include "tst_gridworkbook.moc"
