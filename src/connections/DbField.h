#pragma once
#include "connections/FieldKinds.h"
#include <QByteArray>
#include <QString>
#include <QVariant>

// One field of the current row of a query or row set: the column's description and the value
// read when the field was taken (a copy; moving the query on does not change it). The column
// description belongs to the query and must outlive the field.
class DbField
{
public:
    DbField(const DbColumn &column, QVariant value)
        : m_column(&column)
        , m_value(std::move(value))
    {}

    const DbColumn &column() const { return *m_column; }
    const QString &name() const { return m_column->name; }
    const QString &displayName() const { return m_column->displayName; }
    FieldKind kind() const { return m_column->kind; }
    int size() const { return m_column->size; }

    bool isNull() const { return m_value.isNull(); }
    // The value in the form of the field's kind (see FieldKinds::normalize).
    const QVariant &value() const { return m_value; }

    // The value as text, the same on every database: empty for NULL, "True"/"False",
    // dates "yyyy-MM-dd", times "HH:mm:ss", date-times "yyyy-MM-dd HH:mm:ss" (with ".zzz"
    // when there are milliseconds), floats with up to 15 significant digits, bytes one
    // character per byte (Latin-1).
    QString text() const;
    // The text shown in a grid cell: like text(), but "(BLOB)" for a non-null binary large
    // object.
    QString displayText() const;
    // True for a true Boolean, a non-zero number, or "true"/"t"/"yes"/"y"/"1"; false for NULL
    // and their opposites. ConvertError for any other text.
    bool asBoolean() const;

    bool isNumeric() const { return FieldKinds::isNumeric(kind()); }
    bool isLargeObject() const { return FieldKinds::isLargeObject(kind()); }
    bool isBinary() const { return FieldKinds::isBinary(kind()); }

    // The value's bytes: binary values as they are, text as UTF-8, empty for NULL.
    QByteArray bytes() const;
    // Number of bytes of the value (bytes().size()).
    qint64 dataSize() const;
    // Writes bytes() to `path`, replacing the file; FileError when it cannot be written.
    void saveToFile(const QString &path) const;

private:
    const DbColumn *m_column;
    QVariant m_value;
};
