#pragma once
#include "connections/FieldKind.h"
#include <QList>
#include <QString>
#include <QVariant>

class QSqlQuery;

// A named input parameter of a statement. The text names it ":name"; the name is kept without
// the colon and compares without regard to case.
struct DbParameter
{
    QString name;
    FieldKind kind = FieldKind::Unknown;
    int size = 0; // characters of a typed value, bytes of a file's content
    QVariant value;
};

// The parameters of a query or command, in the order they were added.
class DbParameters
{
public:
    // Adds or replaces `name`. A null `value` binds NULL; `kind` Unknown is taken from the
    // value's type; `size` -1 is the number of characters of the value's text.
    DbParameter &add(const QString &name,
                     const QVariant &value,
                     FieldKind kind = FieldKind::Unknown,
                     int size = -1);
    // Adds `name` with the content of the file: bytes for FieldKind::Blob, UTF-8 text for
    // FieldKind::Memo; the size is the file's size in bytes. FileError when it cannot be read.
    DbParameter &
    addFromFile(const QString &name, const QString &path, FieldKind kind = FieldKind::Blob);
    void remove(const QString &name);
    void clear() { m_items.clear(); }

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const DbParameter &at(int i) const { return m_items.at(i); }
    DbParameter &at(int i) { return m_items[i]; }
    // The parameter of that name (with or without the colon), or nullptr.
    DbParameter *find(const QString &name);
    const QList<DbParameter> &items() const { return m_items; }

    // Binds to a query prepared from `sql` every parameter that `sql` names.
    void bindTo(QSqlQuery &query, const QString &sql) const;

private:
    QList<DbParameter> m_items;
};
