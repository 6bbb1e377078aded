/*
 * Writes small in-memory row stores through the export code and compares the resulting bytes, file
 * lists or reread documents with exact expectations. Most cases go through exported(), which
 * exports into a temporary folder and hands back the bytes. The cases about BLOB sets, workbooks,
 * stopping and earlier files call exportRows() themselves, because they need the folder or the
 * control object. Functions ending in _data fill the Qt Test table whose rows the function of the
 * same name then fetches one at a time. One case also runs its script against a live database and
 * skips itself when no connection is configured.
 */
#include "../connections/tst_dataaccess_backends.h"
#include "export/ExportFormats.h"
#include "export/XlsxWorkbook.h"
#include "sql/ResultLoader.h"
#include "sql/ResultStore.h"
#include "tables/TypeMapping.h"
#include <QDir>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using Export::Format;
using Export::Options;

namespace {

// Two columns A and B with the rows (1, x) and (2, y).
ResultStore twoRows()
{
    // A store is filled in a fixed order: the columns first, then beginRow() ahead of that row's
    // values, which are put by zero-based column index.
    ResultStore s;
    s.addColumn("A", FieldKind::Integer);
    s.addColumn("B", FieldKind::String);
    s.beginRow();
    s.putInteger(0, 1);
    s.putText(1, QString("x"));
    s.beginRow();
    s.putInteger(0, 2);
    s.putText(1, QString("y"));
    return s;
}

// Every awkward value: NULLs, quotes, separators, line breaks, non-ASCII text, exact decimals,
// reals, dates and bytes.
ResultStore awkward()
{
    // Several tests count on this exact shape: six rows with values followed by one row of NULLs,
    // the bytes in column 5 and the long decimal in row 2. Changing it means changing their
    // numbers too.
    ResultStore s;
    s.addColumn("ID", FieldKind::Integer);
    s.addColumn("NAME", FieldKind::String);
    s.addColumn("PRICE", FieldKind::BCD);
    s.addColumn("RATE", FieldKind::Float);
    s.addColumn("DAY", FieldKind::Date);
    s.addColumn("DATA", FieldKind::Blob);
    const QStringList names
        = {"plain", "it's \"quoted\"", "a,b;c", "two\r\nlines", "Ünïcødé €", "<b>&amp;</b>"};
    for (int i = 0; i < names.size(); ++i) {
        s.beginRow();
        s.putInteger(0, i + 1);
        s.putText(1, names[i]);
        // The value for i == 2 has 23 significant digits, more than a double can hold, so a path
        // through floating point would show up as changed digits. The other rows get short values
        // such as 0.50 and 1.50.
        s.putDecimal(2, i == 2 ? QString("12345678901234567890.125") : QString("%1.50").arg(i));
        s.putReal(3, i + 0.1);
        // The offset of 10 gives the days 10 to 15, so the text is a valid ISO date without
        // padding.
        s.putText(4, QString("2024-01-%1").arg(i + 10));
        // The length is passed because the data starts with a NUL, which would end a C string at
        // once. The four bytes are 00 01 27 FF, the source of the hex and base64 texts expected
        // further down.
        s.putBytes(5, "\0\x01'\xff", 4);
    }
    s.beginRow();
    for (int c = 0; c < 6; ++c)
        s.putNull(c);
    return s;
}

// A file that cannot be opened gives the same empty result as an empty file, so a test that
// expects empty content must check separately that the file exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A failed QVERIFY by default returns only from the function it stands in: the test is marked as
// failed, but the caller carries on. The file is closed when f goes out of scope, so its content
// is on disk before the next step.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The options are taken by value, so setting the target here does not touch the caller's copy,
// which several tests reuse for further exports. The file is read before dir is destroyed and
// takes the folder with it. This suits formats that write one file under the target's own name,
// not Format::Blob.
QByteArray exported(const ResultStore &store, Options o)
{
    QTemporaryDir dir;
    o.target = dir.filePath("out");
    Export::exportRows(store, o);
    return readFile(o.target);
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as test cases. The class
// has no data members, so the cases share no state and do not depend on their order.
class TestExportFormats : public QObject
{
    Q_OBJECT
private slots:
    void textAndCsvLines_data()
    {
        // The format travels through the table as an int and is cast back to Format in the test.
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("end");
        QTest::addColumn<QByteArray>("expected");
        const int text = int(Format::Text), csv = int(Format::Csv);
        QTest::newRow("csv, initial options")
            << csv << false << "," << true << QByteArray("A,B;\r\n1,x;\r\n2,y;\r\n");
        QTest::newRow("csv, no end symbol, hidden names")
            << csv << true << "," << false << QByteArray("1,x\r\n2,y\r\n");
        QTest::newRow("csv, separator |")
            << csv << false << "|" << true << QByteArray("A|B;\r\n1|x;\r\n2|y;\r\n");
        // The text rows also pass a separator and an end symbol, yet expect tabs and plain line
        // ends: both options matter to CSV alone.
        QTest::newRow("text") << text << false << "," << true
                              << QByteArray("A\tB\r\n1\tx\r\n2\ty\r\n");
        QTest::newRow("text, hidden names")
            << text << true << "," << true << QByteArray("1\tx\r\n2\ty\r\n");
    }
    void textAndCsvLines()
    {
        QFETCH(int, format);
        QFETCH(bool, hide);
        QFETCH(QString, separator);
        QFETCH(bool, end);
        QFETCH(QByteArray, expected);
        Options o;
        o.format = Format(format);
        o.hideFieldNames = hide;
        o.separator = separator;
        o.endSymbol = end;
        QCOMPARE(exported(twoRows(), o), expected);
    }

    // A NULL must still take up its place in the line. With (NULL, b) the text line is a tab
    // followed by b; without the empty field, b would slide under column A.
    void emptyValuesKeepTheirColumn()
    {
        ResultStore s;
        s.addColumn("A", FieldKind::String);
        s.addColumn("B", FieldKind::String);
        s.beginRow();
        s.putNull(0);
        s.putText(1, QString("b"));
        Options o;
        // The options are left at their initial values here, which select the text format with
        // field names shown.
        QCOMPARE(exported(s, o), QByteArray("A\tB\r\n\tb\r\n"));
        // A fresh store drops the old rows and columns together. With no rows left, the output is
        // just the line of field names.
        s = ResultStore();
        s.addColumn("A", FieldKind::String);
        QCOMPARE(exported(s, o), QByteArray("A\r\n"));
        o.format = Format::Csv;
        QCOMPARE(exported(s, o), QByteArray("A;\r\n"));
    }

    // A field is quoted only if it holds the separator in use, a quote, a line feed or a carriage
    // return, and quotes inside it are doubled. So a,b is quoted under a comma but left alone
    // under a semicolon.
    void csvFields_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "abc"
                               << ","
                               << "abc";
        QTest::newRow("separator") << "a,b"
                                   << ","
                                   << "\"a,b\"";
        QTest::newRow("other separator") << "a,b"
                                         << ";"
                                         << "a,b";
        QTest::newRow("quote") << "say \"hi\""
                               << ","
                               << "\"say \"\"hi\"\"\"";
        QTest::newRow("line feed") << "a\nb"
                                   << ","
                                   << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb"
                                         << ","
                                         << "\"a\rb\"";
        // The separator is a string, not a single character, so the check has to work for longer
        // ones as well.
        QTest::newRow("long separator") << "a::b"
                                        << "::"
                                        << "\"a::b\"";
        // An empty value stays empty and does not become a pair of quotes.
        QTest::newRow("empty") << ""
                               << ","
                               << "";
    }
    void csvFields()
    {
        QFETCH(QString, value);
        QFETCH(QString, separator);
        QFETCH(QString, field);
        QCOMPARE(Export::csvField(value, separator), field);
    }

    void csvReadsBackWithAStrictReader()
    {
        Options o;
        o.format = Format::Csv;
        // With the end symbol on, a semicolon would stand before the line break and the reader
        // below would take it as part of the last field.
        o.endSymbol = false;
        const ResultStore s = awkward();
        const QByteArray csv = exported(s, o);
        // A reader of quoted fields: the values come back exactly.
        QList<QStringList> rows;
        QStringList row;
        QString field;
        const QString text = QString::fromUtf8(csv);
        // The state of the reader: while it is true, separators and line breaks are content. That
        // is how the value with a line break inside stays one field instead of splitting its row.
        bool quoted = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            if (quoted) {
                // The doubled quote has to be tested before the single one, or the first quote of
                // a pair would end the field. The extra ++i steps over the second quote of the
                // pair.
                if (ch == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                    field += u'"', ++i;
                else if (ch == u'"')
                    quoted = false;
                else
                    field += ch;
            } else if (ch == u'"')
                quoted = true;
            else if (ch == u',')
                row << field, field.clear();
            else if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                // A field is complete only when a separator or line end follows it, so the last
                // field of a row is added here, before the row itself is stored.
                row << field, field.clear();
                rows << row, row.clear();
                ++i;
            } else
                field += ch;
        }
        // The extra row is the line of field names. Since rows are stored only at a line end, the
        // count also shows that the last line is terminated.
        QCOMPARE(rows.size(), s.rowCount() + 1);
        for (int r = 0; r < s.rowCount(); ++r) {
            for (int c = 0; c < s.columnCount(); ++c) {
                // Binary values as hex text.
                const QString want
                    = c == 5 && !s.isNull(r, c) ? QString("0x000127FF") : s.text(r, c);
                // The r + 1 skips the line of field names.
                QCOMPARE(rows[r + 1][c], want);
            }
        }
        // Row 3 of the file is store row 2, the one with the long decimal. Comparing with a
        // literal catches a loss of digits that would hit both the store's text and the file.
        QCOMPARE(rows[3][2], QString("12345678901234567890.125"));
    }

