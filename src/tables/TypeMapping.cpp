/*
 * Turns a field's kind number into names, answers yes-or-no questions about kinds and fields, and
 * writes a large-object value to disk. The names come from constant tables indexed by kind number
 * and read through one bounds-checked lookup; for column types the database kind, given by the
 * caller or read from the settings, picks the table. Reading a setting or a field's content is
 * wrapped so that an exception becomes an ordinary result the caller can test.
 */
#include "tables/TypeMapping.h"
#include "connections/DbField.h"
#include "support/Cfg.h"

#include <array>

namespace {
// Each table needs exactly this many entries, for indexes 0 to 37. Extra ones fail to compile, but
// missing ones become null pointers, which lookup() would return as an empty name.
constexpr int kKinds = 38;

using NameTable = std::array<const char *, kKinds>;

// Column type names by kind number, one table per database kind.
constexpr NameTable kOracle
    = {"Unknown",  "Char",   "NUMBER", "NUMBER", "NUMBER", "NUMBER",  "NUMBER", "NUMBER",
       "NUMBER",   "Date",   "Date",   "Date",   "BLOB",   "VarCHAR", "NUMBER", "Blob",
       "BLOB",     "BLOB",   "BLOB",   "BLOB",   "BLOB",   "BLOB",    "BLOB",   "VarChar2",
       "VarChar2", "NUMBER", "BLOB",   "BLOB",   "BLOB",   "BLOB",    "Blob",   "Clob",
       "BLOB",     "BLOB",   "BLOB",   "BLOB",   "DATE",   "NUMBER"};

constexpr NameTable kDb2
    = {"UNKNOWN", "CHARACTER", "INTEGER", "INTEGER", "INTEGER", "INTEGER", "DOUBLE",  "DOUBLE",
       "BIGINT",  "DATE",      "DATE",    "DATE",    "BLOB",    "VARCHAR", "INTEGER", "BLOB",
       "CLOB",    "BLOB",      "CLOB",    "BLOB",    "BLOB",    "BLOB",    "CLOB",    "VARCHAR",
       "VARCHAR", "BIGINT",    "BLOB",    "BLOB",    "BLOB",    "BLOB",    "BLOB",    "CLOB",
       "BLOB",    "BLOB",      "BLOB",    "CLOB",    "DATE",    "INTEGER"};

constexpr NameTable kInterbase
    = {"Unknown", "Char",    "Smallint", "Integer", "Word", "Integer", "Float",   "Currency",
       "CHAR",    "Date",    "Date",     "Date",    "BLOB", "BLOB",    "Integer", "BLOB ",
       "BLOB",    "BLOB",    "BLOB",     "BLOB",    "BLOB", "BLOB",    "BLOB",    "Char",
       "Char",    "Integer", "BLOB",     "BLOB",    "BLOB", "BLOB",    "BLOB",    "BLOB",
       "BLOB",    "BLOB",    "BLOB",     "BLOB",    "DATE", "Integer"};

// Serves SqlServer, MySql and Other as well, which have no case of their own in columnTypeName().
constexpr NameTable kGeneric
    = {"Unknown",     "Char",      "Smallint",  "Integer",  "Word",     "Boolean",    "Float",
       "Currency",    "BCD",       "Date",      "Time",     "DateTime", "Bytes",      "VarBytes",
       "AutoInc",     "Blob",      "Memo",      "Graphic",  "FmtMemo",  "ParadoxOle", "DBaseOle",
       "TypedBinary", "Cursor",    "FixedChar", "WideChar", "LargeInt", "ADT",        "Array",
       "Reference",   "DataSete",  "OraBlob",   "OraClob",  "Variant",  "Interface",  "IDispatch",
       "Guid",        "TimeStamp", "Integer"};

// Short kind names for code completion.
constexpr NameTable kShort
    = {"Unknown", "string",   "int",      "int",      "int",    "bool",   "double", "int",
       "int",     "DateTime", "DateTime", "DateTime", "byte[]", "byte[]", "int",    "byte[]",
       "byte[]",  "byte[]",   "byte[]",   "byte[]",   "byte[]", "byte[]", "byte[]", "string",
       "string",  "int",      "DateTime", "byte[]",   "bytep[", "byte[]", "byte[]", "byte[]",
       "byte[]",  "byte[]",   "byte[]",   "byte[]",   "Time",   "int"};

QString lookup(const NameTable &table, int kind)
{
    // Tested before the cast below, because -1 converted to size_t would be a huge index.
    if (kind < 0 || kind >= kKinds)
        return {};
    return QString::fromLatin1(table[size_t(kind)]);
}
} // namespace

