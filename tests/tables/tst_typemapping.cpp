/*
 * Checks the functions of TypeMapping: those that name a column kind for a database type, those
 * that classify kinds and fields, and the one that saves a large object to a file and reports a
 * result code. The naming tests work on plain kind numbers held in tables of expected texts. The
 * tests on fields build a FieldRow, a small SQLite database in a temporary folder, and pass one of
 * its fields to the function. Expected texts are compared exactly, including letter case and
 * trailing blanks.
 */
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "support/Cfg.h"
#include "support/UserStore.h"
#include "tables/TypeMapping.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace TypeMapping;

// A real SQLite query standing on one row whose columns cover the field tests: integer, short
// text, empty text, NULL, binary large object, character large object.
class FieldRow
{
public:
    // The query member is already built when this body runs, but it can be opened only at the end,
    // once the table and its single row exist.
    FieldRow()
    {
        m_db.setConnectionString("Provider=SQLite;Data Source=" + m_dir.filePath("f.db") + ";");
        m_db.setCreateIfMissing(true);
        m_db.open();
        m_db.execute("create table t(n integer, s varchar(20), e varchar(20), z integer, "
                     "b blob, m text, eb blob)");
        // The blob begins with a zero byte, which would cut it to nothing if it were handled as a
        // C string. The last value, x'', is an empty blob and not NULL, unlike z.
        m_db.execute("insert into t values (42, 'abc', '', null, x'00FF10', 'long text', x'')");
        m_query.open();
    }
    DbField field(const QString &name) const { return m_query.fieldByName(name); }
    // Paths lie in the same temporary folder as the database, so files written by a test vanish
    // with the FieldRow.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    // The order of the members matters. The query is built from m_db, so it comes after it;
    // destruction runs backwards, so the query and the connection are gone before the folder is
    // deleted.
    QTemporaryDir m_dir;
    DbConnection m_db;
    DbQuery m_query{m_db, "select * from t"};
};

// Slots ending in _data fill the table for the slot of the same name, which Qt Test then runs once
// per row; the other slots run once.
class TstTypeMapping : public QObject
{
    Q_OBJECT
private slots:
    void columnTypeNames_data();
    void columnTypeNames();
    void columnTypeNameEdges_data();
    void columnTypeNameEdges();
    void columnTypeNameFromSettings_data();
    void columnTypeNameFromSettings();
    void shortKindNames_data();
    void shortKindNames();
    void numericAndVarBytes();
    void fieldTests_data();
    void fieldTests();
    void noField();
    void saveLargeObject_data();
    void saveLargeObject();
    void saveFailure();
    void resultTexts_data();
    void resultTexts();
    void resultTextSpellings();
};

