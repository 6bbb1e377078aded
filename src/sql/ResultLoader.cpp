#include "sql/ResultLoader.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/FieldKinds.h"
#include "sql/ValueText.h"
#include "support/Errors.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>

namespace {
constexpr int kProgressEvery = 256;

// Puts column c of the row `query` stands on: the server's own text where the driver keeps it
// and its conversion would lose something, else the driver's value `value()`.
template<typename Value>
void putCell(ResultStore &store,
             const ValueText::ServerText &server,
             const QSqlQuery &query,
             int c,
             const Value &value)
{
    QString text;
    switch (server.read(query, c, text)) {
    case ValueText::ServerText::Cell::Null:
        store.putNull(c);
        return;
    case ValueText::ServerText::Cell::Value:
        store.putText(c, text);
        return;
    case ValueText::ServerText::Cell::Unknown:
        store.putVariant(c, value());
        return;
    }
}

sqlite3 *sqliteHandle(DbConnection &connection)
{
    if (connection.driverName() != QLatin1String("QSQLITE"))
        return nullptr;
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

// Reads the rows with the engine's own statement; SQLite answers each value with its type.
// `progress` is called every kProgressEvery rows with the store so far; false stops reading.
using Progress = std::function<bool(ResultStore &rows)>;

ResultStore loadSqlite(sqlite3 *db, const QString &sql, const Progress &progress)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> guard(stmt, &sqlite3_finalize);
    if (!stmt)
        throw DatabaseError(QStringLiteral("The statement returns no rows"));
    ResultStore store;
    int sinceProgress = 0;
    const int columns = sqlite3_column_count(stmt);
    if (columns == 0)
        throw DatabaseError(QStringLiteral("The statement returns no rows"));
    for (int c = 0; c < columns; ++c) {
        const char *declared = sqlite3_column_decltype(stmt, c);
        int size = 0;
        const FieldKind kind = declared
                                   ? FieldKinds::kindOfTypeName(QString::fromUtf8(declared), &size)
                                   : FieldKind::Unknown;
        store.addColumn(QString::fromUtf8(sqlite3_column_name(stmt, c)), kind, size);
    }
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
        store.beginRow();
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL:
                store.putNull(c);
                break;
            case SQLITE_INTEGER:
                store.putInteger(c, sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                store.putReal(c, sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT: {
                const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                store.putText(c, p, sqlite3_column_bytes(stmt, c));
                break;
            }
            default: {
                const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt, c));
                store.putBytes(c, p, sqlite3_column_bytes(stmt, c));
                break;
            }
            }
        }
        if (progress && ++sinceProgress == kProgressEvery) {
            sinceProgress = 0;
            if (!progress(store))
                break;
        }
    }
    return store;
}

ResultStore loadAny(DbConnection &connection, const QString &sql, const Progress &progress)
{
    if (!connection.isOpen())
        connection.open();
    if (sqlite3 *db = sqliteHandle(connection))
        return loadSqlite(db, sql, progress);

    DbQuery query(connection, sql);
    query.setForwardOnly(true);
    query.open();
    const QSqlQuery &driverQuery = *query.sqlQuery();
    const ValueText::ServerText server(driverQuery);
    ResultStore store;
    const int columns = query.fieldCount();
    for (int c = 0; c < columns; ++c) {
        const DbColumn &column = query.columns().at(c);
        store.addColumn(column.displayName, server.kind(c, column.kind), column.size);
    }
    int sinceProgress = 0;
    for (bool onRow = !query.eof(); onRow; onRow = query.next()) {
        store.beginRow();
        for (int c = 0; c < columns; ++c)
            putCell(store, server, driverQuery, c, [&] { return query.value(c); });
        if (progress && ++sinceProgress == kProgressEvery) {
            sinceProgress = 0;
            if (!progress(store))
                break;
        }
    }
    return store;
}
} // namespace

ResultStore
LoadResult(DbConnection &connection, const QString &sql, const std::function<bool(int)> &progress)
{
    if (!progress)
        return loadAny(connection, sql, {});
    return loadAny(connection, sql, [&](ResultStore &rows) { return progress(rows.rowCount()); });
}

ResultStore LoadResultInChunks(DbConnection &connection,
                               const QString &sql,
                               const std::function<bool(ResultStore &&chunk)> &deliver,
                               int firstChunkRows)
{
    QElapsedTimer since;
    since.start();
    bool first = true;
    return loadAny(connection, sql, [&](ResultStore &rows) {
        // The first rows go at once; then about every 100 ms, in chunks of whole batches.
        if (!first && since.elapsed() < 100)
            return true;
        if (first && rows.rowCount() < firstChunkRows && since.elapsed() < 50)
            return true;
        first = false;
        since.restart();
        return deliver(rows.takeRows());
    });
}

bool RunStatement(DbConnection &connection, const QString &sql, ResultStore &rows, qint64 &affected)
{
    if (!connection.isOpen())
        connection.open();
    affected = -1;
    if (sqlite3 *db = sqliteHandle(connection)) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
        if (!stmt)
            return false; // nothing but blanks and comments
        const bool returnsRows = sqlite3_column_count(stmt) > 0;
        if (returnsRows) {
            sqlite3_finalize(stmt);
            rows = loadSqlite(db, sql, Progress());
            return true;
        }
        const int rc = sqlite3_step(stmt);
        const QString error = rc == SQLITE_DONE || rc == SQLITE_ROW
                                  ? QString()
                                  : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        if (!error.isEmpty())
            throw DatabaseError(error);
        affected = sqlite3_changes64(db);
        return false;
    }
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    DbStatement::run(query, sql, DbParameters());
    if (!query.isSelect()) {
        affected = query.numRowsAffected();
        return false;
    }
    const ValueText::ServerText server(query);
    ResultStore store;
    const QSqlRecord record = query.record();
    const int columns = record.count();
    for (int c = 0; c < columns; ++c)
        store.addColumn(record.fieldName(c),
                        server.kind(c, FieldKinds::kindOfMetaType(record.field(c).metaType())));
    while (query.next()) {
        store.beginRow();
        for (int c = 0; c < columns; ++c)
            putCell(store, server, query, c, [&] { return query.value(c); });
    }
    rows = std::move(store);
    return true;
}