namespace TypeMapping {

QString shortKindName(int kind)
{
    return lookup(kShort, kind);
}

QString shortKindName(const DbField *field)
{
    if (!field)
        return QStringLiteral("Nil");
    return shortKindName(int(field->kind()));
}

QString columnTypeName(int kind, int dbType)
{
    if (kind < 0)
        return {};
    // Kinds from 128 up share the names of the lower ones: 130 becomes 2, NUMBER for Oracle, while
    // 166 becomes 38, past the table's end, and gives the empty text. Negative kinds must leave
    // earlier, since -128 % 128 is 0 and would get a name.
    const int k = kind % 128;
    switch (dbType) {
    case Oracle:
        return lookup(kOracle, k);
    case DB2:
        return lookup(kDb2, k);
    case Interbase:
        return lookup(kInterbase, k);
    default:
        return lookup(kGeneric, k);
    }
}

int currentDbType(Cfg &cfg)
{
    // An absent setting and a std::exception while reading it both end as 0, which selects Oracle.
    try {
        return cfg.GetInt(QStringLiteral("DBType"), 0);
    } catch (const std::exception &) {
        return 0;
    }
}

QString columnTypeName(int kind, Cfg &cfg)
{
    return columnTypeName(kind, currentDbType(cfg));
}

// Takes the number unreduced, unlike columnTypeName(): 130 is not numeric here although its column
// type name is that of 2. Kind 5, Boolean in the generic table, does not count as numeric.
bool isNumericKind(int kind)
{
    switch (kind) {
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 14:
    case 25:
        return true;
    default:
        return false;
    }
}

bool isVarBytesKind(int kind)
{
    return kind == int(FieldKind::VarBytes);
}

bool isMeasurableText(const DbField *field)
{
    if (!field)
        return false;
    try {
        // The order matters: && stops at the first failure, so text() is not called for a null or
        // large-object field.
        return !field->isNull() && !field->isLargeObject() && !field->text().isEmpty();
    } catch (...) {
        return false;
    }
}

bool isLargeObjectField(const DbField *field)
{
    if (!field)
        return false;
    try {
        return field->isLargeObject();
    } catch (...) {
        return false;
    }
}

int saveLargeObject(const DbField *field, const QString &path)
{
    // An exception while asking the field also ends here, because isLargeObjectField() then
    // answers false. SaveFailed therefore stands only for an exception from saveToFile().
    if (!isLargeObjectField(field))
        return SaveNotLargeObject;
    try {
        field->saveToFile(path);
        return SaveOk;
    } catch (...) {
        return SaveFailed;
    }
}

// Codes 4 and 6 are separate cases because their texts differ; the one for 6 ends in a blank.
QString saveResultText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("Нет ошибок");
    case 1:
        return QStringLiteral("Файл не найден");
    case 2:
        return QStringLiteral("Нет доступа к файлу");
    case 3:
        return QStringLiteral("Файл нулевого размера");
    case 4:
        // The fourth letter of the first word is a Latin "e", as the program always showed it.
        return QStringLiteral("Полe не типа BLOB");
    case 5:
        return QStringLiteral("Ошибка работы с указателями");
    case 6:
        return QStringLiteral("Поле не типа BLOB ");
    case 255:
        return QStringLiteral("Неизвестная ошибка");
    default:
        return {};
    }
}

} // namespace TypeMapping
