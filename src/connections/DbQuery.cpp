/*
 * Runs SQL through QtSql and walks the rows it returns. DbQuery and DbCommand both go through
 * DbStatement::run(), which chooses between direct and prepared execution and turns a failure into
 * DatabaseError. DbQuery::open() then describes the columns, settles the row count and stands on
 * the first row; from there setPosition() keeps the eof and bof flags in step with the cursor, and
 * checkRow() guards the reading of values. A map shared by all threads, guarded by a mutex, lets
 * one thread cancel the statement another is running.
 */
#include "connections/DbQuery.h"
#include "support/Errors.h"
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QThread>
#include <mutex>
#include <unordered_map>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace {

// The declared type of column i of a SQLite statement, empty for expressions.
QString sqliteDeclaredType(const QSqlQuery &query, int i)
{
    const QSqlResult *result = query.result();
    const QVariant handle = result ? result->handle() : QVariant();
    // The type name is checked before the cast below. The variant stores the statement pointer
    // itself, so its data is read as a pointer to that pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return QString();
    sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(handle.constData());
    if (!stmt)
        return QString();
    const char *decl = sqlite3_column_decltype(stmt, i);
    return decl ? QString::fromUtf8(decl) : QString();
}

// The data source's type name of column i of an ODBC statement.
QString odbcTypeName(const QSqlQuery &query, int i)
{
    const QSqlResult *result = query.result();
    const QVariant handle = result ? result->handle() : QVariant();
    if (!handle.isValid())
        return QString();
    // No type check here: the cast relies on describe() calling this only for the QODBC driver.
    SQLHSTMT stmt = *static_cast<const SQLHANDLE *>(handle.constData());
    if (!stmt)
        return QString();
    char name[128] = {};
    SQLSMALLINT length = 0;
    // ODBC numbers result columns from 1, so column i is asked for as i + 1. A failed call gives
    // an empty name, not an error.
    if (!SQL_SUCCEEDED(SQLColAttribute(
            stmt, SQLUSMALLINT(i + 1), SQL_DESC_TYPE_NAME, name, sizeof(name), &length, nullptr)))
        return QString();
    return QString::fromUtf8(name);
}

} // namespace

// --- DbStatement -------------------------------------------------------------------------------

QString DbStatement::leadingKeyword(const QString &sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace() || c == '(') {
            ++i;
        } else if (c == '-' && i + 1 < n && sql.at(i + 1) == '-') {
            // Stops on the line break itself, which the next round skips as a blank. "-- note", a
            // line break and "(select 1)" thus give "SELECT".
            while (i < n && sql.at(i) != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && sql.at(i + 1) == '*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed comment swallows the rest of the text, and the keyword is then empty.
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && (sql.at(j).isLetter() || sql.at(j) == '_'))
        ++j;
    return sql.mid(i, j - i).toUpper();
}

namespace {
// The ODBC statement each thread runs now, for Stop from another thread: SQLCancel needs the
// statement's handle, which exists only once the statement is prepared.
std::mutex g_runningLock;
// Read and changed only under g_runningLock. There is one entry per thread, present only while a
// RunningStatement lives.
std::unordered_map<QThread *, SQLHSTMT> g_running;

// Marks the ODBC statement of `query` as running on this thread until destroyed.
class RunningStatement
{
public:
    explicit RunningStatement(const QSqlQuery &query)
    {
        const QSqlResult *result = query.result();
        const QVariant handle = result ? result->handle() : QVariant();
        if (!handle.isValid() || handle.metaType().sizeOf() != int(sizeof(SQLHSTMT)))
            return;
        const std::lock_guard lock(g_runningLock);
        g_running[QThread::currentThread()] = *static_cast<const SQLHSTMT *>(handle.constData());
        m_marked = true;
    }
    ~RunningStatement()
    {
        if (!m_marked)
            return;
        const std::lock_guard lock(g_runningLock);
        g_running.erase(QThread::currentThread());
    }
    // A copy would erase the entry on its own destruction while the statement is still running.
    RunningStatement(const RunningStatement &) = delete;
    RunningStatement &operator=(const RunningStatement &) = delete;

private:
    // Set once an entry was stored, so the destructor erases only what this object added.
    bool m_marked = false;
};

bool isOdbc(const QSqlQuery &query)
{
    return query.driver() && qstrcmp(query.driver()->metaObject()->className(), "QODBCDriver") == 0;
}

// Whether preparing `sql` leaves it as written: Qt reads ":name" and "?" outside quotes as
// placeholders (in comments too), so such a text runs directly instead.
bool preparesAsWritten(const QString &sql)
{
    // The test does not look at quotes: a literal '10:30' counts as a placeholder too and merely
    // sends the text down the direct path. A cast such as "a::int" does not match.
    static const QRegularExpression placeholder(QStringLiteral("\\?|(?<!:):[A-Za-z0-9_]"));
    return !sql.contains(placeholder);
}
} // namespace

