/*
 * Turns a table's column list into random INSERT statements, runs them in one transaction on
 * request, and writes the text summary of a grid. tableColumns joins the columns of an empty
 * select with the key facts from the catalogue, and insertStatement asks randomValue for one
 * literal per column of that list. fillDirectly executes these statements itself; a script is the
 * same statements kept as text, with scriptSizeEstimate judging its length. No state is kept
 * between calls: generator, row number and first values come in as arguments, so a column list
 * read before a fill holds outdated first values after it.
 */
#include "tables/DataTools.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/SqlNames.h"
#include "support/Errors.h"
#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <iterator>

namespace DataTools {

namespace {
// Both lookups take the length from std::size, so the list can grow or shrink as long as one word
// stays. The words are read as Latin-1.
const char *const kWords[]
    = {"test", "random", "poison", "life", "future", "belive", "feels", "fish", "nuclear"};

// A text kind missing here would count as a number in numberKind and get bare digits instead of a
// quoted word.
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

// These kinds get a hexadecimal literal, whose spelling depends on the driver.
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

// An inner quote is doubled so that it does not end the literal: it's becomes 'it''s'.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''"))
           + QLatin1Char('\'');
}

bool dateKind(FieldKind kind)
{
    return kind == FieldKind::Date || kind == FieldKind::Time || kind == FieldKind::DateTime
           || kind == FieldKind::TimeStamp;
}

// Defined by exclusion, so FieldKind::Unknown and any kind the other tests do not list are treated
// as numbers, both in firstValue and in randomValue.
bool numberKind(FieldKind kind)
{
    return !characterKind(kind) && !byteKind(kind) && !dateKind(kind) && kind != FieldKind::Boolean;
}

// The key columns of a table, by lower-cased name.
struct Keys
{
    // A name can be in both sets, as a serial primary key is; tableColumns then lets autoNumbered
    // win.
    QSet<QString> autoNumbered;
    QSet<QString> distinct;
};

// Reads a whole result as text, NULL becoming an empty string. A statement that cannot be prepared
// or executed gives an empty list rather than an error, so callers see a failed catalogue query as
// "no keys found".
QList<QStringList> rowsOf(DbConnection &connection, const QString &sql, const QString &bound = {})
{
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return {};
    // A null string means the statement has no placeholder; an empty but non-null one would still
    // be bound.
    if (!bound.isNull())
        q.addBindValue(bound);
    QList<QStringList> out;
    if (!q.exec())
        return out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        out << row;
    }
    return out;
}

