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

// `progress` is called every kProgressEvery rows with the store so far; false stops reading.
using Progress = std::function<bool(ResultStore &rows)>;

ResultStore loadAll(ResultCursor &cursor, const Progress &progress)
{
    ResultStore store = cursor.header();
    while (cursor.fetch(store, kProgressEvery) > 0) {
        if (progress && !progress(store))
            break;
    }
    return store;
}

ResultStore loadAny(DbConnection &connection, const QString &sql, const Progress &progress)
{
    ResultCursor cursor(connection, sql);
    return loadAll(cursor, progress);
}
} // namespace

// --- ResultCursor -------------------------------------------------------------------------------

struct ResultCursor::Engine
{
    // SQLite: the engine's own statement, which answers each value with its type.
    sqlite3 *db = nullptr;
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt{nullptr, &sqlite3_finalize};
    // Every other database: the data-access layer's forward-only query.
    std::unique_ptr<DbQuery> query;
    ValueText::ServerText server;
    bool onRow = false;
};

ResultCursor::ResultCursor(DbConnection &connection, const QString &sql)
    : m_engine(std::make_unique<Engine>())
{
    if (!connection.isOpen())
        connection.open();
    Engine &e = *m_engine;
    if ((e.db = sqliteHandle(connection))) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(e.db, text.constData(), int(text.size()), &stmt, nullptr)
            != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(e.db)));
        e.stmt.reset(stmt);
        const int columns = stmt ? sqlite3_column_count(stmt) : 0;
        if (columns == 0)
            throw DatabaseError(QStringLiteral("The statement returns no rows"));
        for (int c = 0; c < columns; ++c) {
            const char *declared = sqlite3_column_decltype(stmt, c);
            int size = 0;
            const FieldKind kind
                = declared ? FieldKinds::kindOfTypeName(QString::fromUtf8(declared), &size)
                           : FieldKind::Unknown;
            m_header.addColumn(QString::fromUtf8(sqlite3_column_name(stmt, c)), kind, size);
        }
        return;
    }
    e.query = std::make_unique<DbQuery>(connection, sql);
    e.query->setForwardOnly(true);
    e.query->open();
    e.server.attach(*e.query->sqlQuery());
    for (int c = 0; c < e.query->fieldCount(); ++c) {
        const DbColumn &column = e.query->columns().at(c);
        m_header.addColumn(column.displayName, e.server.kind(c, column.kind), column.size);
    }
    e.onRow = !e.query->eof();
}

ResultCursor::~ResultCursor() = default;

int ResultCursor::fetch(ResultStore &into, int maxRows)
{
    Engine &e = *m_engine;
    if (m_atEnd)
        return 0;
    const int columns = m_header.columnCount();
    int read = 0;
    if (sqlite3_stmt *stmt = e.stmt.get()) {
        while (read < maxRows) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) {
                m_atEnd = true;
                break;
            }
            if (rc != SQLITE_ROW) {
                m_atEnd = true;
                throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(e.db)));
            }
            into.beginRow();
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_NULL:
                    into.putNull(c);
                    break;
                case SQLITE_INTEGER:
                    into.putInteger(c, sqlite3_column_int64(stmt, c));
                    break;
                case SQLITE_FLOAT:
                    into.putReal(c, sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_TEXT: {
                    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                    into.putText(c, p, sqlite3_column_bytes(stmt, c));
                    break;
                }
                default: {
                    const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt, c));
                    into.putBytes(c, p, sqlite3_column_bytes(stmt, c));
                    break;
                }
                }
            }
            ++read;
        }
        return read;
    }
    DbQuery &query = *e.query;
    const QSqlQuery &driverQuery = *query.sqlQuery();
    while (read < maxRows && e.onRow) {
        into.beginRow();
        for (int c = 0; c < columns; ++c)
            putCell(into, e.server, driverQuery, c, [&] { return query.value(c); });
        ++read;
        e.onRow = query.next();
    }
    if (!e.onRow)
        m_atEnd = true;
    return read;
}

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
            rows = loadAny(connection, sql, Progress());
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