bool DbStatement::cancelRunning(QThread *thread)
{
    // Held during SQLCancel as well: the running thread needs the same lock to remove its entry,
    // so run() cannot return and let the statement be freed in the middle of the call.
    const std::lock_guard lock(g_runningLock);
    const auto found = g_running.find(thread);
    if (found == g_running.end())
        return false;
    // False also when the driver refuses the cancel, not just when nothing is registered.
    return SQL_SUCCEEDED(SQLCancel(found->second));
}

void DbStatement::run(QSqlQuery &query, const QString &sql, const DbParameters &parameters)
{
    bool ok = false;
    // Parameters always force a prepare. Without them only ODBC text free of placeholder
    // look-alikes is prepared; everything else runs directly and is never entered in g_running, so
    // cancelRunning() cannot find it.
    if (parameters.isEmpty() && !(isOdbc(query) && preparesAsWritten(sql))) {
        ok = query.exec(sql);
    } else {
        // Prepared first, so that an ODBC statement can be stopped while it runs.
        ok = query.prepare(sql);
        if (ok) {
            parameters.bindTo(query, sql);
            // Lives to the end of this block, so the entry covers just the exec() and is gone
            // before an error is thrown.
            const RunningStatement running(query);
            ok = query.exec();
        }
    }
    if (!ok)
        throw DatabaseError(sqlErrorText(query.lastError()));
}

qint64 DbStatement::affectedRows(const QSqlQuery &query, const QString &sql)
{
    // Comes before the keyword test, so a WITH that only reads, or an INSERT that returns rows,
    // answers -1.
    if (query.isSelect())
        return -1;
    static const QStringList changing = {QStringLiteral("INSERT"),
                                         QStringLiteral("UPDATE"),
                                         QStringLiteral("DELETE"),
                                         QStringLiteral("REPLACE"),
                                         QStringLiteral("MERGE"),
                                         QStringLiteral("WITH")};
    // Other statements are filtered out because a driver's count may mean nothing for them;
    // SQLite, for one, keeps the count of the last data change after a CREATE TABLE.
    if (!changing.contains(leadingKeyword(sql)))
        return -1;
    return query.numRowsAffected();
}

QList<DbColumn> DbStatement::describe(const QSqlQuery &query, const QString &driver)
{
    QList<DbColumn> columns;
    const QSqlRecord record = query.record();
    columns.reserve(record.count());
    const bool sqlite = driver == QLatin1String("QSQLITE");
    const bool odbc = driver == QLatin1String("QODBC");
    for (int i = 0; i < record.count(); ++i) {
        // For other drivers the declared type stays empty, and FieldKinds::describe() has only the
        // record's field to go by.
        const QString declared = sqlite ? sqliteDeclaredType(query, i)
                                 : odbc ? odbcTypeName(query, i)
                                        : QString();
        columns.append(FieldKinds::describe(driver, record.field(i), declared));
    }
    return columns;
}

// --- DbQuery -----------------------------------------------------------------------------------

DbQuery::DbQuery(DbConnection &connection, const QString &sql)
    : DbAttached(connection)
    , m_sql(sql)
{}

DbQuery::~DbQuery() = default;

int DbQuery::open()
{
    close();
    DbConnection &connection = openConnection();
    auto query = std::make_unique<QSqlQuery>(connection.database());
    // Has to come before the statement runs; QtSql fixes the cursor mode at execution.
    query->setForwardOnly(m_forwardOnly);
    DbStatement::run(*query, m_sql, m_parameters);
    if (!query->isSelect())
        throw DatabaseError(QStringLiteral("The statement does not return a result set"));
    // Taken over only now, so a statement that fails or returns no rows leaves this object closed.
    m_query = std::move(query);
    describeColumns();

    m_recordCount = -1;
    if (m_query->driver()->hasFeature(QSqlDriver::QuerySize)) {
        m_recordCount = m_query->size();
    } else if (!m_forwardOnly) {
        // Walked rather than asked of last(): not every ODBC driver reports row numbers.
        m_recordCount = 0;
        // With three rows, first() counts one, two calls of next() make it three and the next call
        // fails, leaving the cursor past the end.
        if (m_query->first()) {
            do
                ++m_recordCount;
            while (m_query->next());
        }
    }
    // For a scrollable query first() also brings the cursor back from the count. The count must be
    // settled by now, since setPosition() reads it to recognise an empty result.
    if (m_forwardOnly)
        setPosition(m_query->next(), true);
    else
        setPosition(m_query->first(), true);
    return m_recordCount;
}

void DbQuery::describeColumns()
{
    m_columns
        = DbStatement::describe(*m_query, connection() ? connection()->driverName() : QString());
}

void DbQuery::close()
{
    // A DbField keeps a pointer into m_columns, so fields taken earlier must not be used after
    // this.
    m_query.reset();
    m_columns.clear();
    m_recordCount = -1;
    // Both flags are true while closed, so a loop that runs until eof() ends at once.
    m_eof = true;
    m_bof = true;
}

