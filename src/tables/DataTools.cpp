#include "tables/DataTools.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/SqlNames.h"
#include "support/Errors.h"
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <cmath>
#include <iterator>

namespace DataTools {

namespace {
const char *const kWords[]
    = {"test", "random", "poison", "life", "future", "belive", "feels", "fish", "nuclear"};

bool characterKind(FieldKind kind)
{
    switch (kind) {
    case FieldKind::String:
    case FieldKind::FixedChar:
    case FieldKind::WideString:
    case FieldKind::Memo:
    case FieldKind::FmtMemo:
    case FieldKind::OraClob:
        return true;
    default:
        return false;
    }
}

bool byteKind(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Bytes:
    case FieldKind::VarBytes:
    case FieldKind::Blob:
    case FieldKind::Graphic:
    case FieldKind::TypedBinary:
    case FieldKind::OraBlob:
        return true;
    default:
        return false;
    }
}

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''"))
           + QLatin1Char('\'');
}
} // namespace

QString description(const QList<GridField> &fields, int recordCount)
{
    QString text;
    QStringList labels;
    for (int i = 0; i < fields.size(); ++i) {
        const GridField &f = fields.at(i);
        if (i == 0)
            text += QStringLiteral("    ");
        text += QStringLiteral("%1 %2 %3 %4 ")
                    .arg(f.label,
                         f.typeName,
                         f.size != 0 ? QLatin1Char('(') + QString::number(f.size) + QLatin1Char(')')
                                     : QString(),
                         i + 1 < fields.size() ? QStringLiteral(",") : QString());
        text += QStringLiteral("\r\n");
        labels << QLatin1Char(' ') + f.label;
    }
    text += QStringLiteral(
                "---\r\n Records count : %1  \r\n Fields count : %2 \r\n All fields : %3 ")
                .arg(recordCount)
                .arg(fields.size())
                .arg(labels.join(QLatin1Char(',')));
    return text;
}

QList<DbColumn> columnsOf(DbConnection &connection, const QString &table)
{
    if (!connection.isOpen())
        connection.open();
    DbQuery query(connection,
                  QStringLiteral("select * from ")
                      + SqlNames::scriptName(table, connection.database().driver())
                      + QStringLiteral(" where 1 = 0"));
    query.open();
    return query.columns();
}

qint64 scriptSizeEstimate(const QStringList &sample, qint64 rows)
{
    if (sample.isEmpty() || rows <= 0)
        return 0;
    qint64 bytes = 0;
    for (const QString &statement : sample)
        bytes += statement.toUtf8().size();
    // The longest values are not always in the sample: a quarter more.
    return (bytes * rows / sample.size()) * 5 / 4;
}

QList<FillColumn> tableColumns(DbConnection &connection, const QString &table)
{
    QList<FillColumn> columns;
    for (const DbColumn &c : columnsOf(connection, table))
        columns.append({c.name, c.kind, c.size, c.precision});
    return columns;
}

QString randomValue(const FillColumn &column, const QString &driverName, QRandomGenerator &random)
{
    const FieldKind kind = column.kind;
    if (characterKind(kind)) {
        QString word = QString::fromLatin1(kWords[random.bounded(int(std::size(kWords)))]);
        if (column.size > 0 && word.size() > column.size)
            word.truncate(column.size);
        return quoted(word);
    }
    const QDateTime now = QDateTime::currentDateTime();
    switch (kind) {
    case FieldKind::Date:
        return quoted(now.date().toString(Qt::ISODate));
    case FieldKind::Time:
        return quoted(now.time().toString(QStringLiteral("HH:mm:ss")));
    case FieldKind::DateTime:
    case FieldKind::TimeStamp:
        return quoted(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case FieldKind::Boolean: {
        const bool value = random.bounded(2) == 1;
        if (driverName == QLatin1String("QPSQL"))
            return value ? QStringLiteral("true") : QStringLiteral("false");
        return value ? QStringLiteral("1") : QStringLiteral("0");
    }
    default:
        break;
    }
    if (byteKind(kind)) {
        int bytes = 4;
        if (column.size > 0 && column.size < bytes)
            bytes = column.size;
        QByteArray data(bytes, Qt::Uninitialized);
        for (char &b : data)
            b = char(random.bounded(256));
        const QString hex = QString::fromLatin1(data.toHex());
        if (driverName == QLatin1String("QPSQL"))
            return QStringLiteral("'\\x") + hex + QStringLiteral("'::bytea");
        return QStringLiteral("X'") + hex + QLatin1Char('\'');
    }
    int limit = 10000;
    if ((kind == FieldKind::BCD || kind == FieldKind::FMTBcd) && column.precision > 0) {
        // The digits left before the point.
        const int whole = column.precision - column.size;
        limit = whole <= 0 ? 1 : whole >= 4 ? 10000 : int(std::pow(10, whole));
    } else if (kind == FieldKind::SmallInt && driverName == QLatin1String("QMYSQL")) {
        // MySQL and MariaDB read TINYINT (BOOLEAN included) as a small integer: up to 127.
        limit = 100;
    }
    return QString::number(random.bounded(limit));
}

QString insertStatement(const QString &table,
                        const QList<FillColumn> &columns,
                        const QString &driverName,
                        const QSqlDriver *driver,
                        QRandomGenerator &random)
{
    QStringList names;
    QStringList values;
    for (const FillColumn &c : columns) {
        names << SqlNames::scriptPart(c.name, driver);
        values << randomValue(c, driverName, random);
    }
    return QStringLiteral("insert into %1 (%2) values (%3);\r\n")
        .arg(SqlNames::scriptName(table, driver),
             names.join(QLatin1Char(',')),
             values.join(QLatin1Char(',')));
}

FillSummary fillDirectly(DbConnection &connection,
                         const QString &table,
                         const QList<FillColumn> &columns,
                         qint64 rows,
                         const std::atomic<bool> &stop,
                         const std::function<void(qint64 done)> &progress)
{
    constexpr int kErrorsKept = 10;
    if (!connection.isOpen())
        connection.open();
    const QSqlDriver *driver = connection.database().driver();
    const QString driverName = connection.driverName();
    QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
    FillSummary summary;
    connection.execute(QStringLiteral("BEGIN"));
    try {
        for (qint64 row = 1; row <= rows; ++row) {
            if (stop.load()) {
                summary.stopped = true;
                break;
            }
            QString sql = insertStatement(table, columns, driverName, driver, random);
            sql.chop(3); // ";\r\n"
            // A refused row undoes only itself.
            connection.execute(QStringLiteral("SAVEPOINT dbe_fill"));
            try {
                connection.execute(sql);
                connection.execute(QStringLiteral("RELEASE SAVEPOINT dbe_fill"));
                ++summary.inserted;
            } catch (const DatabaseError &e) {
                if (stop.load()) {
                    summary.stopped = true;
                    break;
                }
                connection.execute(QStringLiteral("ROLLBACK TO SAVEPOINT dbe_fill"));
                ++summary.refused;
                if (summary.errors.size() < kErrorsKept)
                    summary.errors << QStringLiteral("Row %1: %2").arg(row).arg(e.message());
            }
            if (progress && (row % 100 == 0 || row == rows))
                progress(row);
        }
    } catch (...) {
        try {
            connection.execute(QStringLiteral("ROLLBACK"));
        } catch (const AppError &) {
        }
        throw;
    }
    if (summary.stopped) {
        connection.execute(QStringLiteral("ROLLBACK"));
        summary.inserted = 0;
        return summary;
    }
    connection.execute(QStringLiteral("COMMIT"));
    return summary;
}

} // namespace DataTools
