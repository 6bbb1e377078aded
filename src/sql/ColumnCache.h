#pragma once
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class DbConnection;

// The columns of tables as code completion offers them after "table." or "alias.": read from
// the catalogue on first use and kept per connection (its connection string) for the run, so
// that a lost connection still completes what was read before. UI thread only; fetch() runs
// on the connection's own thread.
class ColumnCache
{
public:
    struct Column
    {
        QString name;
        QString type; // a short kind name: "int", "string", "double", "DateTime", ...
    };

    // The columns known for `table`; none before they were fetched.
    std::optional<QList<Column>> find(const QString &connection, const QString &table) const;
    void store(const QString &connection, const QString &table, const QList<Column> &columns);
    // A fetch is on its way: no second one is started.
    bool pending(const QString &connection, const QString &table) const;
    void setPending(const QString &connection, const QString &table, bool on);
    void clear();
    int tableCount() const;

    // Reads the columns of `table` from the catalogue of the open `connection`; when none are
    // found and the name holds a ".", the part after the first "." is tried. Throws
    // DatabaseError when the connection is closed.
    static QList<Column> fetch(DbConnection &connection, const QString &table);

private:
    static QString key(const QString &connection, const QString &table);
    QHash<QString, QList<Column>> m_columns;
    QSet<QString> m_pending;
};
