/*
 * Checks ResultModel, the Qt item model that shows a ResultStore as a table, through its public
 * roles and methods alone. Most tests fill a store with sample() or kinds(), hand it to a model
 * with setStore and compare what index(), data() and headerData() answer. The sorting and
 * filtering tests read a whole column with shown(), so they see rows in the model's current order.
 * The last test fills the store from a real SQLite database through LoadResult instead. Each test
 * builds its own model, so no state passes from one to the next.
 */
#include "connections/Database.h"
#include "sql/ResultLoader.h"
#include "sql/ResultModel.h"

#include <QTemporaryDir>
#include <QtTest/QTest>

using Marker = ResultModel::Marker;

class TestResultModel : public QObject
{
    Q_OBJECT

    // id INTEGER, name VARCHAR(20), note TEXT, data BLOB, raw VARBINARY: three rows, the second
    // all NULL but its id.
    static ResultStore sample()
    {
        // Columns are declared before the first row, and each beginRow() opens the row that the
        // following puts fill by column number.
        ResultStore s;
        s.addColumn(QStringLiteral("id"), FieldKind::Integer);
        s.addColumn(QStringLiteral("name"), FieldKind::String, 20);
        s.addColumn(QStringLiteral("note"), FieldKind::Memo);
        s.addColumn(QStringLiteral("data"), FieldKind::Blob);
        s.addColumn(QStringLiteral("raw"), FieldKind::VarBytes, 8);
        s.beginRow();
        s.putInteger(0, 1);
        s.putText(1, QStringLiteral("alpha"));
        s.putText(2, QStringLiteral("a long note"));
        // The length is passed because the value starts with a zero byte, where a C string would
        // already end.
        s.putBytes(3, "\x00\x01\x02", 3);
        s.putBytes(4, "\xFF", 1);
        s.beginRow();
        s.putInteger(0, 2);
        for (int c = 1; c < 5; ++c)
            s.putNull(c);
        s.beginRow();
        s.putInteger(0, 3);
        // A null QString put as text must count as an empty text. Only putNull makes a cell NULL,
        // and cells() checks this on row 2.
        s.putText(1, QString());
        // Ten characters over the limit, so that the cut text and the whole text differ in size.
        s.putText(2, QString(ResultModel::DisplayLimit + 10, QLatin1Char('x')));
        s.putBytes(3, "", 0);
        s.putBytes(4, "ab", 2);
        return s;
    }