    // Binary values are written as text (hex in the database's form, or base64), never as raw
    // bytes: a NUL or a byte that is no UTF-8 never reaches the file.
    void binaryValuesAsText_data()
    {
        QTest::addColumn<int>("format");
        // Passed as an int, like the format, and cast back in the test.
        QTest::addColumn<int>("binary"); // SqlLiteralStyle::Binary
        QTest::addColumn<bool>("base64");
        QTest::addColumn<QByteArray>("expected");
        const int hexString = int(Export::SqlLiteralStyle::Binary::HexString);
        const int postgres = int(Export::SqlLiteralStyle::Binary::PostgreSql);
        // Three table rows are made for each of the four formats. The bytes 00 01 27 FF become
        // 0x000127FF, \x000127ff or AAEn/w==.
        for (const auto &[name, format] : {std::pair("text", Format::Text),
                                           std::pair("csv", Format::Csv),
                                           std::pair("html", Format::Html),
                                           std::pair("xml", Format::Xml)}) {
            QTest::addRow("%s hex", name)
                << int(format) << hexString << false << QByteArray("0x000127FF");
            QTest::addRow("%s postgres hex", name)
                << int(format) << postgres << false << QByteArray("\\x000127ff");
            // The PostgreSQL style is set here as well, yet base64 is expected: binaryBase64 takes
            // precedence over the literal style.
            QTest::addRow("%s base64", name)
                << int(format) << postgres << true << QByteArray("AAEn/w==");
        }
    }
    void binaryValuesAsText()
    {
        QFETCH(int, format);
        QFETCH(int, binary);
        QFETCH(bool, base64);
        QFETCH(QByteArray, expected);
        Options o;
        o.format = Format(format);
        o.literals.binary = Export::SqlLiteralStyle::Binary(binary);
        o.binaryBase64 = base64;
        const QByteArray out = exported(awkward(), o);
        // Six of the seven rows hold bytes. The last one is NULL and must not produce the text.
        QCOMPARE(out.count(expected), 6);
        QVERIFY(!out.contains('\0'));
        // The byte FF occurs nowhere in valid UTF-8, so finding it would mean that the value was
        // copied raw.
        QVERIFY(!out.contains('\xff'));
    }

