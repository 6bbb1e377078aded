/*
 * Writes SELECT, INSERT, UPDATE and DELETE texts for a table from its column names and the fields
 * of a row, and also reads the row limit setting and counts a table's rows. Values become SQL
 * literals in valueLiteral and names are quoted through SqlNames with the driver given. The UPDATE
 * and DELETE texts share rowCondition, which picks the record by its key columns. Only
 * tableRowCount touches the database; the script functions just return text.
 */
#include "tables/Generators.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/FieldKinds.h"
#include "connections/SqlNames.h"
#include "support/Cfg.h"
#include <QLocale>
#include <cmath>

namespace TableScripts {

// Doubling the quotes keeps the text one literal: O'Brien becomes 'O''Brien'.
QString quoteString(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString valueLiteral(const DbField &field)
{
    // NULL is tested first, since the type switch below would write a null number or text as an
    // ordinary value.
    if (field.isNull())
        return QStringLiteral("NULL");
    const QVariant &value = field.value();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // Infinity and NaN have no numeric literal in SQL, so they are written as quoted text.
        if (!std::isfinite(number))
            return quoteString(field.text());
        // The shortest form that reads back as the same double: 0.1 stays 0.1, with a point
        // whatever the locale.
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return quoteString(field.text());
    }
}

// Appends to `result` instead of replacing it. `lst` is true when another value follows, so the
// last one gets no comma.
void OneFieldInfo(const DbField &fld, QString &result, bool lst)
{
    result += valueLiteral(fld);
    if (lst)
        result += QLatin1Char(',');
}

// Each name has a space before it, the first one too: A and B give " A, B".
QString fieldList(const QStringList &columns, const QSqlDriver *driver)
{
    QString list;
    for (int i = 0; i < columns.size(); ++i) {
        if (i > 0)
            list += QLatin1Char(',');
        list += QLatin1Char(' ') + SqlNames::quotePart(columns.at(i), driver);
    }
    return list;
}

QString selectScript(const QString &table,
                     const QStringList &columns,
                     bool selectStar,
                     const QSqlDriver *driver)
{
    // An empty column list falls back to "*", which keeps the statement complete.
    const QString fields
        = selectStar || columns.isEmpty() ? QStringLiteral("*") : fieldList(columns, driver);
    return QStringLiteral("Select %1 from %2;").arg(fields, quotedTableName(table, driver));
}

// Columns and values are matched by position alone, so `columns` and `row` must have the same
// order and length; nothing here checks that.
QString insertScript(const QString &table,
                     const QStringList &columns,
                     const QList<DbField> &row,
                     const QSqlDriver *driver)
{
    QString values;
    for (int i = 0; i < row.size(); ++i)
        OneFieldInfo(row.at(i), values, i + 1 < row.size());
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
        .arg(quotedTableName(table, driver), fieldList(columns, driver), values);
}

namespace {
// Given key columns decide alone, whatever the case of their names. Without them, each field that
// is not binary takes part in the condition.
bool isKey(const DbField &field, const QStringList &keyColumns)
{
    if (!keyColumns.isEmpty())
        return keyColumns.contains(field.name(), Qt::CaseInsensitive);
    return !FieldKinds::isBinary(field.kind()) && field.value().typeId() != QMetaType::QByteArray;
}
} // namespace

QString
rowCondition(const QList<DbField> &row, const QStringList &keyColumns, const QSqlDriver *driver)
{
    QStringList terms;
    for (const DbField &field : row) {
        if (!isKey(field, keyColumns))
            continue;
        const QString name = SqlNames::quotePart(field.name(), driver);
        // A comparison with "= NULL" is never true in SQL, so a null key needs IS NULL. An ID of 7
        // and a null NAME give "ID = 7 AND NAME IS NULL", apart from quoting.
        if (field.isNull())
            terms << name + QStringLiteral(" IS NULL");
        else
            terms << name + QStringLiteral(" = ") + valueLiteral(field);
    }
    return terms.join(QStringLiteral(" AND "));
}

// The new value comes from `field` and the condition from `row`, so the key values in `row` must
// be those still stored in the table.
QString updateScript(const QString &table,
                     const DbField *field,
                     const QList<DbField> &row,
                     const QStringList &keyColumns,
                     const QSqlDriver *driver)
{
    const QString name = field ? SqlNames::quotePart(field->name(), driver) : QString();
    const QString value = field ? valueLiteral(*field) : QString();
    return QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4;")
        .arg(quotedTableName(table, driver), name, value, rowCondition(row, keyColumns, driver));
}

QString deleteScript(const QString &table,
                     const QList<DbField> &row,
                     const QStringList &keyColumns,
                     const QSqlDriver *driver)
{
    return QStringLiteral("Delete from %1 WHERE %2;")
        .arg(quotedTableName(table, driver), rowCondition(row, keyColumns, driver));
}

QString quotedTableName(const QString &name, const QSqlDriver *driver)
{
    return SqlNames::quoteName(name, driver);
}

QString tableReference(const QString &table, const QString &schema, const QSqlDriver *driver)
{
    if (schema.isEmpty())
        return quotedTableName(table, driver);
    // Schema and table are joined first and quoted as one dotted name.
    return quotedTableName(schema + QLatin1Char('.') + table, driver);
}

int rowLimit(Cfg &cfg)
{
    bool ok = false;
    const int limit
        = cfg.GetString(QStringLiteral("RecLimit5"), QStringLiteral("10000")).trimmed().toInt(&ok);
    // The limit is 10000 when the setting is absent, but 5000 when its text is not a whole number.
    // Zero and negative numbers are returned as they are.
    return ok ? limit : 5000;
}

qint64 tableRowCount(DbConnection &connection, const QString &table)
{
    // Opens a closed connection and leaves it open afterwards.
    if (!connection.isOpen())
        connection.open();
    DbQuery query(connection);
    query.setSql(QStringLiteral("select count(*) as val from ")
                 + quotedTableName(table, connection.database().driver()));
    query.open();
    const qint64 count = query.fieldByName(QStringLiteral("Val")).value().toLongLong();
    query.close();
    return count;
}

} // namespace TableScripts
