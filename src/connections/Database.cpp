/*
 * Opens and closes a Qt SQL connection described by a connection string and keeps track of the
 * data sets that use it. open() parses the string, lets the provider registry turn it into driver
 * settings, asks for a login if required and registers the database under a name of its own. Data
 * sets enter themselves in the connection's list; closing notifies them before the database goes
 * away, and destroying the connection clears their pointers to it. Failures while opening go
 * through fail(), which drops the half-open database and throws.
 */
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "support/Errors.h"
#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sql.h>
#include <sqlext.h>

namespace {

// Gives each connection a distinct Qt name; the counter returns its old value, so the first is
// "dbe_connection_1".
QAtomicInt s_connectionCount;

QString odbcInfo(const QSqlDatabase &db, SQLUSMALLINT what)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || db.driverName() != QLatin1String("QODBC"))
        return QString();
    // The variant holds the ODBC handle itself, so its data is a pointer to the handle. The driver
    // check above must come first, since other drivers keep other types there.
    SQLHDBC hdbc = *static_cast<const SQLHANDLE *>(handle.constData());
    char buffer[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(hdbc, what, buffer, sizeof(buffer), &length)))
        return QString();
    return QString::fromUtf8(buffer);
}

} // namespace

// Prefers the database's own message to the driver's and never returns an empty text.
QString sqlErrorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error");
    return text;
}

// --- DbAttached --------------------------------------------------------------------------------

DbAttached::DbAttached(DbConnection &connection)
    : m_connection(&connection)
{
    connection.m_attached.append(this);
}

DbAttached::~DbAttached()
{
    // The pointer is null when the connection was destroyed first; its list no longer exists then.
    if (m_connection)
        m_connection->m_attached.removeOne(this);
}

DbConnection &DbAttached::openConnection() const
{
    if (!m_connection)
        throw DatabaseError(QStringLiteral("The connection of this data set was destroyed"));
    if (!m_connection->isOpen())
        throw DatabaseError(QStringLiteral("Connection is not open"));
    return *m_connection;
}

// --- DbConnection ------------------------------------------------------------------------------

DbConnection::DbConnection()
    : m_name(QStringLiteral("dbe_connection_%1").arg(s_connectionCount.fetchAndAddRelaxed(1) + 1))
{}

DbConnection::DbConnection(const QString &connectionString)
    : DbConnection()
{
    m_connectionString = connectionString;
}

DbConnection::~DbConnection()
{
    // Data sets are told of the closing while the connection is still whole; only then are their
    // pointers cleared, so that a data set living longer does not reach into a destroyed object.
    close();
    for (DbAttached *a : std::as_const(m_attached))
        a->m_connection = nullptr;
    m_attached.clear();
}

void DbConnection::setConnectionString(const QString &text)
{
    // An open connection keeps running with its old settings; the new text counts from the next
    // open() after a close().
    m_connectionString = text;
}

QString DbConnection::displayString() const
{
    try {
        return ConnectionString::parse(m_connectionString).toDisplayString();
    } catch (const AppError &) {
        return QStringLiteral("(connection string not readable)");
    }
}

const ProviderInfo *DbConnection::provider() const
{
    try {
        return ProviderRegistry::find(
            ConnectionString::parse(m_connectionString).value(QStringLiteral("Provider")));
    } catch (const AppError &) {
        return nullptr;
    }
}

bool DbConnection::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