    void htmlPage()
    {
        ResultStore s;
        s.addColumn("ID", FieldKind::Integer);
        s.addColumn("NAME", FieldKind::String);
        s.addColumn("OK", FieldKind::Boolean);
        s.addColumn("SUM", FieldKind::BCD);
        s.beginRow();
        s.putInteger(0, 7);
        s.putText(1, QString("<a & \"b\">"));
        // Booleans are put as integers; the page shows 1 as yes and 0 as no.
        s.putInteger(2, 1);
        s.putDecimal(3, QString("1.50"));
        s.beginRow();
        s.putInteger(0, 8);
        // A text of blanks only is expected to give the same cell as the NULL further down: two
        // spaces between the tags, where other cells have one space and then the value.
        s.putText(1, QString("   "));
        s.putInteger(2, 0);
        s.putNull(3);
        Options o;
        o.format = Format::Html;
        const QByteArray page = exported(s, o);
        // Lines on the page are broken by a lone carriage return, so a line feed anywhere is
        // wrong.
        QVERIFY(!page.contains('\n'));
        QVERIFY(page.startsWith("<!DOCTYPE HTML PUBLIC \" -//W3C//DTD HTML 4.0 Transitional//EN\"> "
                                "\r<HTML> \r<HEAD> <META http-equiv=Content-Type "
                                "content=\"text/html;charset=utf-8\"> \r<STYLE> \rBODY {\r "
                                "BACKGROUND: white;\r"));
        QVERIFY(page.contains(" VERTICAL-ALIGN: top\r}\rTABLE {\r"));
        QVERIFY(page.contains("TH.gridc {\r TEXT-ALIGN: center;\r}\r</STYLE> \r"));
        QVERIFY(page.contains(
            "<TITLE> Печать таблицы</TITLE> \r</HEAD> \r<BODY> \r<TABLE WIDTH=\" 100%\"  "
            "CELLSPACING=0 CELLPADDING=1> \r<TR> \r"));
        // Name lengths 2, 4, 2, 3 of 11: 18%, 36%, 18%, 27%.
        QVERIFY(page.contains("<TH class=grid WIDTH=\" 18%\" > ID</TH> \r"
                              "<TH class=grid WIDTH=\" 36%\" > NAME</TH> \r"
                              "<TH class=grid WIDTH=\" 18%\" > OK</TH> \r"
                              "<TH class=grid WIDTH=\" 27%\" > SUM</TH> \r</TR> \r"));
        // The cell class follows the column kind: booleans are centred with gridc, decimals use
        // gridr, while integers and text use grid. NOWRAP goes with the two number columns and not
        // with text.
        QVERIFY(page.contains("<TR> \r<TD class=grid NOWRAP> 7</TD> \r"
                              "<TD class=grid> &lt;a &amp; &quot;b&quot;&gt;</TD> \r"
                              "<TD class=gridc> yes</TD> \r<TD class=gridr NOWRAP> 1.50</TD> \r"
                              "</TR> \r"));
        QVERIFY(page.contains("<TD class=grid>  </TD> \r<TD class=gridc> no</TD> \r"
                              "<TD class=gridr NOWRAP>  </TD> \r</TR> \r"));
        // The page ends with a space, without a final line break.
        QVERIFY(page.endsWith("</TR> \r</TABLE> \r</BODY> </HTML> "));
    }

