/*
 * Remembers the columns of tables per connection and reads them from the database catalogue
 * through Qt. A caller looks a table up, marks it as pending if it is unknown, fetches its columns
 * and stores them, which also ends the pending state. The fetch itself touches neither container,
 * so its result counts only once it has been stored.
 */
#include "sql/ColumnCache.h"
#include "connections/Database.h"
#include "support/Errors.h"
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlRecord>

namespace {
// Folds integer types of different width and sign into one name, and likewise dates and times;
// other types keep Qt's own name, and an invalid type gives an empty string.
QString kindName(const QMetaType &type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QStringLiteral("int");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("double");
    case QMetaType::Bool:
        return QStringLiteral("bool");
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return QStringLiteral("DateTime");
    case QMetaType::QByteArray:
        return QStringLiteral("byte[]");
    case QMetaType::QString:
        return QStringLiteral("string");
    default:
        return type.isValid() ? QString::fromLatin1(type.name()) : QString();
    }
}

QList<ColumnCache::Column> columnsOf(const QSqlDatabase &db, const QString &table)
{
    QList<ColumnCache::Column> out;
    const QSqlRecord record = db.record(table);
    out.reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
        out.append({record.fieldName(i), kindName(record.field(i).metaType())});
    return out;
}
} // namespace

QString ColumnCache::key(const QString &connection, const QString &table)
{
    // The NUL character keeps the two parts apart: "ab" with "c" and "a" with "bc" would otherwise
    // share a key. Only the table name ignores letter case.
    return connection + QChar(0) + table.toCaseFolded();
}

std::optional<QList<ColumnCache::Column>> ColumnCache::find(const QString &connection,
                                                            const QString &table) const
{
    const auto it = m_columns.constFind(key(connection, table));
    // An empty stored list is still a hit, so a table without known columns differs from one never
    // fetched.
    if (it == m_columns.constEnd())
        return std::nullopt;
    return *it;
}

void ColumnCache::store(const QString &connection,
                        const QString &table,
                        const QList<Column> &columns)
{
    m_columns.insert(key(connection, table), columns);
    m_pending.remove(key(connection, table));
}

bool ColumnCache::pending(const QString &connection, const QString &table) const
{
    return m_pending.contains(key(connection, table));
}

void ColumnCache::setPending(const QString &connection, const QString &table, bool on)
{
    // A caller whose fetch fails has to switch the mark off itself, as store is then not reached.
    if (on)
        m_pending.insert(key(connection, table));
    else
        m_pending.remove(key(connection, table));
}

void ColumnCache::clear()
{
    m_columns.clear();
    m_pending.clear();
}

int ColumnCache::tableCount() const
{
    return int(m_columns.size());
}

QList<ColumnCache::Column> ColumnCache::fetch(DbConnection &connection, const QString &table)
{
    if (!connection.isOpen())
        throw DatabaseError(QStringLiteral("The connection is not open"));
    const QSqlDatabase db = connection.database();
    QList<Column> out = columnsOf(db, table);
    const qsizetype dot = table.indexOf(QLatin1Char('.'));
    // For "shop.items" the full name is tried first, then "items"; a name with two dots loses only
    // its first part.
    if (out.isEmpty() && dot >= 0)
        out = columnsOf(db, table.mid(dot + 1));
    return out;
}
