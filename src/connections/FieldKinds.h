#pragma once
#include "connections/FieldKind.h"
#include <QString>
#include <QVariant>

class QSqlField;

// What the layer knows of one result column, the same on every database.
struct DbColumn
{
    QString name;        // the column name as the database reports it
    QString displayName; // the caption shown to the user; the name unless changed
    FieldKind kind = FieldKind::Unknown;
    // Declared length: characters for character kinds, bytes for byte kinds, the digits after
    // the decimal point for BCD kinds; 0 when the type has none (integers, TEXT, BLOB...).
    int size = 0;
    int precision = 0; // total digits of a BCD kind when known, else 0
    bool autoValue = false;
    QString typeName; // the database's own type name where known (SQLite), else empty
};

namespace FieldKinds {

// The kind of a value of this Qt type, for columns and parameters whose driver type says nothing
// more; Unknown for types no kind stands for.
FieldKind kindOfMetaType(const QMetaType &type);

// Describes a column of a result of the Qt SQL driver `driver` ("QSQLITE", "QPSQL", "QMYSQL",
// "QODBC", ...). `declaredType` is the declared column type where the driver exposes it
// (SQLite), otherwise empty; `field` carries the driver's type code (QSqlField::typeID).
DbColumn describe(const QString &driver, const QSqlField &field, const QString &declaredType = {});

// The kind and size of a declared SQL type name such as "VARCHAR(20)", "NUMERIC(10,2)",
// "TIMESTAMP", "BLOB" (SQLite and other declared-type sources); Unknown for an empty name.
FieldKind kindOfTypeName(const QString &typeName, int *size = nullptr, int *precision = nullptr);

// Converts a driver's value to the form of the kind: QDate, QTime, QDateTime, bool,
// QByteArray for byte kinds, QString for character kinds; exact numbers (BCD) stay the database's
// text. A value that does not convert is returned unchanged; a null stays null.
QVariant normalize(FieldKind kind, const QVariant &value);

// The exact decimal text of a scaled integer (Firebird's NUMERIC(p,s)) that a driver handed over
// through a double: the nearest number of `scale` decimals, "12.3456" for 12.345600000000001.
// Exact while the unscaled integer fits a double's 53 bits (15 digits and more); a larger value,
// a null and anything that is no number are returned unchanged.
QVariant scaledExact(const QVariant &value, int scale);

// Small integer, integer, word, float, currency, BCD, auto-increment, large integer.
bool isNumeric(FieldKind kind);
// The large-object kinds: binary and character large objects (BLOB, memo, graphic, ...).
bool isLargeObject(FieldKind kind);
// Kinds whose values are bytes rather than text.
bool isBinary(FieldKind kind);

} // namespace FieldKinds