    // Each row becomes an element R1, R2 and so on, with its columns as attributes. The first half
    // reads such a document back with Qt's parser, the second compares the exact bytes for names
    // and characters that XML does not allow.
    void xmlDocument()
    {
        ResultStore s = awkward();
        s.addColumn("NAME", FieldKind::String); // a second NAME, and names no XML name allows
        ResultStore odd;
        // The three characters ( * ) each turn into an underscore, giving count___, and 1st gets
        // one in front because an XML name cannot start with a digit. The second A becomes A_2,
        // since an element may not repeat an attribute, while a stays as it is because XML names
        // are case-sensitive.
        odd.addColumn("count(*)", FieldKind::Integer);
        odd.addColumn("1st", FieldKind::String);
        odd.addColumn("A", FieldKind::String);
        odd.addColumn("a", FieldKind::String);
        odd.addColumn("A", FieldKind::String);
        odd.beginRow();
        odd.putInteger(0, 3);
        // The literal is in two pieces because c is a hex digit: written as one, the escape \x01
        // would swallow it.
        odd.putText(1,
                    QString("ctl\x01"
                            "char"));
        odd.putText(2, QString("x"));
        odd.putText(3, QString("y"));
        odd.putText(4, QString("z"));

        Options o;
        o.format = Format::Xml;
        const QByteArray xml = exported(awkward(), o);
        QVERIFY(xml.startsWith("<xml><R1 "));
        QXmlStreamReader r(xml);
        int rows = 0;
        const ResultStore expected = awkward();
        while (!r.atEnd()) {
            r.readNext();
            // The root element is skipped; the other elements are the rows, numbered from 1
            // without gaps.
            if (r.isStartElement() && r.name() != QLatin1String("xml")) {
                QCOMPARE(r.name().toString(), QString("R%1").arg(++rows));
                const auto attrs = r.attributes();
                // NULL columns keep their attribute, so the number is the same in the last row,
                // and position c can be compared with column c.
                QCOMPARE(attrs.size(), expected.columnCount());
                for (int c = 0; c < expected.columnCount(); ++c) {
                    QCOMPARE(attrs[c].name().toString(), expected.column(c).name);
                    if (expected.column(c).kind != FieldKind::Blob)
                        QCOMPARE(attrs[c].value().toString(), expected.text(rows - 1, c));
                    else if (!expected.isNull(rows - 1, c))
                        QCOMPARE(attrs[c].value().toString(), QString("0x000127FF"));
                }
            }
        }
        // atEnd() is also true after a parse error, so the loop alone would accept a broken
        // document.
        QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
        // Guards against a document without row elements, for which the checks in the loop would
        // never run.
        QCOMPARE(rows, expected.rowCount());

        const QByteArray oddXml = exported(odd, o);
        // The bytes EF BF BD are U+FFFD, the replacement character, which stands in for the
        // control character that XML 1.0 forbids. The literal is again split before the c.
        QCOMPARE(oddXml,
                 QByteArray("<xml><R1 count___=\"3\" _1st=\"ctl\xef\xbf\xbd"
                            "char\" "
                            "A=\"x\" a=\"y\" A_2=\"z\"/></xml>"));
        // Without rows the root element is closed at once instead of being opened and closed.
        ResultStore none;
        none.addColumn("A", FieldKind::String);
        QCOMPARE(exported(none, o), QByteArray("<xml/>"));
    }