// One row for every kind that has a name, 0 to 37. The four texts stand for database type 0, 1, 2
// and everything else, in that order. Several differ only in case, such as "Blob" and "BLOB", and
// have to be kept as they are.
void TstTypeMapping::columnTypeNames_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<QString>("db2");
    QTest::addColumn<QString>("interbase");
    QTest::addColumn<QString>("generic");
    QTest::newRow("0") << 0 << QStringLiteral("Unknown") << QStringLiteral("UNKNOWN")
                       << QStringLiteral("Unknown") << QStringLiteral("Unknown");
    QTest::newRow("1") << 1 << QStringLiteral("Char") << QStringLiteral("CHARACTER")
                       << QStringLiteral("Char") << QStringLiteral("Char");
    QTest::newRow("2") << 2 << QStringLiteral("NUMBER") << QStringLiteral("INTEGER")
                       << QStringLiteral("Smallint") << QStringLiteral("Smallint");
    QTest::newRow("3") << 3 << QStringLiteral("NUMBER") << QStringLiteral("INTEGER")
                       << QStringLiteral("Integer") << QStringLiteral("Integer");
    QTest::newRow("4") << 4 << QStringLiteral("NUMBER") << QStringLiteral("INTEGER")
                       << QStringLiteral("Word") << QStringLiteral("Word");
    QTest::newRow("5") << 5 << QStringLiteral("NUMBER") << QStringLiteral("INTEGER")
                       << QStringLiteral("Integer") << QStringLiteral("Boolean");
    QTest::newRow("6") << 6 << QStringLiteral("NUMBER") << QStringLiteral("DOUBLE")
                       << QStringLiteral("Float") << QStringLiteral("Float");
    QTest::newRow("7") << 7 << QStringLiteral("NUMBER") << QStringLiteral("DOUBLE")
                       << QStringLiteral("Currency") << QStringLiteral("Currency");
    QTest::newRow("8") << 8 << QStringLiteral("NUMBER") << QStringLiteral("BIGINT")
                       << QStringLiteral("CHAR") << QStringLiteral("BCD");
    QTest::newRow("9") << 9 << QStringLiteral("Date") << QStringLiteral("DATE")
                       << QStringLiteral("Date") << QStringLiteral("Date");
    QTest::newRow("10") << 10 << QStringLiteral("Date") << QStringLiteral("DATE")
                        << QStringLiteral("Date") << QStringLiteral("Time");
    QTest::newRow("11") << 11 << QStringLiteral("Date") << QStringLiteral("DATE")
                        << QStringLiteral("Date") << QStringLiteral("DateTime");
    QTest::newRow("12") << 12 << QStringLiteral("BLOB") << QStringLiteral("BLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("Bytes");
    // Kind 13 has a different text in each of the four columns, so the name alone tells which
    // database type was used. The test that reads the type from the settings relies on this.
    QTest::newRow("13") << 13 << QStringLiteral("VarCHAR") << QStringLiteral("VARCHAR")
                        << QStringLiteral("BLOB") << QStringLiteral("VarBytes");
    QTest::newRow("14") << 14 << QStringLiteral("NUMBER") << QStringLiteral("INTEGER")
                        << QStringLiteral("Integer") << QStringLiteral("AutoInc");
    // The blank at the end of the third text is part of the expected name; trimming it makes the
    // row fail.
    QTest::newRow("15") << 15 << QStringLiteral("Blob") << QStringLiteral("BLOB")
                        << QStringLiteral("BLOB ") << QStringLiteral("Blob");
    QTest::newRow("16") << 16 << QStringLiteral("BLOB") << QStringLiteral("CLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("Memo");
    QTest::newRow("17") << 17 << QStringLiteral("BLOB") << QStringLiteral("BLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("Graphic");
    QTest::newRow("18") << 18 << QStringLiteral("BLOB") << QStringLiteral("CLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("FmtMemo");
    QTest::newRow("19") << 19 << QStringLiteral("BLOB") << QStringLiteral("BLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("ParadoxOle");
    QTest::newRow("20") << 20 << QStringLiteral("BLOB") << QStringLiteral("BLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("DBaseOle");
    QTest::newRow("21") << 21 << QStringLiteral("BLOB") << QStringLiteral("BLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("TypedBinary");
    QTest::newRow("22") << 22 << QStringLiteral("BLOB") << QStringLiteral("CLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("Cursor");
    QTest::newRow("23") << 23 << QStringLiteral("VarChar2") << QStringLiteral("VARCHAR")
                        << QStringLiteral("Char") << QStringLiteral("FixedChar");
    QTest::newRow("24") << 24 << QStringLiteral("VarChar2") << QStringLiteral("VARCHAR")
                        << QStringLiteral("Char") << QStringLiteral("WideChar");
    QTest::newRow("25") << 25 << QStringLiteral("NUMBER") << QStringLiteral("BIGINT")
                        << QStringLiteral("Integer") << QStringLiteral("LargeInt");
    QTest::newRow("26") << 26 << QStringLiteral("BLOB") << QStringLiteral("BLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("ADT");
    QTest::newRow("27") << 27 << QStringLiteral("BLOB") << QStringLiteral("BLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("Array");
    QTest::newRow("28") << 28 << QStringLiteral("BLOB") << QStringLiteral("BLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("Reference");
    QTest::newRow("29") << 29 << QStringLiteral("BLOB") << QStringLiteral("BLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("DataSete");
    QTest::newRow("30") << 30 << QStringLiteral("Blob") << QStringLiteral("BLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("OraBlob");
    QTest::newRow("31") << 31 << QStringLiteral("Clob") << QStringLiteral("CLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("OraClob");
    QTest::newRow("32") << 32 << QStringLiteral("BLOB") << QStringLiteral("BLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("Variant");
    QTest::newRow("33") << 33 << QStringLiteral("BLOB") << QStringLiteral("BLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("Interface");
    QTest::newRow("34") << 34 << QStringLiteral("BLOB") << QStringLiteral("BLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("IDispatch");
    QTest::newRow("35") << 35 << QStringLiteral("BLOB") << QStringLiteral("CLOB")
                        << QStringLiteral("BLOB") << QStringLiteral("Guid");
    QTest::newRow("36") << 36 << QStringLiteral("DATE") << QStringLiteral("DATE")
                        << QStringLiteral("DATE") << QStringLiteral("TimeStamp");
    QTest::newRow("37") << 37 << QStringLiteral("NUMBER") << QStringLiteral("INTEGER")
                        << QStringLiteral("Integer") << QStringLiteral("Integer");
}

// Checks one kind against all database types, then again with multiples of 128 added. For kind 5,
// 133 must give "NUMBER" as 5 does for type 0, and 261 must give "Boolean" as 5 does for type 5.
void TstTypeMapping::columnTypeNames()
{
    QFETCH(int, kind);
    QFETCH(QString, oracle);
    QFETCH(QString, db2);
    QFETCH(QString, interbase);
    QFETCH(QString, generic);
    QCOMPARE(columnTypeName(kind, 0), oracle);
    QCOMPARE(columnTypeName(kind, 1), db2);
    QCOMPARE(columnTypeName(kind, 2), interbase);
    // SQL Server, My SQL, Other and any larger or negative index use the generic names.
    for (int dbType : {3, 4, 5, 6, 100, -1})
        QCOMPARE(columnTypeName(kind, dbType), generic);
    // The kind is taken modulo 128.
    QCOMPARE(columnTypeName(kind + 128, 0), oracle);
    QCOMPARE(columnTypeName(kind + 256, 5), generic);
}

// Covers the kinds around the ends of the table and the wrap at 128: 150 - 128 = 22 and 165 - 128
// = 37 have names, while 166 - 128 = 38 is the first without one.
void TstTypeMapping::columnTypeNameEdges_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("dbType");
    QTest::addColumn<QString>("expected");
    QTest::newRow("128 is 0, Oracle") << 128 << 0 << "Unknown";
    QTest::newRow("128 is 0, DB2") << 128 << 1 << "UNKNOWN";
    QTest::newRow("150 is 22, Oracle") << 150 << 0 << "BLOB";
    QTest::newRow("150 is 22, DB2") << 150 << 1 << "CLOB";
    QTest::newRow("150 is 22, generic") << 150 << 3 << "Cursor";
    // A kind without a name gives an empty text, not "Unknown", which belongs to kind 0 alone.
    QTest::newRow("38 has no name") << 38 << 0 << "";
    QTest::newRow("127 has no name") << 127 << 3 << "";
    QTest::newRow("165 is 37") << 165 << 2 << "Integer";
    QTest::newRow("166 is 38") << 166 << 1 << "";
    // Whether -1 modulo 128 is taken as -1 or as 127, it lies outside 0 to 37, so the text is
    // empty.
    QTest::newRow("negative kind") << -1 << 3 << "";
    QTest::newRow("interbase blob ends with a blank") << 15 << 2 << "BLOB ";
}

void TstTypeMapping::columnTypeNameEdges()
{
    QFETCH(int, kind);
    QFETCH(int, dbType);
    QFETCH(QString, expected);
    QCOMPARE(columnTypeName(kind, dbType), expected);
}

// The expected texts are the four names of kind 13. Stored types 3, 4 and 5 share the generic one,
// so these rows show only that they do not fall into the first three.
void TstTypeMapping::columnTypeNameFromSettings_data()
{
    QTest::addColumn<QString>("stored"); // "-" leaves the setting absent
    QTest::addColumn<QString>("expected");
    // With no setting stored the type counts as 0, the same result as for "0" and for a text that
    // is no number.
    QTest::newRow("absent is Oracle") << "-"
                                      << "VarCHAR";
    QTest::newRow("Oracle") << "0"
                            << "VarCHAR";
    QTest::newRow("DB2") << "1"
                         << "VARCHAR";
    QTest::newRow("Interbase") << "2"
                               << "BLOB";
    QTest::newRow("SQL Server") << "3"
                                << "VarBytes";
    QTest::newRow("My SQL") << "4"
                            << "VarBytes";
    QTest::newRow("Other") << "5"
                           << "VarBytes";
    QTest::newRow("not a number reads as 0") << "abc"
                                             << "VarCHAR";
}

void TstTypeMapping::columnTypeNameFromSettings()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    UserStore store(dir.filePath("store.db"));
    // A separate Cfg writes the value and is gone before the tested one is made, so the setting
    // has to pass through the store. For "-" nothing is written and the store stays new.
    if (stored != "-") {
        Cfg writer(store);
        writer.SetString("DBType", stored);
    }
    Cfg cfg(store);
    QCOMPARE(columnTypeName(int(FieldKind::VarBytes), cfg), expected);
}

// Grouped by expected name instead of by kind. Together the groups hold each kind from 0 to 37
// exactly once, so a kind moved to another group must be taken out of its old one.
void TstTypeMapping::shortKindNames_data()
{
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown") << QList<int>{0} << "Unknown";
    QTest::newRow("string") << QList<int>{1, 23, 24} << "string";
    QTest::newRow("int") << QList<int>{2, 3, 4, 7, 8, 14, 25, 37} << "int";
    QTest::newRow("bool") << QList<int>{5} << "bool";
    QTest::newRow("double") << QList<int>{6} << "double";
    QTest::newRow("DateTime") << QList<int>{9, 10, 11, 26} << "DateTime";
    QTest::newRow("byte[]")
        << QList<int>{12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 27, 29, 30, 31, 32, 33, 34, 35}
        << "byte[]";
    QTest::newRow("bytep[") << QList<int>{28} << "bytep[";
    QTest::newRow("Time") << QList<int>{36} << "Time";
    // Short names do not wrap at 128: 150 gives an empty text here, while columnTypeName treats it
    // as 22. The same goes for 128, which is not read as 0.
    QTest::newRow("no name") << QList<int>{38, 127, 128, 150, -1} << "";
}

void TstTypeMapping::shortKindNames()
{
    QFETCH(QList<int>, kinds);
    QFETCH(QString, expected);
    // One data row checks a whole group; the first kind with a wrong name ends the row, and the
    // rest of its group is not tried.
    for (int kind : kinds)
        QCOMPARE(shortKindName(kind), expected);
}

void TstTypeMapping::numericAndVarBytes()
{
    // The complete list of numeric kinds. It is narrower than the "int" group of the short names:
    // 37 is named int but is not numeric, while 6, named double, is.
    const QList<int> numeric{2, 3, 4, 6, 7, 8, 14, 25};
    // The range starts below the first kind and runs past 128 on purpose: 130 - 128 = 2 is a
    // numeric kind, so the check at 130 fails if isNumericKind wraps as columnTypeName does.
    for (int kind = -1; kind <= 130; ++kind) {
        QCOMPARE(isNumericKind(kind), numeric.contains(kind));
        QCOMPARE(isVarBytesKind(kind), kind == 13);
    }
    // The same tests called with the enumerators instead of numbers, with close neighbours on the
    // false side: FMTBcd and Boolean against the numeric kinds, Bytes against VarBytes.
    QVERIFY(isNumericKind(FieldKind::LargeInt));
    QVERIFY(!isNumericKind(FieldKind::FMTBcd));
    QVERIFY(!isNumericKind(FieldKind::Boolean));
    QVERIFY(isVarBytesKind(FieldKind::VarBytes));
    QVERIFY(!isVarBytesKind(FieldKind::Bytes));
}

// The first value is a column of the FieldRow table. Measurable needs a value that is neither NULL
// nor empty in a column that is no large object; 42 counts although it is a number.
void TstTypeMapping::fieldTests_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<bool>("measurable");
    QTest::addColumn<bool>("largeObject");
    QTest::newRow("integer") << "n"
                             << "int" << true << false;
    QTest::newRow("short text") << "s"
                                << "string" << true << false;
    QTest::newRow("empty text") << "e"
                                << "string" << false << false;
    // The kind comes from the column and not from the value, so a NULL still has the short name
    // "int" but nothing to measure.
    QTest::newRow("null numeric") << "z"
                                  << "int" << false << false;
    QTest::newRow("binary large object") << "b"
                                         << "byte[]" << false << true;
    // The declared type decides: s as varchar(20) is a string, m as text is a character large
    // object, though both hold short plain text.
    QTest::newRow("character large object") << "m"
                                            << "byte[]" << false << true;
    // Being a large object does not depend on the content; an empty one counts as well.
    QTest::newRow("empty binary large object") << "eb"
                                               << "byte[]" << false << true;
}

void TstTypeMapping::fieldTests()
{
    QFETCH(QString, column);
    QFETCH(QString, shortName);
    QFETCH(bool, measurable);
    QFETCH(bool, largeObject);
    // Every data row gets a new database, so no row can see what another one did.
    FieldRow row;
    const DbField field = row.field(column);
    QCOMPARE(shortKindName(&field), shortName);
    QCOMPARE(isMeasurableText(&field), measurable);
    QCOMPARE(isLargeObjectField(&field), largeObject);
}

void TstTypeMapping::noField()
{
    // The cast spells out the overload for a field pointer, since shortKindName also takes a kind
    // number. A missing field has a name of its own, "Nil", different from "Unknown" for kind 0.
    QCOMPARE(shortKindName(static_cast<const DbField *>(nullptr)), QStringLiteral("Nil"));
    QVERIFY(!isMeasurableText(nullptr));
    QVERIFY(!isLargeObjectField(nullptr));
}

// Code 0 means that the file was written, 6 that the field is no large object. The content is
// compared only for code 0.
void TstTypeMapping::saveLargeObject_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("written"); // expected file content; unused when not written
    // The length is given because the text starts with a zero byte; without it QByteArray would
    // stop there and be empty.
    QTest::newRow("binary large object") << "b" << 0 << QByteArray("\x00\xFF\x10", 3);
    QTest::newRow("character large object") << "m" << 0 << QByteArray("long text");
    // An empty large object is saved as a file of zero bytes with code 0. The file must exist, as
    // the test opens it.
    QTest::newRow("empty binary large object") << "eb" << 0 << QByteArray();
    QTest::newRow("integer") << "n" << 6 << QByteArray();
    QTest::newRow("text") << "s" << 6 << QByteArray();
    QTest::newRow("null") << "z" << 6 << QByteArray();
}

void TstTypeMapping::saveLargeObject()
{
    QFETCH(QString, column);
    QFETCH(int, code);
    QFETCH(QByteArray, written);
    FieldRow row;
    const DbField field = row.field(column);
    const QString path = row.path("out.bin");
    // The namespace has to be written out: inside the class, the plain name means this test slot,
    // which hides the function.
    QCOMPARE(TypeMapping::saveLargeObject(&field, path), code);
    QFile file(path);
    if (code == SaveOk) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), written);
    } else {
        // A refused field must not leave even an empty file. The folder is new for each row, so a
        // file found here can only come from this call.
        QVERIFY(!file.exists());
    }
}

// Two failures with different codes: 255 when the target cannot be written though the field is a
// large object, and 6 when there is no field, the same code as for a field of the wrong type.
void TstTypeMapping::saveFailure()
{
    FieldRow row;
    const DbField blob = row.field("b");
    // A folder that does not exist cannot take the file.
    QCOMPARE(TypeMapping::saveLargeObject(&blob, row.path("missing/folder/out.bin")), 255);
    // The save must fail without creating the missing folders and the file in them.
    QVERIFY(!QFile::exists(row.path("missing/folder/out.bin")));
    // Without a field nothing is written.
    QCOMPARE(TypeMapping::saveLargeObject(nullptr, row.path("none.bin")), 6);
    QVERIFY(!QFile::exists(row.path("none.bin")));
}

// The known codes are 0 to 6 and 255. The other rows sit right beside them (7, 254, 256, -1) and
// expect no text; QCOMPARE treats a null and an empty QString as equal, so either one passes.
void TstTypeMapping::resultTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << QStringLiteral("Нет ошибок");
    QTest::newRow("1") << 1 << QStringLiteral("Файл не найден");
    QTest::newRow("2") << 2 << QStringLiteral("Нет доступа к файлу");
    QTest::newRow("3") << 3 << QStringLiteral("Файл нулевого размера");
    // Looks the same as the text of code 6 but differs in one letter and in length. Retyping
    // either line can break the row without a visible difference.
    QTest::newRow("4") << 4 << QStringLiteral("Полe не типа BLOB");
    QTest::newRow("5") << 5 << QStringLiteral("Ошибка работы с указателями");
    QTest::newRow("6") << 6 << QStringLiteral("Поле не типа BLOB ");
    QTest::newRow("255") << 255 << QStringLiteral("Неизвестная ошибка");
    QTest::newRow("7 has none") << 7 << QString();
    QTest::newRow("254 has none") << 254 << QString();
    QTest::newRow("256 has none") << 256 << QString();
    QTest::newRow("-1 has none") << -1 << QString();
}

void TstTypeMapping::resultTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(saveResultText(code), text);
}

void TstTypeMapping::resultTextSpellings()
{
    // Code 4 spells the first word with a Latin "e", code 6 with the Cyrillic one and a
    // trailing blank; the two texts differ only there.
    const QString four = saveResultText(4);
    const QString six = saveResultText(6);
    // Position 3 is the fourth letter of the first word. The two letters look alike on screen, so
    // they are compared by code: U+0065 for code 4 and U+0435 for code 6.
    QCOMPARE(four.at(3), QChar(u'e'));
    QCOMPARE(six.at(3), QChar(u'\u0435'));
    QVERIFY(six.endsWith(' '));
    QVERIFY(!four.endsWith(' '));
    // The letter swap does not change the length, so the trailing blank accounts for the whole
    // difference: 17 characters against 18.
    QCOMPARE(four.size() + 1, six.size());
}

// No widgets are used here, so an application object without a GUI is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TstTypeMapping)
#include "tst_typemapping.moc"
