#pragma once
#include "connections/FieldKind.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <vector>

class QSqlQuery;

// How a database value is written as text: one form for the result grids, the table windows
// and the command-line tool.
namespace ValueText {

// The text of a non-NULL value as the Qt driver hands it over: booleans as true/false, reals in
// their shortest exact form, dates and times in ISO form with fractional seconds only when
// there are any, bit arrays as 0/1 digits, UUIDs without braces, bytes of a text column as
// UTF-8. Texts are returned as they are.
QString of(const QVariant &value);

// The text the server itself sent for the values of one result, where the driver keeps it
// (PostgreSQL; MariaDB and MySQL statements run without parameters). It holds what the
// driver's conversion loses: the offset of a timestamp with time zone, microseconds, MariaDB's
// zero dates, times beyond 24 hours, bit strings.
//
// It reads the row the driver stands on and never moves the driver; it describes the result
// the query held when it was attached (attach again after the query runs anew).
class ServerText
{
public:
    ServerText() = default;
    explicit ServerText(const QSqlQuery &query) { attach(query); }
    void attach(const QSqlQuery &query);

    // Whether column c is shown from the server's text rather than from the driver's value.
    bool fromServer(int c) const;
    // Whether column c holds text although the driver hands its values over as bytes
    // (MariaDB's JSON, and texts with a binary collation).
    bool isText(int c) const;
    // The kind of column c for showing it: `described` unless the column holds text the driver
    // calls bytes.
    FieldKind kind(int c, FieldKind described) const;

    enum class Cell { Unknown, Null, Value };
    // Column c of the row the query stands on, as the text shown for it (booleans as
    // true/false, bit strings as 0/1 digits, everything else as the server wrote it).
    Cell read(const QSqlQuery &query, int c, QString &text) const;

private:
    enum class Source { None, Postgres, MySql };
    enum class Form : quint8 { Driver, Server, Bool, Bits, Text };
    Source m_source = Source::None;
    const void *m_result = nullptr; // the driver's result handle the forms were read from
    std::vector<Form> m_forms;
    std::vector<int> m_bits; // bit string length per column (MariaDB)
};

} // namespace ValueText