// Asks Qt's driver first, which works for any database, then adds what the known databases report
// in their own catalogues. Names are lower-cased on the way in, and tableColumns lower-cases its
// side too, so the comparison ignores case.
Keys keysOf(DbConnection &connection, const QString &table)
{
    Keys k;
    QSqlDatabase db = connection.database();
    const QString driver = connection.driverName();
    const QSqlIndex primary = db.primaryIndex(table);
    for (int i = 0; i < primary.count(); ++i)
        k.distinct.insert(primary.fieldName(i).toLower());
    const QSqlRecord record = db.record(table);
    for (int i = 0; i < record.count(); ++i)
        if (record.field(i).isAutoValue())
            k.autoNumbered.insert(record.fieldName(i).toLower());
    if (driver == QLatin1String("QSQLITE")) {
        const QString name = SqlNames::quoteName(table, db.driver());
        // A lone INTEGER PRIMARY KEY is the row id, which SQLite numbers itself.
        QStringList pk;
        QString pkType;
        // In table_info, value 1 is the column name, 2 its declared type and 5 its position in the
        // primary key, 0 for columns outside it.
        for (const QStringList &c :
             rowsOf(connection, QStringLiteral("PRAGMA table_info(%1)").arg(name)))
            if (c.value(5).toInt() > 0) {
                pk << c.value(1);
                pkType = c.value(2);
                k.distinct.insert(c.value(1).toLower());
            }
        // Only the exact type INTEGER on a single key column makes a row id. INT, or a key over
        // two columns, leaves the columns distinct and they get counted values. pkType holds the
        // last key column's type, which is the right one when there is just one.
        if (pk.size() == 1 && pkType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            k.autoNumbered.insert(pk.first().toLower());
        for (const QStringList &index :
             rowsOf(connection, QStringLiteral("PRAGMA index_list(%1)").arg(name))) {
            // Value 2 of index_list is the unique flag; other indexes put no demand on the values.
            if (index.value(2).toInt() != 1)
                continue;
            const QString indexName = SqlNames::quotePart(index.value(1), db.driver());
            // Each column of a unique index over several columns is marked on its own. That is
            // stricter than the index, which only needs the combination to differ, but it lets
            // randomValue treat every column separately.
            for (const QStringList &c :
                 rowsOf(connection, QStringLiteral("PRAGMA index_info(%1)").arg(indexName)))
                k.distinct.insert(c.value(2).toLower());
        }
    } else if (driver == QLatin1String("QPSQL")) {
        // Identity columns have a non-empty attidentity, while serial columns show up as a default
        // that starts with nextval(. to_regclass yields null for a name it cannot resolve, so such
        // a table gives no rows. Positive attnum values leave out the system columns.
        for (const QStringList &c : rowsOf(
                 connection,
                 QStringLiteral("select a.attname, a.attidentity <> '' or coalesce(pg_get_expr("
                                "d.adbin, d.adrelid), '') like 'nextval(%' from pg_attribute a "
                                "left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = "
                                "a.attnum where a.attrelid = to_regclass(?) and a.attnum > 0 and "
                                "not a.attisdropped"),
                 table))
            if (c.value(1) == QLatin1String("true") || c.value(1) == QLatin1String("1"))
                k.autoNumbered.insert(c.value(0).toLower());
        // The primary key's index is unique as well, so this covers it again; the set drops the
        // repeats.
        for (const QStringList &c :
             rowsOf(connection,
                    QStringLiteral("select a.attname from pg_index i join pg_attribute a on "
                                   "a.attrelid = i.indrelid and a.attnum = any(i.indkey) where "
                                   "i.indrelid = to_regclass(?) and i.indisunique"),
                    table))
            k.distinct.insert(c.value(0).toLower());
    } else if (driver == QLatin1String("QMYSQL")) {
        // information_schema keeps schema and table apart, so only the part after the last point
        // is compared: "shop.orders" is looked up as "orders" in the current database.
        const QString bare = table.section(QLatin1Char('.'), -1);
        for (const QStringList &c : rowsOf(
                 connection,
                 QStringLiteral("select column_name, extra from information_schema.columns where "
                                "table_schema = database() and table_name = ?"),
                 bare))
            if (c.value(1).contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
                k.autoNumbered.insert(c.value(0).toLower());
        // non_unique is 0 for the primary key and for unique indexes alike.
        for (const QStringList &c : rowsOf(
                 connection,
                 QStringLiteral("select column_name from information_schema.statistics where "
                                "table_schema = database() and table_name = ? and non_unique = 0"),
                 bare))
            k.distinct.insert(c.value(0).toLower());
    }
    return k;
}

// The first value of a distinct column: above the largest number the table holds, past the
// count of its rows for the others.
qint64 firstValue(DbConnection &connection, const QString &table, const FillColumn &column)
{
    const QSqlDriver *driver = connection.database().driver();
    const QString name = SqlNames::scriptName(table, driver);
    const QString sql = numberKind(column.kind)
                            ? QStringLiteral("select max(%1) from %2")
                                  .arg(SqlNames::scriptPart(column.name, driver), name)
                            : QStringLiteral("select count(*) from %1").arg(name);
    const QList<QStringList> rows = rowsOf(connection, sql);
    bool ok = false;
    const double top = rows.isEmpty() ? 0 : rows.first().value(0).toDouble(&ok);
    return ok ? qint64(std::floor(top)) + 1 : 1;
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
        // The four-argument arg() replaces all markers in one pass, so a label that itself
        // contains %2 is left as it is. A size of 0 prints nothing, and the last field gets no
        // comma.
        text += QStringLiteral("%1 %2 %3 %4 ")
                    .arg(f.label,
                         f.typeName,
                         f.size != 0 ? QLatin1Char('(') + QString::number(f.size) + QLatin1Char(')')
                                     : QString(),
                         i + 1 < fields.size() ? QStringLiteral(",") : QString());
        text += QStringLiteral("\r\n");
        labels << QLatin1Char(' ') + f.label;
    }
    // The labels are filled in last, after both numbers, so a percent sign in a label cannot be
    // taken for a marker. Each label brings its own leading space, so two fields read " ID, NAME".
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
    // The condition is never true, so the result has columns but no rows, whatever the size of the
    // table.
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
    // Measured in UTF-8, where a name outside ASCII takes more bytes than characters. Two
    // statements of 200 bytes together and 1000 rows give 200 * 1000 / 2 = 100000, then 125000
    // with the added quarter.
    for (const QString &statement : sample)
        bytes += statement.toUtf8().size();
    // The longest values are not always in the sample: a quarter more.
    return (bytes * rows / sample.size()) * 5 / 4;
}

QList<FillColumn> tableColumns(DbConnection &connection, const QString &table)
{
    QList<FillColumn> columns;
    // This must come before keysOf, because columnsOf is what opens a closed connection and keysOf
    // does not.
    for (const DbColumn &c : columnsOf(connection, table))
        columns.append({c.name, c.kind, c.size, c.precision});
    const Keys keys = keysOf(connection, table);
    for (FillColumn &c : columns) {
        const QString name = c.name.toLower();
        c.autoNumbered = keys.autoNumbered.contains(name);
        c.distinct = !c.autoNumbered && keys.distinct.contains(name);
        // Runs one extra query on the table for each distinct column. It needs the kind copied
        // above, which decides between max() and count(*).
        if (c.distinct)
            c.first = firstValue(connection, table, c);
    }
    return columns;
}

QString randomValue(const FillColumn &column,
                    const QString &driverName,
                    QRandomGenerator &random,
                    qint64 row)
{
    const FieldKind kind = column.kind;
    if (column.distinct) {
        // Consecutive rows get consecutive numbers, so no random draw can make two rows collide.
        const qint64 n = column.first + row;
        const QString digits = QString::number(n);
        if (characterKind(kind)) {
            const QString word = QString::fromLatin1(kWords[n % qint64(std::size(kWords))]);
            QString text = word + QLatin1Char('_') + digits;
            // The number matters more than the word, so the word is cut first. For n = 12 the text
            // is life_12; size 5 leaves li_12, and size 2 has no room for a word and an
            // underscore, so only the last two digits, 12, remain.
            if (column.size > 0 && text.size() > column.size)
                text = digits.size() + 1 < column.size
                           ? word.left(column.size - digits.size() - 1) + QLatin1Char('_') + digits
                           : digits.right(column.size);
            return quoted(text);
        }
        // n counts days, so n = 12 gives 2000-01-13, with noon as the time of day where the kind
        // has one.
        if (dateKind(kind) && kind != FieldKind::Time) {
            const QDateTime at(QDate(2000, 1, 1).addDays(n), QTime(12, 0));
            return quoted(kind == FieldKind::Date
                              ? at.date().toString(Qt::ISODate)
                              : at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
        // n counts seconds from midnight and wraps after a day: 3661 gives 01:01:01.
        if (kind == FieldKind::Time)
            return quoted(QTime(0, 0).addSecs(int(n % 86400)).toString(QStringLiteral("HH:mm:ss")));
        if (numberKind(kind))
            return digits;
    }
    // Ordinary columns arrive here, and so do distinct Boolean and byte columns, which have no
    // branch in the block above.
    if (characterKind(kind)) {
        QString word = QString::fromLatin1(kWords[random.bounded(int(std::size(kWords)))]);
        if (column.size > 0 && word.size() > column.size)
            word.truncate(column.size);
        return quoted(word);
    }
    // Dates spread over the last ten years, times over the day.
    const QDateTime at(QDate::currentDate().addDays(-qint64(random.bounded(3650))),
                       QTime(0, 0).addSecs(int(random.bounded(86400))));
    switch (kind) {
    case FieldKind::Date:
        return quoted(at.date().toString(Qt::ISODate));
    case FieldKind::Time:
        return quoted(at.time().toString(QStringLiteral("HH:mm:ss")));
    case FieldKind::DateTime:
    case FieldKind::TimeStamp:
        return quoted(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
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
        // Four bytes, or fewer when the column is declared shorter.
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
        // bounded() excludes its limit. Precision 5 with 2 decimals leaves 3 whole digits, so the
        // limit is 1000 and the largest value 999; with no whole digits the limit is 1 and the
        // value is 0.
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
                        QRandomGenerator &random,
                        qint64 row)
{
    QStringList names;
    QStringList values;
    for (const FillColumn &c : columns) {
        // Skipping before both appends keeps names and values in step.
        if (c.autoNumbered)
            continue;
        names << SqlNames::scriptPart(c.name, driver);
        values << randomValue(c, driverName, random, row);
    }
    const QString name = SqlNames::scriptName(table, driver);
    // When the database numbers every column, no name is left to list, and MySQL spells such an
    // insert differently from the others.
    if (names.isEmpty())
        return driverName == QLatin1String("QMYSQL")
                   ? QStringLiteral("insert into %1 () values ();\r\n").arg(name)
                   : QStringLiteral("insert into %1 default values;\r\n").arg(name);
    return QStringLiteral("insert into %1 (%2) values (%3);\r\n")
        .arg(name, names.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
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
    // The transaction is driven by plain statements, so each path out of this function has to end
    // it with COMMIT or ROLLBACK.
    connection.execute(QStringLiteral("BEGIN"));
    try {
        for (qint64 row = 1; row <= rows; ++row) {
            if (stop.load()) {
                summary.stopped = true;
                break;
            }
            // Rows count from 1 for messages and progress but from 0 for values, so the first row
            // gets exactly column.first.
            QString sql = insertStatement(table, columns, driverName, driver, random, row - 1);
            sql.chop(3); // ";\r\n"
            // A refused row undoes only itself.
            connection.execute(QStringLiteral("SAVEPOINT dbe_fill"));
            try {
                connection.execute(sql);
                connection.execute(QStringLiteral("RELEASE SAVEPOINT dbe_fill"));
                ++summary.inserted;
            } catch (const DatabaseError &e) {
                // An error that arrives once stop is set is taken as part of stopping, not as a
                // refused row; the rollback below then clears the savepoint too.
                if (stop.load()) {
                    summary.stopped = true;
                    break;
                }
                connection.execute(QStringLiteral("ROLLBACK TO SAVEPOINT dbe_fill"));
                ++summary.refused;
                // Only the first ten messages are kept, but refused goes on counting.
                if (summary.errors.size() < kErrorsKept)
                    summary.errors << QStringLiteral("Row %1: %2").arg(row).arg(e.message());
            }
            if (progress && (row % 100 == 0 || row == rows))
                progress(row);
        }
    } catch (...) {
        // A failing ROLLBACK is swallowed so that the caller gets the error that ended the fill,
        // not the one from cleaning up.
        try {
            connection.execute(QStringLiteral("ROLLBACK"));
        } catch (const AppError &) {
        }
        throw;
    }
    if (summary.stopped) {
        connection.execute(QStringLiteral("ROLLBACK"));
        // The rollback removed the rows counted so far; refused and errors keep what was seen
        // before the stop.
        summary.inserted = 0;
        return summary;
    }
    connection.execute(QStringLiteral("COMMIT"));
    return summary;
}

} // namespace DataTools