void DbConnection::open()
{
    // A second call while open changes nothing, so callers may open without checking first.
    if (isOpen())
        return;
    const ConnectionString cs = ConnectionString::parse(m_connectionString);
    DriverSettings s = ProviderRegistry::settingsFor(cs, m_options);
    if (m_loginPrompt) {
        if (!m_loginHandler)
            throw DatabaseError(QStringLiteral("No login prompt is available for this connection"));
        QString user = s.userName;
        // The handler gets the user name from the settings but an empty password, and its answers
        // replace both.
        QString password;
        if (!m_loginHandler(user, password))
            throw DatabaseError(QStringLiteral("Login cancelled by the user"));
        s.userName = user;
        s.password = password;
    }

    // Removes a database left registered under this name, for example one that is no longer open,
    // before the name is used again.
    dropDatabase();
    m_db = QSqlDatabase::addDatabase(s.driver, m_name);
    // Exact numbers (NUMERIC, DECIMAL) come as the server's text, never through a double.
    // SQLite's driver would answer its reals as 15-digit text instead, so it keeps doubles.
    if (s.driver != QLatin1String("QSQLITE"))
        m_db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    m_db.setHostName(s.hostName);
    if (s.port > 0)
        m_db.setPort(s.port);
    m_db.setDatabaseName(s.databaseName);
    m_db.setUserName(s.userName);
    m_db.setPassword(s.password);
    m_db.setConnectOptions(s.connectOptions);
    if (!m_db.open()) {
        QString message = sqlErrorText(m_db.lastError());
        if (!s.file.isEmpty())
            message = QStringLiteral("Cannot open database file \"%1\": %2").arg(s.file, message);
        fail(message, s.password);
    }
    if (s.driver == QLatin1String("QSQLITE")) {
        // SQLite opens any file lazily; reading its schema tells a database from other files.
        QSqlQuery probe(m_db);
        if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
            const QString message = QStringLiteral("Cannot open database file \"%1\": %2")
                                        .arg(s.file, sqlErrorText(probe.lastError()));
            // The query must let go of the database before fail() removes it, as Qt warns about
            // queries still in use. Its error text was read above for that reason.
            probe = QSqlQuery();
            fail(message, s.password);
        }
    }
}

// Always throws, so open() never continues past it. Callers build the message first, because the
// database holding the error is dropped here.
void DbConnection::fail(const QString &message, const QString &password)
{
    dropDatabase();
    QString text = message;
    // An empty or very short password would match all over the message and garble it.
    if (password.size() >= 3)
        text.replace(password, QStringLiteral("*****"));
    throw DatabaseError(text);
}

void DbConnection::closeAttached()
{
    // Loops over a copy, because a data set destroyed during the call removes itself from
    // m_attached.
    const QList<DbAttached *> attached = m_attached;
    for (DbAttached *a : attached)
        a->connectionClosing();
}

void DbConnection::close()
{
    closeAttached();
    dropDatabase();
}

void DbConnection::dropDatabase()
{
    if (!m_db.isValid() && !QSqlDatabase::contains(m_name))
        return;
    if (m_db.isValid())
        m_db.close();
    // Qt expects no handle to the connection to be alive when it is removed, so this one is
    // emptied first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QString DbConnection::version()
{
    return QStringLiteral("Qt SQL ") + QLatin1String(qVersion());
}

QString DbConnection::serverVersion() const
{
    if (!isOpen())
        return QString();
    const QString driver = m_db.driverName();
    // If neither name nor version can be read, only the blank between them is left and trimming
    // makes the result empty.
    if (driver == QLatin1String("QODBC"))
        return QString(odbcInfo(m_db, SQL_DBMS_NAME) + ' ' + odbcInfo(m_db, SQL_DBMS_VER))
            .trimmed();
    QString sql;
    if (driver == QLatin1String("QSQLITE"))
        sql = QStringLiteral("select 'SQLite ' || sqlite_version()");
    else if (driver == QLatin1String("QPSQL") || driver == QLatin1String("QMYSQL"))
        sql = QStringLiteral("select version()");
    else if (driver == QLatin1String("QIBASE"))
        sql = QStringLiteral(
            "select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database");
    else if (driver == QLatin1String("QOCI"))
        sql = QStringLiteral("select banner from v$version where rownum = 1");
    QSqlQuery q(m_db);
    // Drivers without a query above, and queries that fail or give no row, yield an empty text
    // instead of an error.
    if (sql.isEmpty() || !q.exec(sql) || !q.next())
        return QString();
    return q.value(0).toString();
}

qint64 DbConnection::execute(const QString &sql)
{
    DbCommand command(*this);
    return command.execute(sql);
}