    // The name comes back without its quotes, and keywords are matched in any case while the name
    // keeps its own.
    void tablesOfQueries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("table");
        QTest::newRow("where") << "select * from emp where x=1"
                               << "emp";
        QTest::newRow("semicolon") << "SELECT a FROM Emp;"
                                   << "Emp";
        // Schema and table are joined by the character U+001F instead of a dot, so a dot inside a
        // quoted name cannot be mistaken for the joint. The literal is split because e would count
        // as a digit of the escape.
        QTest::newRow("schema") << "select * From hr.emp e"
                                << "hr\x1f"
                                   "emp";
        // The outer quotes go and the doubled ones inside become single, so the result is the bare
        // name.
        QTest::newRow("quoted") << "select * from \"My \"\"T\"\"\" t"
                                << "My \"T\"";
        // A from inside a literal or a comment is passed over; the next one outside them counts.
        QTest::newRow("from in literal") << "select 'from x' from real_t"
                                         << "real_t";
        QTest::newRow("from in comment") << "select /* from c */ 1 from t2"
                                         << "t2";
        QTest::newRow("line break") << "select *\nfrom\n  t3\nwhere 1=1"
                                    << "t3";
        // A query without a table gives an empty string, not an error.
        QTest::newRow("none") << "select 1"
                              << "";
    }
    void tablesOfQueries()
    {
        QFETCH(QString, query);
        QFETCH(QString, table);
        QCOMPARE(Export::tableOfQuery(query), table);
    }

    // The script opens with the query in a comment, followed by one INSERT per row. Numbers are
    // written bare and texts in single quotes.
    void insertScriptText()
    {
        Options o;
        o.format = Format::InsertScript;
        o.query = "select * from emp where x=1";
        const QByteArray script = exported(twoRows(), o);
        QCOMPARE(script,
                 QByteArray("/*select * from emp where x=1*/\r\n"
                            "INSERT INTO emp VALUES (1,'x');\r\n"
                            "INSERT INTO emp VALUES (2,'y');\r\n"));
        ResultStore none;
        // Without rows, only the comment line remains.
        none.addColumn("A", FieldKind::Integer);
        QCOMPARE(exported(none, o), QByteArray("/*select * from emp where x=1*/\r\n"));
        // No table can be read from this query and none is given, so there is nothing to insert
        // into and the export throws. Setting o.table next makes the same export work.
        o.query = "select 1";
        QVERIFY_THROWS_EXCEPTION(AppError, exported(twoRows(), o));
        o.table = "hr.emp";
        QVERIFY(exported(twoRows(), o).contains("INSERT INTO hr.emp VALUES (1,'x');"));
        // A query holding comment marks cannot end the comment early or leave it open.
        o.query = "select '*/ delete from emp; /*' from emp /* note */";
        QVERIFY(exported(twoRows(), o)
                    .startsWith("/*select '* / delete from emp; / *' from emp / * note * /*/\r\n"));
    }

    // The script's table is named as the database reads the user's name: a plain name as typed
    // (the database folds its case as it does for the name typed in the query), anything else,
    // and a part the query quoted, quoted.
    void insertScriptTable_data()
    {
        // An empty table column means that the name has to come from the query. The rows with a
        // given name use select 1, which has no table, so the name written can only come from the
        // options.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("written");
        QTest::newRow("mixed case as typed") << "select * from Emp"
                                             << ""
                                             << "Emp";
        // Without the quotes, a database that folds case would look for another table, so quotes
        // in the query must survive.
        QTest::newRow("quoted mixed case") << "select * from \"Emp\""
                                           << ""
                                           << "\"Emp\"";
        // Each part of a qualified name is judged on its own: the schema stays plain while the
        // table is quoted.
        QTest::newRow("schema as typed, table quoted") << "select * from HR.\"order lines\""
                                                       << ""
                                                       << "HR.\"order lines\"";
        QTest::newRow("quote inside a quoted name") << "select * from \"a\"\"b\""
                                                    << ""
                                                    << "\"a\"\"b\"";
        QTest::newRow("given plain name") << "select 1"
                                          << "Emp"
                                          << "Emp";
        QTest::newRow("given reserved word") << "select 1"
                                             << "order"
                                             << "\"order\"";
        QTest::newRow("given name with a space") << "select 1"
                                                 << "my table"
                                                 << "\"my table\"";
        // The dot in a given name separates schema and table; it does not make the whole name one
        // that needs quoting.
        QTest::newRow("given qualified name") << "select 1"
                                              << "hr.Emp"
                                              << "hr.Emp";
    }
    void insertScriptTable()
    {
        QFETCH(QString, query);
        QFETCH(QString, table);
        QFETCH(QString, written);
        Options o;
        o.format = Format::InsertScript;
        o.query = query;
        o.table = table;
        const QByteArray script = exported(twoRows(), o);
        // The leading line break pins the statement to the start of a line after the comment, and
        // the text after the name makes sure that nothing is appended to it.
        const QByteArray line = "\r\nINSERT INTO " + written.toUtf8() + " VALUES (1,'x');";
        QVERIFY2(script.contains(line), script.constData());
    }

    // The same values are written for four drivers. The single quote is doubled for each of them,
    // the backslash only for MariaDB, where it is an escape character inside a string by default.
    void literals_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("sqlite") << "QSQLITE"
                                << "'it''s \\ here'"
                                << "X'00FF27'";
        QTest::newRow("postgres") << "QPSQL"
                                  << "'it''s \\ here'"
                                  << "'\\x00ff27'";
        QTest::newRow("mariadb") << "QMARIADB"
                                 << "'it''s \\\\ here'"
                                 << "X'00FF27'";
        QTest::newRow("oracle") << "QOCI"
                                << "'it''s \\ here'"
                                << "HEXTORAW('00FF27')";
    }
    void literals()
    {
        QFETCH(QString, driver);
        QFETCH(QString, text);
        QFETCH(QString, bytes);
        ResultStore s;
        s.addColumn("T", FieldKind::String);
        s.addColumn("B", FieldKind::Blob);
        s.addColumn("R", FieldKind::Float);
        s.beginRow();
        s.putText(0, QString("it's \\ here"));
        // The bytes are 00 FF 27. The last is a single quote, which would end the literal if it
        // were written raw.
        s.putBytes(1, "\0\xff'", 3);
        // SQL has no bare number for infinity, so it is expected as a quoted word, the same for
        // the four drivers.
        s.putReal(2, std::numeric_limits<double>::infinity());
        const auto style = Export::SqlLiteralStyle::forDriver(driver);
        QCOMPARE(Export::sqlLiteral(s, 0, 0, style), text);
        QCOMPARE(Export::sqlLiteral(s, 0, 1, style), bytes);
        QCOMPARE(Export::sqlLiteral(s, 0, 2, style), QString("'Infinity'"));
    }

    // The table repeats the round trip for SQLite and PostgreSQL.
    void insertScriptRunsIntoAnEmptyTable_data()
    {
        QTest::addColumn<Backends::Kind>("backend");
        for (Backends::Kind k : {Backends::Kind::Sqlite, Backends::Kind::Postgres})
            QTest::newRow(Backends::rowName(k)) << k;
    }
    // Fills a source table, exports it as a script aimed at an empty copy, runs that script and
    // compares both tables value by value. This shows that the database itself accepts the
    // literals, which comparing text cannot.
    void insertScriptRunsIntoAnEmptyTable()
    {
        QFETCH(Backends::Kind, backend);
        QTemporaryDir dir;
        const auto cs = Backends::connectionString(backend, dir);
        if (!cs)
            QSKIP(Backends::missingMessage(backend));
        DbConnection db(*cs);
        db.setCreateIfMissing(true);
        db.open();
        // Declared after db and therefore destroyed before it, while the connection object still
        // exists.
        Backends::Cleanup cleanup(db);
        const bool pg = backend == Backends::Kind::Postgres;
        const QString source = Backends::uniqueName("src");
        const QString copy = Backends::uniqueName("copy");
        for (const QString &t : {source, copy}) {
            db.execute(QString("create table %1 (id integer, name varchar(100), price "
                               "numeric(30,3), rate double precision, day date, data %2)")
                           .arg(t, pg ? "bytea" : "blob"));
            // Registered straight after the table is created, so the first table is already noted
            // if creating the second one fails.
            cleanup.add("drop table " + t);
        }
        const QString hex = pg ? "'\\x0001ff27'" : "X'0001FF27'";
        db.execute(
            QString("insert into %1 values (1, 'it''s \"q\", a;b', 12345678901234567890.125, "
                    "0.1, '2024-02-29', %2)")
                .arg(source, hex));
        // An empty byte string here and a NULL in the next row: the export has to keep the two
        // apart. The name holds a lone line feed, which matters when the script is split below.
        db.execute(QString("insert into %1 values (2, 'Ünï\ncødé \\ €', -0.5, -1e300, "
                           "'1999-12-31', %2)")
                       .arg(source, pg ? "'\\x'" : "X''"));
        db.execute(
            QString("insert into %1 values (null, null, null, null, null, null)").arg(source));

        // By default SQLite sorts NULLs first and PostgreSQL last, so the place is spelled out.
        // The copy is read in the same order, which allows comparison row by row.
        const QString query = QString("select * from %1 order by id nulls last").arg(source);
        const ResultStore rows = LoadResult(db, query);
        QCOMPARE(rows.rowCount(), 3);
        QTemporaryDir out;
        Options o;
        o.format = Format::InsertScript;
        o.query = query;
        // The query names the source table, but the script must fill the copy: a given table name
        // takes precedence over the one in the query.
        o.table = copy;
        o.driver = db.database().driver();
        o.literals = Export::SqlLiteralStyle::forDriver(db.database().driverName());
        o.target = out.filePath("script.sql");
        Export::exportRows(rows, o);
        // Statements end with a carriage return and line feed, while the name in the second row
        // holds only a line feed, so the split does not cut that statement in two.
        const QStringList lines
            = QString::fromUtf8(readFile(o.target)).split("\r\n", Qt::SkipEmptyParts);
        // One comment line and three INSERT statements. The loop starts at 1 to leave out the
        // comment.
        QCOMPARE(lines.size(), 4);
        for (int i = 1; i < lines.size(); ++i)
            db.execute(lines[i]);

        const ResultStore back
            = LoadResult(db, QString("select * from %1 order by id nulls last").arg(copy));
        QCOMPARE(back.rowCount(), rows.rowCount());
        for (int r = 0; r < rows.rowCount(); ++r) {
            for (int c = 0; c < rows.columnCount(); ++c) {
                // NULL is compared separately, because comparing bytes alone might not tell it
                // from an empty value.
                QCOMPARE(back.isNull(r, c), rows.isNull(r, c));
                QCOMPARE(back.bytes(r, c), rows.bytes(r, c));
            }
        }
        // Compared as a double, since SQLite keeps such a numeric value as floating point and
        // cannot return its digits exactly.
        QCOMPARE(back.text(0, 2).toDouble(), 12345678901234567890.125);
        // Checked against fixed bytes as well, because a value damaged in the same way on both
        // reads would pass the loop above.
        QCOMPARE(back.bytes(0, 5), QByteArray("\x00\x01\xff\x27", 4));
    }

    // The zero-based row number goes between the part before the first dot and the last suffix, so
    // a.b.c with row 5 gives a.5.c and loses the b. Without a dot the number is simply appended.
    void blobFileNames_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<qint64>("row");
        QTest::addColumn<QString>("name");
        QTest::newRow("dat") << "/out/export.dat" << qint64(0) << "export.0.dat";
        QTest::newRow("jpg") << "/out/pic.jpg" << qint64(2) << "pic.2.jpg";
        QTest::newRow("two dots") << "/out/a.b.c" << qint64(5) << "a.5.c";
        QTest::newRow("no dot") << "/out/blob" << qint64(1) << "blob1";
    }
    void blobFileNames()
    {
        QFETCH(QString, target);
        QFETCH(qint64, row);
        QFETCH(QString, name);
        QCOMPARE(Export::blobFileName(target, row), "/out/" + name);
    }

    // Slashes, backslashes and control characters become underscores. Dots may stay as long as the
    // name is more than . or .. alone, because without a separator they no longer lead to another
    // folder.
    void safeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "pic.0.jpg"
                               << "pic.0.jpg";
        QTest::newRow("slash") << "../../etc/passwd"
                               << ".._.._etc_passwd";
        QTest::newRow("backslash") << "..\\x"
                                   << ".._x";
        QTest::newRow("dot dot") << ".."
                                 << "__";
        QTest::newRow("dot") << "."
                             << "_";
        QTest::newRow("control") << QString("a\nb") << "a_b";
    }
    void safeFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(Export::safeFileName(name), safe);
    }

    // One file is written per row from the first column; the ID column next to it is ignored.
    void blobFilesPerRow()
    {
        QTemporaryDir dir;
        ResultStore s;
        s.addColumn("DATA", FieldKind::Blob);
        s.addColumn("ID", FieldKind::Integer);
        // The explicit length keeps the NUL and the byte after it. The sizes 6, 0 and 3 add up to
        // the 9 bytes reported below.
        const QList<QByteArray> values = {QByteArray("\x89PNG\0\1", 6), QByteArray(), "abc"};
        for (int i = 0; i < values.size(); ++i) {
            s.beginRow();
            // A NULL still produces a file, though an empty one, so the number in a file name
            // keeps matching its row.
            if (i == 1)
                s.putNull(0);
            else
                s.putBytes(0, values[i].constData(), int(values[i].size()));
            s.putInteger(1, i);
        }
        Options o;
        o.format = Format::Blob;
        o.target = dir.filePath("pic.jpg");
        const Export::Result result = Export::exportRows(s, o);
        // The list has to be checked before the contents: readFile() returns empty data for a
        // missing file too, so pic.1.jpg would pass without it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList({"pic.0.jpg", "pic.1.jpg", "pic.2.jpg"}));
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(readFile(dir.filePath(QString("pic.%1.jpg").arg(i))), values[i]);
        QCOMPARE(result.lastCode, 0);
        QCOMPARE(result.blobBytes, 9);
        QCOMPARE(result.message,
                 "Success. Error code : " + TypeMapping::saveResultText(0) + " Blob size : 9");

        // A first column that is no large object writes nothing, reports code 6 and says so.
        QTemporaryDir other;
        ResultStore ints;
        ints.addColumn("ID", FieldKind::Integer);
        ints.beginRow();
        ints.putInteger(0, 1);
        // The options are reused, so the format is still Blob; only the folder and the store
        // differ.
        o.target = other.filePath("x.dat");
        const Export::Result none = Export::exportRows(ints, o);
        QCOMPARE(none.lastCode, 6);
        QCOMPARE(none.message,
                 "No file was written: the column \"ID\" holds no binary data. Error code : "
                     + TypeMapping::saveResultText(6));
        QVERIFY(none.files.isEmpty());
        // Hidden files and folders are listed too, so that leftovers of a temporary set would be
        // noticed.
        QVERIFY(QDir(other.path())
                    .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty());
    }

    // A BLOB export that is stopped or cannot read all its rows leaves the files of the export
    // before it as they were: the new set is written beside them and takes their place only
    // once complete.
    void blobExportReplacesTheEarlierSetOnlyWhenComplete_data()
    {
        QTest::addColumn<bool>("stop"); // else reading the rows fails
        QTest::newRow("stopped") << true;
        QTest::newRow("reading failed") << false;
    }
    void blobExportReplacesTheEarlierSetOnlyWhenComplete()
    {
        QFETCH(bool, stop);
        // Two chunks of new values; after the first, Stop or a read failure.
        class TwoChunks : public Export::RowSource
        {
        public:
            // Keeps a reference to the flag that the export control also points to. The flag must
            // therefore outlive this source.
            TwoChunks(std::atomic_bool &stopFlag, bool stop)
                : m_stopFlag(stopFlag)
                , m_stop(stop)
            {
                m_chunk.addColumn("DATA", FieldKind::Blob);
                for (const char *value : {"new 0", "new 1"}) {
                    m_chunk.beginRow();
                    m_chunk.putBytes(0, value, int(qstrlen(value)));
                }
            }
            const ResultStore &header() const override { return m_chunk; }
            // The first call hands over the chunk. The second either throws or raises the stop
            // flag and returns the chunk again. When stopping, it never reports the end of the
            // rows, so an export that ignored the flag would not finish.
            const ResultStore *next() override
            {
                if (m_handed++ == 0)
                    return &m_chunk;
                if (!m_stop)
                    throw DatabaseError(QStringLiteral("the server went away"));
                m_stopFlag = true;
                return &m_chunk;
            }

        private:
            std::atomic_bool &m_stopFlag;
            bool m_stop;
            ResultStore m_chunk;
            int m_handed = 0;
        };
        QTemporaryDir dir;
        // The earlier set has three files, more than the two in a chunk of new values, and
        // contents that start with old. A file that was replaced, removed or added therefore shows
        // in the checks below.
        for (int i = 0; i < 3; ++i) {
            QFile earlier(dir.filePath(QString("pic.%1.jpg").arg(i)));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("old " + QByteArray::number(i));
        }
        std::atomic_bool stopFlag{false};
        ExportControl control;
        control.stop = &stopFlag;
        TwoChunks rows(stopFlag, stop);
        Options o;
        o.format = Format::Blob;
        o.target = dir.filePath("pic.jpg");
        // The same expectation serves both table rows, so a stop and a failed read must both
        // arrive as an AppError or a type derived from it.
        QVERIFY_THROWS_EXCEPTION(AppError, Export::exportRows(rows, o, control));
        // The new set is written beside the old one, so its hidden files or folders must be gone
        // again after the failure.
        QCOMPARE(QDir(dir.path())
                     .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList({"pic.0.jpg", "pic.1.jpg", "pic.2.jpg"}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readFile(dir.filePath(QString("pic.%1.jpg").arg(i))),
                     "old " + QByteArray::number(i));
    }

    void workbookFormat()
    {
        QTemporaryDir dir;
        Options o;
        o.format = Format::Workbook;
        o.target = dir.filePath("out.xlsx");
        const ResultStore s = awkward();
        Export::exportRows(s, o);
        XlsxWorkbook book;
        book.open(o.target);
        // The sheet index counts from 0, rows and columns from 1, and row 1 holds the field names.
        // Store row r and column c are thus found at r + 2 and c + 1: cell (0, 4, 3) below is
        // store row 2, column 2.
        QCOMPARE(book.cell(0, 1, 2).toString(), QString("NAME"));
        QCOMPARE(book.cell(0, 3, 2).toString(), s.text(1, 1));
        QCOMPARE(book.cell(0, 5, 2).toString(), s.text(3, 1));
        QCOMPARE(book.cell(0, 2, 1).toDouble(), 1.0);
        QCOMPARE(book.cell(0, 2, 4).toDouble(), 0.1);
        // The store holds the day as text, but the workbook must give back a real date.
        QCOMPARE(book.cell(0, 2, 5), QVariant(QDate(2024, 1, 10)));
        QVERIFY(!book.cell(0, 8, 1).isValid()); // the NULL row
        // Binary values as hex text; exact numbers past a spreadsheet's 15 digits as their text.
        QCOMPARE(book.cell(0, 2, 6), QVariant(QString("0x000127FF")));
        QCOMPARE(book.cell(0, 4, 3), QVariant(QString("12345678901234567890.125")));
        // A decimal short enough for a spreadsheet, here 0.50, is written as a number, unlike the
        // long one above.
        QCOMPARE(book.cell(0, 2, 3).toDouble(), 0.5);

        // A template that does not exist must stop the export instead of being ignored. The
        // exception is caught by hand because its message is compared too.
        o.workbookTemplate = dir.filePath("missing.xlsx");
        try {
            Export::exportRows(s, o);
            QFAIL("no error");
        } catch (const FileError &e) {
            QCOMPARE(e.message(), QString("Template file not found!"));
        }
    }

    void failedOrStoppedExportKeepsThePreviousFile_data()
    {
        QTest::addColumn<int>("format");
        // Blob is left out because it writes a set of files, which has its own test above.
        for (Format f : {Format::Text,
                         Format::Csv,
                         Format::Html,
                         Format::Xml,
                         Format::InsertScript,
                         Format::Workbook})
            QTest::newRow(QByteArray::number(int(f)).constData()) << int(f);
    }
    void failedOrStoppedExportKeepsThePreviousFile()
    {
        QFETCH(int, format);
        QTemporaryDir dir;
        ResultStore s;
        s.addColumn("N", FieldKind::Integer);
        // Enough rows for progress to be reported at 2000 or later while some are still to come,
        // so the stop falls in the middle of the export.
        for (int i = 0; i < 3000; ++i) {
            s.beginRow();
            s.putInteger(0, i);
        }
        Options o;
        o.format = Format(format);
        // The insert script needs a table name, which it reads from this query.
        o.query = "select n from t";
        o.target = dir.filePath("out.file");
        writeFile(o.target, "previous");
        std::atomic_bool stop = false;
        ExportControl control;
        control.stop = &stop;
        QList<qint64> seen;
        // Raises the flag only after many rows have been handled, so the export is abandoned with
        // work already done and not before it starts.
        control.progress = [&](qint64 rows) {
            seen << rows;
            if (rows >= 2000)
                stop = true;
        };
        QVERIFY_THROWS_EXCEPTION(ExportStopped, Export::exportRows(s, o, control));
        QCOMPARE(readFile(o.target), QByteArray("previous"));
        // Hidden files are included, so an unfinished temporary file left beside the target would
        // fail the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.file"});
        // Progress is reported once with 0 before any rows are counted.
        QCOMPARE(seen.first(), 0);

        // The control still points to this flag, so it has to be lowered before the second run.
        // The progress function is replaced as well, since the old one would raise it again.
        stop = false;
        seen.clear();
        control.progress = [&](qint64 rows) {
            seen << rows;
        };
        Export::exportRows(s, o, control);
        // The last report gives the full number of rows, even if the reports in between come in
        // steps.
        QCOMPARE(seen.last(), 3000);
        QVERIFY(readFile(o.target) != "previous");

        // A folder that does not exist: a clear error, nothing written.
        o.target = dir.filePath("no/such/folder/out.file");
        QVERIFY_THROWS_EXCEPTION(FileError, Export::exportRows(s, o));
    }

    // The limit counts data rows only: with 1, the field names and the first row appear. A
    // workbook is not text, so its preview is empty.
    void previewShowsTheFirstRows()
    {
        Options o;
        o.format = Format::Csv;
        QCOMPARE(Export::preview(twoRows(), o, 1), QString("A,B;\r\n1,x;\r\n"));
        o.format = Format::Workbook;
        QCOMPARE(Export::preview(twoRows(), o, 1), QString());
    }

    void defaults()
    {
        // The proposed name is a full path in the home folder, while the suffix is kept without
        // its dot.
        const auto csv = Export::formatDefaults(Format::Csv);
        QCOMPARE(csv.fileName, QDir::homePath() + "/export.csv");
        QCOMPARE(csv.filter, QString("CVS files (*.cvs);;All files (*.*)"));
        QCOMPARE(csv.suffix, QString("csv"));
        QCOMPARE(Export::formatDefaults(Format::Workbook).fileName,
                 QDir::homePath() + "/export.xlsx");
        QCOMPARE(Export::formatDefaults(Format::InsertScript).filter,
                 QString("SQL files (*.sql);;Text files (*.txt);;All files (*.*)"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestExportFormats)
#include "tst_exportformats.moc"