    // A store of the kinds sorting and alignment tell apart: an integer, a real, a text, an
    // exact number read as text, an integer column that also holds a text, and bytes.
    static ResultStore kinds()
    {
        ResultStore s;
        s.addColumn(QStringLiteral("i"), FieldKind::Integer);
        s.addColumn(QStringLiteral("r"), FieldKind::Float);
        s.addColumn(QStringLiteral("s"), FieldKind::String);
        s.addColumn(QStringLiteral("d"), FieldKind::BCD);
        s.addColumn(QStringLiteral("m"), FieldKind::Integer);
        s.addColumn(QStringLiteral("b"), FieldKind::Blob);
        // A default QVariant() stands for NULL. The integer 10 comes before 9 here, and the text
        // "n/a" sits in the integer column m, so a sort by text and a sort by number give
        // different results.
        const QList<QVariantList> rows = {
            {10, 2.5, "b", "10.50", 9, QByteArray("bb")},
            {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
            {9, -1.0, "B", "9.2", "n/a", QByteArray("a")},
            {100, 2.25, "a", "100", 10, QByteArray("b")},
        };
        for (const QVariantList &row : rows) {
            s.beginRow();
            for (int c = 0; c < row.size(); ++c)
                s.putVariant(c, row.at(c));
        }
        return s;
    }

    // Collects one column from top to bottom as the model now orders and filters it. It reads
    // EditRole, which holds the uncut text, and a NULL comes out as an empty string.
    static QStringList shown(const ResultModel &model, int column)
    {
        QStringList texts;
        for (int r = 0; r < model.rowCount(); ++r)
            texts << model.index(r, column).data(Qt::EditRole).toString();
        return texts;
    }

private slots:
    void shape()
    {
        // A model without a store must answer as an empty table.
        ResultModel model;
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
        model.setStore(sample());
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("data"));
        // Row headers count from 1: section 0 reads 1 and section 2 reads 3.
        QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);
        QCOMPARE(model.headerData(2, Qt::Vertical).toInt(), 3);
        // Cells of a table have no children, so a valid parent must give 0 rows; otherwise a view
        // could take the table for a tree.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
    }

    // Binary values as the database's clients write them; a long one shows its start and size.
    void binaryCells_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("display");
        // 32 bytes is the longest value shown whole. One byte more is cut to the first 32 and gets
        // its full size appended.
        const QByteArray exact(32, '\xAB');
        // The explicit length 1 is needed to append a zero byte, since QByteArray("\x00") alone
        // would be empty.
        const QByteArray longer = exact + QByteArray("\x00", 1);
        QTest::newRow("hex") << int(BinaryText::Style::Hex) << QByteArray("\x00\xFF\x10", 3)
                             << "0x00FF10";
        QTest::newRow("postgres") << int(BinaryText::Style::PostgresHex)
                                  << QByteArray("\x00\xFF\x10", 3) << "\\x00ff10";
        QTest::newRow("32 bytes whole")
            << int(BinaryText::Style::Hex) << exact
            << QStringLiteral("0x") + QString::fromLatin1(exact.toHex().toUpper());
        QTest::newRow("33 bytes shortened")
            << int(BinaryText::Style::PostgresHex) << longer
            << QStringLiteral("\\x") + QString::fromLatin1(exact.toHex())
                   + QStringLiteral("... (33 bytes)");
    }
    void binaryCells()
    {
        QFETCH(int, style);
        QFETCH(QByteArray, value);
        ResultStore store;
        store.addColumn(QStringLiteral("b"), FieldKind::Blob);
        // The style is a property of the store, and it must still hold in the rows that takeRows()
        // hands to the model.
        store.setBinaryStyle(BinaryText::Style(style));
        store.beginRow();
        store.putBytes(0, value.constData(), int(value.size()));
        ResultModel model;
        model.setStore(store.takeRows());
        QTEST(model.index(0, 0).data().toString(), "display");
        // Shortening touches the display text only: BytesRole gives all 33 bytes of the long
        // value.
        QCOMPARE(model.index(0, 0).data(ResultModel::BytesRole).toByteArray(), value);
    }

    void cells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<int>("marker");
        QTest::addColumn<QByteArray>("bytes");

        // BytesRole works for cells that are not binary too: the integer 1 gives the one byte "1"
        // of its text.
        QTest::newRow("integer") << 0 << 0 << "1" << false << int(Marker::None) << QByteArray("1");
        QTest::newRow("text") << 0 << 1 << "alpha" << false << int(Marker::None)
                              << QByteArray("alpha");
        QTest::newRow("memo keeps its text")
            << 0 << 2 << "a long note" << false << int(Marker::None) << QByteArray("a long note");
        QTest::newRow("blob") << 0 << 3 << "0x000102" << false << int(Marker::None)
                              << QByteArray("\x00\x01\x02", 3);
        QTest::newRow("var bytes")
            << 0 << 4 << "0xFF" << false << int(Marker::None) << QByteArray("\xFF");
        QTest::newRow("null text") << 1 << 1 << "" << true << int(Marker::Null) << QByteArray();
        QTest::newRow("null memo") << 1 << 2 << "" << true << int(Marker::Null) << QByteArray();
        QTest::newRow("null blob") << 1 << 3 << "" << true << int(Marker::Null) << QByteArray();
        // An empty text and a NULL look alike on display and in their bytes, so NullRole and
        // MarkerRole are what tell them apart.
        QTest::newRow("empty text is no null")
            << 2 << 1 << "" << false << int(Marker::None) << QByteArray();
        // An empty blob shows the bare prefix "0x", unlike a NULL, which shows nothing.
        QTest::newRow("empty blob is no null")
            << 2 << 3 << "0x" << false << int(Marker::None) << QByteArray();
    }
    void cells()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        ResultModel model;
        model.setStore(sample());
        const QModelIndex cell = model.index(row, column);
        QTEST(cell.data(Qt::DisplayRole).toString(), "display");
        QTEST(cell.data(ResultModel::NullRole).toBool(), "isNull");
        QTEST(cell.data(ResultModel::MarkerRole).toInt(), "marker");
        QTEST(cell.data(ResultModel::BytesRole).toByteArray(), "bytes");
    }

    void longTextIsCutForDisplayOnly()
    {
        ResultModel model;
        model.setStore(sample());
        // Row 2 of the note column holds DisplayLimit + 10 characters.
        const QModelIndex cell = model.index(2, 2);
        // The shown text is exactly DisplayLimit long, so nothing is added after the cut.
        QCOMPARE(cell.data(Qt::DisplayRole).toString().size(), ResultModel::DisplayLimit);
        QCOMPARE(cell.data(Qt::EditRole).toString().size(), ResultModel::DisplayLimit + 10);
    }

    void blobFields_data()
    {
        // The two answers differ for a memo: it is a blob field, yet its cells show text and no
        // blob marker.
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("blobField");
        QTest::addColumn<bool>("marker");
        QTest::newRow("integer") << 0 << false << false;
        QTest::newRow("varchar") << 1 << false << false;
        QTest::newRow("memo") << 2 << true << false;
        QTest::newRow("blob") << 3 << true << true;
        QTest::newRow("varbytes") << 4 << true << true;
        // Columns run from 0 to 4, so 5 is the first number past the end, and both questions must
        // answer false for it.
        QTest::newRow("out of range") << 5 << false << false;
    }
    void blobFields()
    {
        QFETCH(int, column);
        ResultModel model;
        model.setStore(sample());
        QTEST(model.isBlobField(column), "blobField");
        QTEST(model.showsBlobMarker(column), "marker");
    }

    void resetOnNewStore()
    {
        ResultModel model;
        model.setStore(sample());
        int resets = 0;
        // Connected after the first setStore, so the counter sees the second one alone.
        connect(&model, &QAbstractItemModel::modelReset, this, [&] { ++resets; });
        // A store without columns or rows must clear the model with a single reset and leave no
        // valid index behind.
        model.setStore(ResultStore());
        QCOMPARE(resets, 1);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.index(0, 0).isValid());
    }

    void sorting_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("order");
        // Compared as texts, the order would be 10, 100, 9. NULL sorts before every value when
        // ascending.
        QTest::newRow("integers as numbers") << 0 << true << QStringList{"", "9", "10", "100"};
        QTest::newRow("integers descending, NULL last")
            << 0 << false << QStringList{"100", "10", "9", ""};
        QTest::newRow("reals") << 1 << true << QStringList{"", "-1", "2.25", "2.5"};
        // "B" (0x42) comes before "a" (0x61), so no case folding or locale order is applied.
        QTest::newRow("texts by code point") << 2 << true << QStringList{"", "B", "a", "b"};
        // The values arrive as texts but compare by amount: 9.2 < 10.50 < 100. The trailing zero
        // of 10.50 is kept.
        QTest::newRow("exact numbers read as text")
            << 3 << true << QStringList{"", "9.2", "10.50", "100"};
        // Column m holds 9, NULL, "n/a" and 10. Its numbers compare as numbers among themselves
        // and come before the text.
        QTest::newRow("numbers before texts") << 4 << true << QStringList{"", "9", "10", "n/a"};
        QTest::newRow("numbers before texts, descending")
            << 4 << false << QStringList{"n/a", "10", "9", ""};
        // A value that is the start of another comes first: "b" before "bb".
        QTest::newRow("bytes") << 5 << true << QStringList{"", "a", "b", "bb"};
    }
    void sorting()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        ResultModel model;
        model.setStore(kinds());
        model.sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        QCOMPARE(model.sortColumn(), column);
        QTEST(shown(model, column), "order");
        // The row header gives the position on screen, not the row in the store. Sorted ascending
        // by column 0, the top row is store row 1, and its header still reads 1.
        QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);
    }

    void sortKeepsRowsTogether()
    {
        ResultModel model;
        model.setStore(kinds());
        model.sort(0, Qt::DescendingOrder);
        // Column i descending is 100, 10, 9, NULL; column s of those same rows is "a", "b", "B",
        // NULL.
        QCOMPARE(shown(model, 2), QStringList({"a", "b", "B", ""}));
        // storeRow maps a shown row to its row in the store: 100 was put last, as row 3.
        QCOMPARE(model.storeRow(0), 3);
        // A persistent index (a view's current cell) stays on its row.
        const QPersistentModelIndex current = model.index(2, 2);
        QCOMPARE(current.data(Qt::EditRole).toString(), QStringLiteral("B"));
        model.sort(2, Qt::AscendingOrder);
        // Ascending by s gives NULL, "B", "a", "b", so the index has moved from row 2 to row 1
        // along with its value.
        QCOMPARE(current.row(), 1);
        QCOMPARE(current.data(Qt::EditRole).toString(), QStringLiteral("B"));
        // A new store keeps the order by the same column; -1 gives the order read back.
        model.setStore(kinds());
        QCOMPARE(shown(model, 2), QStringList({"", "B", "a", "b"}));
        model.sort(-1);
        QCOMPARE(model.sortColumn(), -1);
        QCOMPARE(shown(model, 0), QStringList({"10", "", "9", "100"}));
    }

    // The filter row of a result grid, over the rows held: kinds() holds i = 10, NULL, 9, 100;
    // s = "b", NULL, "B", "a"; d = "10.50", NULL, "9.2", "100".
    void filtering_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids"); // column i of the rows shown, in the order read
        QTest::newRow("value") << 0 << "9" << QStringList{"9"};
        // As text, "10" and "100" are both less than "9", so neither row would pass.
        QTest::newRow("numbers compare as numbers") << 0 << ">9" << QStringList{"10", "100"};
        QTest::newRow("at most") << 0 << "<= 10" << QStringList{"10", "9"};
        // The NULL row fails this comparison as it would in SQL, so it is left out although it
        // does not hold 10.
        QTest::newRow("not equal") << 0 << "<>10" << QStringList{"9", "100"};
        QTest::newRow("bang equal") << 0 << "!=10" << QStringList{"9", "100"};
        // 10.50 and 10.5 are the same number, so the row passes although the texts differ.
        QTest::newRow("exact numbers") << 3 << ">=10.5" << QStringList{"10", "100"};
        // The row where s is NULL has a NULL in column i too, hence the empty string as its id.
        QTest::newRow("null") << 2 << "null" << QStringList{""};
        QTest::newRow("not null") << 2 << "NOT NULL" << QStringList{"10", "9", "100"};
        // % stands for any run of characters. "b" and "B" both match here, while the comparison
        // ">a" below does tell case apart.
        QTest::newRow("like ignores case") << 2 << "b%" << QStringList{"10", "9"};
        QTest::newRow("like within") << 3 << "%0%" << QStringList{"10", "100"};
        // The point is literal and _ stands for exactly one character, so "9.2" matches.
        QTest::newRow("one character") << 3 << "%9._" << QStringList{"9"};
        // Only "b" is greater than "a" by code point: "B" is smaller and "a" is equal.
        QTest::newRow("texts as texts") << 2 << ">a" << QStringList{"10"};
        // Read as a regular expression, ".*" would match every text. Taken literally, it occurs in
        // none of them.
        QTest::newRow("regular expression is text") << 2 << "%.*%" << QStringList{};
        QTest::newRow("nothing") << 0 << "12345" << QStringList{};
        QTest::newRow("blank text, no filter") << 0 << "  " << QStringList{"10", "", "9", "100"};
    }
    void filtering()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        ResultModel model;
        model.setStore(kinds());
        model.setFilter(column, text);
        QTEST(shown(model, 0), "ids");
        // rowCount must count the rows that pass, not those in the store.
        QCOMPARE(model.rowCount(), int(shown(model, 0).size()));
        // Dropping the filter shows every row again.
        model.setFilter(column, QString());
        QCOMPARE(shown(model, 0), QStringList({"10", "", "9", "100"}));
    }

    // Filters of two columns apply together; a sort orders the rows that pass; rows appended
    // later are filtered too.
    void filterWithSortAndNewRows()
    {
        ResultModel model;
        model.setStore(kinds());
        model.setFilter(0, QStringLiteral(">5"));
        model.setFilter(2, QStringLiteral("%b%"));
        // ">5" passes 10, 9 and 100, and "%b%" passes the rows with "b" and "B", which leaves 10
        // and 9.
        QCOMPARE(shown(model, 0), QStringList({"10", "9"}));
        model.sort(0, Qt::AscendingOrder);
        QCOMPARE(shown(model, 0), QStringList({"9", "10"}));
        // The store row is found through both the filter and the sort: 9 was put as row 2.
        QCOMPARE(model.storeRow(0), 2);
        // The appended rows become store rows 4 to 7. They must pass the filters and take their
        // sorted place among the older rows.
        model.appendRows(kinds());
        QCOMPARE(shown(model, 0), QStringList({"9", "9", "10", "10"}));
        model.sort(-1);
        // Dropping the sort leaves the filters on, so store rows 0, 2, 4 and 6 appear in the order
        // read.
        QCOMPARE(shown(model, 0), QStringList({"10", "9", "10", "9"}));
        QVERIFY(model.isFiltered());
        QCOMPARE(model.filterText(2), QStringLiteral("%b%"));
    }

    void alignment_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("right");
        QTest::newRow("integer") << 0 << 0 << true;
        QTest::newRow("real") << 0 << 1 << true;
        QTest::newRow("text") << 0 << 2 << false;
        QTest::newRow("exact number read as text") << 0 << 3 << true;
        // Alignment goes by the value in the cell, not by the column: in column m the 9 of row 0
        // is set right and the "n/a" of row 2 is not.
        QTest::newRow("number in a column with texts") << 0 << 4 << true;
        QTest::newRow("text in a numeric column") << 2 << 4 << false;
        QTest::newRow("bytes") << 0 << 5 << false;
    }
    void alignment()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        ResultModel model;
        model.setStore(kinds());
        const auto alignment
            = model.index(row, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        QTEST(bool(alignment & Qt::AlignRight), "right");
        QVERIFY(alignment & Qt::AlignVCenter);
    }

    // The store as the SQLite reader fills it: declared types decide the markers, and a value
    // answered as bytes in an undeclared column shows as a BLOB too.
    void fromSqlite()
    {
        // Declared before the connection, so it is destroyed after it and the folder is removed
        // once the database object is gone.
        QTemporaryDir dir;
        DbConnection db(
            QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Create").arg(dir.filePath("m.db")));
        db.open();
        db.execute(QStringLiteral("create table t (id integer, note text, data blob)"));
        db.execute(QStringLiteral("insert into t values (1, 'one', x'0102'), (2, null, null)"));
        ResultModel model;
        // The column lit is an expression and has no declared type, so its kind can only come from
        // the bytes it answers.
        model.setStore(LoadResult(
            db, QStringLiteral("select id, note, data, x'CAFE' as lit from t order by id")));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("one"));
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("0x0102"));
        QCOMPARE(model.index(0, 2).data(ResultModel::BytesRole).toByteArray(),
                 QByteArray("\x01\x02"));
        // Row 1 holds NULL both in the text and in the blob column, and both must show the NULL
        // marker.
        QCOMPARE(model.index(1, 1).data(ResultModel::MarkerRole).toInt(), int(Marker::Null));
        QCOMPARE(model.index(1, 2).data(ResultModel::MarkerRole).toInt(), int(Marker::Null));
        QCOMPARE(model.index(1, 3).data(ResultModel::BytesRole).toByteArray(),
                 QByteArray("\xCA\xFE"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestResultModel)
#include "tst_resultmodel.moc"
