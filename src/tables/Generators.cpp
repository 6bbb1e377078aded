#include "tables/Generators.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "support/Cfg.h"
#include "tables/TypeMapping.h"
#include <QRegularExpression>
#include <QSqlDriver>

namespace TableScripts {

QString quoteString(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString valueLiteral(const DbField &field)
{
    if (field.isNull())
        return QStringLiteral("NULL");
    if (TypeMapping::isNumericKind(field.kind()))
        return field.text();
    return quoteString(field.text());
}

void OneFieldInfo(const DbField &fld, QString &result, bool lst)
{
    result += valueLiteral(fld);
    if (lst)
        result += QLatin1Char(',');
}

QString fieldList(const QStringList &labels)
{
    QString list;
    for (int i = 0; i < labels.size(); ++i) {
        if (i > 0)
            list += QLatin1Char(',');
        list += QLatin1Char(' ') + labels.at(i);
    }
    return list;
}

QString selectScript(const QString &table, const QStringList &labels, bool selectStar)
{
    const QString fields = selectStar || labels.isEmpty() ? QStringLiteral("*") : fieldList(labels);
    return QStringLiteral("Select %1 from %2;").arg(fields, table);
}

QString insertScript(const QString &table, const QStringList &labels, const QList<DbField> &row)
{
    QString values;
    for (int i = 0; i < row.size(); ++i)
        OneFieldInfo(row.at(i), values, i + 1 < row.size());
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);").arg(table, fieldList(labels), values);
}

QString updateScript(const QString &table, const DbField *field)
{
    const QString name = field ? field->name() : QString();
    const QString value = field ? valueLiteral(*field) : QString();
    return QStringLiteral("UPDATE %1 SET %2 = %3;").arg(table, name, value);
}

QString deleteScript(const QString &table)
{
    return QStringLiteral("Delete from %1;").arg(table);
}

bool isPlainIdentifier(const QString &name)
{
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)*$"));
    return plain.match(name).hasMatch();
}

QString quotedTableName(const QString &name, const QSqlDriver *driver)
{
    if (name.isEmpty() || !driver || isPlainIdentifier(name)
        || driver->isIdentifierEscaped(name, QSqlDriver::TableName))
        return name;
    return driver->escapeIdentifier(name, QSqlDriver::TableName);
}

QString tableReference(const QString &table,
                       const QString &schema,
                       bool quoteNames,
                       const QSqlDriver *driver)
{
    const auto part = [&](const QString &name) {
        return quoteNames ? quotedTableName(name, driver) : name;
    };
    if (schema.isEmpty())
        return part(table);
    return part(schema) + QLatin1Char('.') + part(table);
}

int rowLimit(Cfg &cfg)
{
    bool ok = false;
    const int limit
        = cfg.GetString(QStringLiteral("RecLimit5"), QStringLiteral("10000")).trimmed().toInt(&ok);
    return ok ? limit : 5000;
}

qint64 tableRowCount(DbConnection &connection, const QString &table)
{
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
