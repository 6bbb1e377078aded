#pragma once
#include "connections/ConnectionString.h"
#include "connections/Providers.h"
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class DbConnection;
class QSqlError;

// The database's own message of a QtSql error (its database text, else the driver text).
QString sqlErrorText(const QSqlError &error);

// Something that runs on a connection (query, command, row set). The connection tells it to
// let go of its driver objects before it closes; the object then reads as closed.
class DbAttached
{
public:
    explicit DbAttached(DbConnection &connection);
    virtual ~DbAttached();
    DbAttached(const DbAttached &) = delete;
    DbAttached &operator=(const DbAttached &) = delete;

    // The connection, or nullptr once it was destroyed.
    DbConnection *connection() const { return m_connection; }

protected:
    // Called by the connection before it closes or is destroyed: drop every QSqlQuery/model.
    virtual void connectionClosing() = 0;
    // The connection, or DatabaseError when it is gone or not open.
    DbConnection &openConnection() const;

private:
    friend class DbConnection;
    DbConnection *m_connection;
};

// A database connection driven by an OLE DB style connection string (see Providers.h for the
// pairs each provider reads). Each object owns one QSqlDatabase connection of a unique name,
// removed when the object is destroyed; it belongs to the thread that opens it. Queries,
// commands and row sets made on it are closed when it closes; they may outlive it (they then
// read as closed).
//
// Errors: DatabaseError with the database's own message; the password never appears in it.
class DbConnection
{
public:
    // Asked for the login when the login prompt is on: the user name arrives filled from the
    // connection string; answer false to cancel.
    using LoginHandler = std::function<bool(QString &user, QString &password)>;

    DbConnection();
    explicit DbConnection(const QString &connectionString);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // The string takes effect at the next open(); it does not close an open connection.
    void setConnectionString(const QString &text);
    const QString &connectionString() const { return m_connectionString; }
    // The connection string with the password replaced by "*****", for messages and logs.
    QString displayString() const;

    void setLoginPrompt(bool on) { m_loginPrompt = on; }
    bool loginPrompt() const { return m_loginPrompt; }
    void setLoginHandler(LoginHandler handler) { m_loginHandler = std::move(handler); }
    // Lets open() create a missing SQLite database file (as "Mode=Create" in the string does).
    void setCreateIfMissing(bool on) { m_options.createIfMissing = on; }

    // Seconds; defaults 15 and 30. Both take effect at the next open().
    int connectionTimeout() const { return m_options.connectionTimeout; }
    void setConnectionTimeout(int seconds) { m_options.connectionTimeout = seconds; }
    int commandTimeout() const { return m_options.commandTimeout; }
    void setCommandTimeout(int seconds) { m_options.commandTimeout = seconds; }

    // Opens with the current string (does nothing when already open). With the login prompt on
    // the login handler is asked first; DatabaseError when there is none or it is cancelled,
    // when the provider is unknown or unavailable, and when the database refuses.
    void open();
    // Closes the queries, commands and row sets on it, then the connection. Safe when closed.
    void close();
    bool isOpen() const;

    // The provider of the open connection (of the string when closed); nullptr when unknown.
    const ProviderInfo *provider() const;
    // The open QSqlDatabase (invalid when closed) and its connection name.
    QSqlDatabase database() const { return m_db; }
    const QString &connectionName() const { return m_name; }
    QString driverName() const { return m_db.driverName(); }

    // The data-access layer's version text, e.g. "Qt SQL 6.4.2".
    static QString version();
    // The database server's version text where the driver tells it, else empty.
    QString serverVersion() const;

    // Convenience: executes `sql` (see DbCommand::execute) and answers the affected rows.
    qint64 execute(const QString &sql);

private:
    friend class DbAttached;
    void closeAttached();
    void dropDatabase();
    [[noreturn]] void fail(const QString &message, const QString &password);

    QString m_name;
    QString m_connectionString;
    ConnectOptions m_options;
    bool m_loginPrompt = false;
    LoginHandler m_loginHandler;
    QSqlDatabase m_db;
    QList<DbAttached *> m_attached;
};