qint64 DbQuery::execute()
{
    close();
    // A local query is used, so m_query stays empty and the object still reads as closed
    // afterwards.
    QSqlQuery query(openConnection().database());
    DbStatement::run(query, m_sql, m_parameters);
    return DbStatement::affectedRows(query, m_sql);
}

// Records where a move ended; `forward` tells which end was passed when no row was hit. With three
// rows, next() from row 2 sets only eof, and prior() from row 0 sets only bof. An empty result
// sets both.
void DbQuery::setPosition(bool onRow, bool forward)
{
    if (onRow) {
        m_eof = false;
        m_bof = false;
    } else if (forward) {
        m_eof = true;
        // The cursor is asked as well because a forward-only count may be -1, which cannot show
        // that the result is empty.
        m_bof = recordCount() == 0 || (m_query && m_query->at() == QSql::BeforeFirstRow);
    } else {
        m_bof = true;
        m_eof = recordCount() == 0;
    }
}

bool DbQuery::first()
{
    if (!m_query)
        return false;
    // A forward-only query may still call first() before its first row or while standing on it;
    // beyond that the rows are gone.
    if (m_forwardOnly && m_query->at() != 0 && m_query->at() != QSql::BeforeFirstRow)
        throw DatabaseError(QStringLiteral("Cannot move back on a forward-only query"));
    // Already on row 0, nothing is fetched again. This matters for forward-only, where another
    // next() would move on to row 1.
    const bool on = m_query->at() == 0 || (m_forwardOnly ? m_query->next() : m_query->first());
    setPosition(on, true);
    return on;
}

bool DbQuery::next()
{
    // Only eof blocks the move: after prior() has run off the start, next() comes back to the
    // first row.
    if (!m_query || m_eof)
        return false;
    const bool on = m_query->next();
    setPosition(on, true);
    return on;
}

bool DbQuery::prior()
{
    // The mirror of next(): from past the end, where only eof is set, this returns to the last
    // row.
    if (!m_query || m_bof)
        return false;
    if (m_forwardOnly)
        throw DatabaseError(QStringLiteral("Cannot move back on a forward-only query"));
    const bool on = m_query->previous();
    setPosition(on, false);
    return on;
}

bool DbQuery::last()
{
    if (!m_query)
        return false;
    const bool on = m_query->last();
    setPosition(on, true);
    return on;
}

bool DbQuery::seek(int row)
{
    if (!m_query)
        return false;
    // A miss is recorded as a forward move, so eof() turns true whichever way the row lay.
    const bool on = m_query->seek(row);
    setPosition(on, true);
    return on;
}

int DbQuery::recNo() const
{
    // The flags go first because at() gives negative markers off the rows, such as -2 after the
    // last one.
    if (!m_query || m_eof || m_bof)
        return -1;
    return m_query->at();
}

QStringList DbQuery::fieldNames() const
{
    QStringList names;
    names.reserve(m_columns.size());
    for (const DbColumn &c : m_columns)
        names << c.name;
    return names;
}

int DbQuery::indexOf(const QString &name) const
{
    // When a join yields two columns of the same name the first one wins; the other is reachable
    // only by index.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void DbQuery::checkRow() const
{
    if (!m_query)
        throw DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // isValid() is tested besides the flags because a reader using sqlQuery() can move the cursor
    // without updating them.
    if (m_eof || m_bof || !m_query->isValid())
        throw DatabaseError(QStringLiteral("No current record"));
}

QVariant DbQuery::value(int i) const
{
    checkRow();
    if (i < 0 || i >= m_columns.size())
        throw DatabaseError(QStringLiteral("Field index %1 out of range").arg(i));
    const DbColumn &column = m_columns.at(i);
    // Through QIBASE, a BCD column takes its own conversion, which needs the column's size; with
    // size 0 it is normalized like the rest.
    if (column.kind == FieldKind::BCD && column.size > 0 && connection()
        && connection()->driverName() == QLatin1String("QIBASE"))
        return FieldKinds::scaledExact(m_query->value(i), column.size);
    return FieldKinds::normalize(column.kind, m_query->value(i));
}

DbField DbQuery::field(int i) const
{
    // Read first, because value() checks the row and the index before m_columns.at(i) relies on
    // them.
    QVariant v = value(i);
    return DbField(m_columns.at(i), std::move(v));
}

DbField DbQuery::fieldByName(const QString &name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return field(i);
}

// --- DbCommand ---------------------------------------------------------------------------------

DbCommand::DbCommand(DbConnection &connection, const QString &text)
    : DbAttached(connection)
    , m_text(text)
{}

qint64 DbCommand::execute()
{
    // The query lives only for this call, so the command holds no driver objects between runs and
    // has nothing to drop when the connection closes.
    QSqlQuery query(openConnection().database());
    DbStatement::run(query, m_text, m_parameters);
    return DbStatement::affectedRows(query, m_text);
}

qint64 DbCommand::execute(const QString &text)
{
    // The new text stays for later runs and the parameters are kept; those it does not name are
    // skipped when binding.
    m_text = text;
    return execute();
}
