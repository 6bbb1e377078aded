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
#include <cstdlib>
#include <libpq-fe.h>
#include <limits>
#include <mysql.h>
#include <sqlite3.h>
#include <utility>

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

PGconn *postgresHandle(DbConnection &connection)
{
    if (connection.driverName() != QLatin1String("QPSQL"))
        return nullptr;
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0
            && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.data());
}

// How a PostgreSQL column's text becomes a cell: the same cells the driver's values and the
// server texts ValueText::ServerText keeps make on the data-access layer's path.
enum class PgForm : quint8 {
    Text,    // as the server wrote it (texts, dates, times, reals, decimals, UUIDs, arrays...)
    Bool,    // true/false
    Int,     // a 32-bit integer, read as the driver reads it
    BigInt,  // a 64-bit integer
    Bytes,   // bytea, decoded
    Currency // money: a real when it reads as one, else its text
};

// The PostgreSQL type identifiers that decide a column's form and the value type the driver
// describes it with.
enum : Oid {
    kPgBool = 16,
    kPgBytea = 17,
    kPgInt8 = 20,
    kPgInt2 = 21,
    kPgInt4 = 23,
    kPgRegProc = 24,
    kPgXid = 28,
    kPgCid = 29,
    kPgFloat4 = 700,
    kPgFloat8 = 701,
    kPgMoney = 790,
    kPgDate = 1082,
    kPgTime = 1083,
    kPgTimestamp = 1114,
    kPgTimestampTz = 1184,
    kPgTimeTz = 1266,
    kPgBit = 1560,
    kPgVarBit = 1562,
    kPgNumeric = 1700,
};

PgForm pgForm(Oid type)
{
    switch (type) {
    case kPgBool:
        return PgForm::Bool;
    case kPgBytea:
        return PgForm::Bytes;
    case kPgInt8:
        return PgForm::BigInt;
    case kPgInt2:
    case kPgInt4:
    case kPgRegProc:
    case kPgXid:
    case kPgCid:
        return PgForm::Int;
    case kPgMoney:
        return PgForm::Currency;
    default:
        return PgForm::Text;
    }
}

// The value type the driver gives a column of `type`, which describes the column.
QMetaType pgMetaType(Oid type)
{
    switch (type) {
    case kPgBool:
        return QMetaType(QMetaType::Bool);
    case kPgInt8:
        return QMetaType(QMetaType::LongLong);
    case kPgInt2:
    case kPgInt4:
    case kPgRegProc:
    case kPgXid:
    case kPgCid:
        return QMetaType(QMetaType::Int);
    case kPgNumeric:
    case kPgFloat4:
    case kPgFloat8:
        return QMetaType(QMetaType::Double);
    case kPgDate:
        return QMetaType(QMetaType::QDate);
    case kPgTime:
    case kPgTimeTz:
        return QMetaType(QMetaType::QTime);
    case kPgTimestamp:
    case kPgTimestampTz:
        return QMetaType(QMetaType::QDateTime);
    case kPgBytea:
        return QMetaType(QMetaType::QByteArray);
    default:
        return QMetaType(QMetaType::QString);
    }
}

// Column c of a PostgreSQL result described as the data-access layer describes it: length and
// precision from the type modifier (numeric: digits and scale; bit strings: bits; character
// types: characters).
DbColumn pgColumn(const PGresult *result, int c)
{
    const Oid type = PQftype(result, c);
    int length = PQfsize(result, c);
    int precision = PQfmod(result, c);
    constexpr int kHeader = 4; // the type modifier counts a varlena header
    switch (type) {
    case kPgTimestamp:
    case kPgTimestampTz:
        precision = 3;
        break;
    case kPgNumeric:
        if (precision != -1) {
            length = precision >> 16;
            precision = (precision - kHeader) & 0xffff;
        }
        break;
    case kPgBit:
    case kPgVarBit:
        length = precision;
        precision = -1;
        break;
    default:
        if (length == -1 && precision >= kHeader) {
            length = precision - kHeader;
            precision = -1;
        }
        break;
    }
    QSqlField field(QString::fromUtf8(PQfname(result, c)), pgMetaType(type));
    field.setLength(length);
    field.setPrecision(precision);
    field.setSqlType(int(type));
    return FieldKinds::describe(QStringLiteral("QPSQL"), field);
}

int hexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// The bytes of a bytea value in its text form: "\\x" and hex digits, or the older escaped
// form, which the client library decodes.
void putPgBytes(ResultStore &store, int c, const char *text, int length, QByteArray &buffer)
{
    if (length >= 2 && text[0] == '\\' && text[1] == 'x') {
        buffer.resize((length - 2) / 2);
        char *out = buffer.data();
        int n = 0;
        for (int i = 2; i + 1 < length; i += 2) {
            const int hi = hexDigit(text[i]);
            const int lo = hexDigit(text[i + 1]);
            if (hi < 0 || lo < 0)
                break;
            out[n++] = char((hi << 4) | lo);
        }
        store.putBytes(c, out, n);
        return;
    }
    size_t size = 0;
    unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
    if (!bytes)
        throw DatabaseError(QStringLiteral("Out of memory"));
    store.putBytes(c, reinterpret_cast<const char *>(bytes), int(size));
    PQfreemem(bytes);
}

QString pgError(const PGresult *result, PGconn *pg)
{
    QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : "").trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error");
    return text;
}

MYSQL *mySqlHandle(DbConnection &connection)
{
    if (connection.driverName() != QLatin1String("QMYSQL"))
        return nullptr;
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "MYSQL*") != 0
            && qstrcmp(handle.typeName(), "st_mysql*") != 0))
        return nullptr;
    return *static_cast<MYSQL *const *>(handle.data());
}

// How a MySQL/MariaDB column's text becomes a cell, as on the data-access layer's path.
enum class MyForm : quint8 {
    Text,  // as the server wrote it (texts, decimals, reals, dates and times)
    Bytes, // bytes of a binary column
    Int,   // a signed integer
    UInt,  // an unsigned integer; beyond 64-bit signed held as a decimal
    Bits,  // BIT(n): its 0/1 digits
};

// The value type the driver gives a column, which describes the column.
QMetaType myMetaType(const MYSQL_FIELD &field)
{
    const bool isUnsigned = field.flags & UNSIGNED_FLAG;
    switch (field.type) {
    case MYSQL_TYPE_TINY:
        return QMetaType(isUnsigned ? QMetaType::UChar : QMetaType::Char);
    case MYSQL_TYPE_SHORT:
        return QMetaType(isUnsigned ? QMetaType::UShort : QMetaType::Short);
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        return QMetaType(isUnsigned ? QMetaType::UInt : QMetaType::Int);
    case MYSQL_TYPE_YEAR:
        return QMetaType(QMetaType::Int);
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_LONGLONG:
        return QMetaType(isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong);
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return QMetaType(QMetaType::Double);
    case MYSQL_TYPE_DATE:
        return QMetaType(QMetaType::QDate);
    case MYSQL_TYPE_TIME:
        return QMetaType(QMetaType::QTime);
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return QMetaType(QMetaType::QDateTime);
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY:
        return QMetaType((field.flags & BINARY_FLAG) ? QMetaType::QByteArray : QMetaType::QString);
    default:
        return QMetaType(QMetaType::QString);
    }
}

DbColumn myColumn(const MYSQL_FIELD &field)
{
    QSqlField f(QString::fromUtf8(field.name), myMetaType(field));
    f.setLength(int(field.length));
    f.setPrecision(int(field.decimals));
    f.setSqlType(int(field.type));
    f.setAutoValue(field.flags & AUTO_INCREMENT_FLAG);
    return FieldKinds::describe(QStringLiteral("QMYSQL"), f);
}

// Column c's form: the server's text where ValueText::ServerText keeps it, else what the
// driver's value of `type` becomes in the store.
MyForm myForm(const MYSQL_FIELD &field)
{
    switch (field.type) {
    case MYSQL_TYPE_BIT:
        return MyForm::Bits;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
    case MYSQL_TYPE_YEAR: // four digits, 0000 included
        return MyForm::Text;
    default:
        break;
    }
    switch (myMetaType(field).id()) {
    case QMetaType::Char:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return MyForm::Int;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return MyForm::UInt;
    case QMetaType::QByteArray:
        // A text column the server flags binary (JSON is one) still names its character set.
        return field.charsetnr != 63 ? MyForm::Text : MyForm::Bytes;
    default:
        return MyForm::Text;
    }
}

// The bits of a BIT(n) value, sent as big-endian bytes, as n 0/1 digits.
void putMyBits(
    ResultStore &store, int c, const char *value, qsizetype length, int width, QByteArray &buffer)
{
    const int bits = width > 0 ? width : int(length * 8);
    buffer.resize(bits);
    for (int i = 0; i < bits; ++i) {
        const int fromEnd = bits - 1 - i; // bit number, 0 the lowest
        const qsizetype byte = length - 1 - fromEnd / 8;
        const bool set = byte >= 0 && ((uchar(value[byte]) >> (fromEnd % 8)) & 1);
        buffer[i] = set ? '1' : '0';
    }
    store.putText(c, buffer.constData(), bits);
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
    // PostgreSQL: the statement sent on the driver's connection, its rows taken one by one.
    PGconn *pg = nullptr;
    bool pgSent = false;       // results remain to be taken from the connection
    PGresult *pgRow = nullptr; // a row taken but not yet put
    std::vector<PgForm> pgForms;
    QString pendingFailure; // the failure that ends the result, reported after its rows
    QByteArray bytes;       // bytea values decoded, bit strings written
    // MySQL and MariaDB: the statement's rows streamed from the server as they are read.
    MYSQL *my = nullptr;
    MYSQL_RES *myResult = nullptr;
    QString myConnection; // for a second session that stops the statement
    std::vector<MyForm> myForms;
    std::vector<int> myBits; // BIT(n) widths

    ~Engine()
    {
        if (myResult)
            leaveMy();
        if (pgRow)
            PQclear(pgRow);
        if (pgSent) {
            // Stopped before the end: the server is asked to stop sending, and whatever it
            // already sent is read away so that the connection takes the next statement.
            if (PGcancel *cancel = PQgetCancel(pg)) {
                char message[256];
                PQcancel(cancel, message, int(sizeof message));
                PQfreeCancel(cancel);
            }
            drainPg();
        }
    }

    // Reads the connection's remaining results; answers the first failure among them.
    QString drainPg()
    {
        QString failure;
        while (PGresult *r = PQgetResult(pg)) {
            const ExecStatusType status = PQresultStatus(r);
            if (failure.isEmpty() && (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE))
                failure = ::pgError(r, pg);
            PQclear(r);
        }
        pgSent = false;
        return failure;
    }

    // Sends the statement and reads its first result: the columns of its rows, or a
    // DatabaseError.
    void startPg(const QString &sql, ResultStore &header)
    {
        const QByteArray text = sql.toUtf8();
        if (!PQsendQuery(pg, text.constData()))
            throw DatabaseError(::pgError(nullptr, pg));
        pgSent = true;
        PQsetSingleRowMode(pg);
        PGresult *first = PQgetResult(pg);
        const ExecStatusType status = first ? PQresultStatus(first) : PGRES_FATAL_ERROR;
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
            QString failure = status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE
                                  ? ::pgError(first, pg)
                                  : QStringLiteral("The statement does not return a result set");
            if (first)
                PQclear(first);
            drainPg();
            throw DatabaseError(failure);
        }
        const int columns = PQnfields(first);
        pgForms.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c) {
            const DbColumn column = pgColumn(first, c);
            header.addColumn(column.displayName, column.kind, column.size);
            pgForms.push_back(pgForm(PQftype(first, c)));
        }
        pgRow = first;
    }

    // Frees the streamed result (which reads its rows to the end) and the results of further
    // statements; answers the first failure.
    QString finishMy()
    {
        QString failure;
        if (myResult) {
            mysql_free_result(myResult);
            myResult = nullptr;
        }
        while (mysql_more_results(my)) {
            if (mysql_next_result(my) > 0) {
                failure = QString::fromUtf8(mysql_error(my));
                break;
            }
            if (MYSQL_RES *more = mysql_store_result(my))
                mysql_free_result(more);
        }
        return failure;
    }

    // A streamed result left before its end (a window closed, a caller that stops): the server
    // keeps sending every row, and the connection takes the next statement only once they are
    // read. A short rest is read away; a longer one is cut short by stopping the statement from
    // a second session, as Stop does.
    void leaveMy()
    {
        constexpr int kReadAwayRows = 10000;
        int rest = 0;
        while (mysql_fetch_row(myResult)) {
            if (++rest == kReadAwayRows) {
                stopMyStatement();
                break;
            }
        }
        finishMy();
    }

    void stopMyStatement() const
    {
        try {
            DbConnection killer(myConnection);
            killer.setConnectionTimeout(5);
            killer.open();
            killer.execute(QStringLiteral("KILL QUERY %1").arg(mysql_thread_id(my)));
        } catch (const AppError &) {
            // The rest is read away instead.
        }
    }

    void startMy(const QString &sql, ResultStore &header)
    {
        const QByteArray text = sql.toUtf8();
        if (mysql_real_query(my, text.constData(), text.size()) != 0)
            throw DatabaseError(QString::fromUtf8(mysql_error(my)));
        myResult = mysql_use_result(my);
        if (!myResult) {
            const QString failure
                = mysql_errno(my) != 0
                      ? QString::fromUtf8(mysql_error(my))
                      : QStringLiteral("The statement does not return a result set");
            finishMy();
            throw DatabaseError(failure);
        }
        const int columns = int(mysql_num_fields(myResult));
        myForms.reserve(size_t(columns));
        myBits.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c) {
            const MYSQL_FIELD &field = *mysql_fetch_field_direct(myResult, unsigned(c));
            const DbColumn column = myColumn(field);
            const MyForm form = myForm(field);
            FieldKind kind = column.kind;
            if (form == MyForm::Bits)
                kind = FieldKind::String;
            else if (field.charsetnr != 63 && (field.flags & BINARY_FLAG)
                     && myMetaType(field).id() == QMetaType::QByteArray)
                kind = kind == FieldKind::Blob       ? FieldKind::Memo
                       : kind == FieldKind::Bytes    ? FieldKind::FixedChar
                       : kind == FieldKind::VarBytes ? FieldKind::String
                                                     : kind;
            header.addColumn(column.displayName, kind, column.size);
            myForms.push_back(form);
            myBits.push_back(form == MyForm::Bits ? int(field.length) : 0);
        }
    }

    void putMyRow(ResultStore &into,
                  MYSQL_ROW row,
                  const unsigned long *lengths,
                  const ResultStore &header)
    {
        into.beginRow();
        const int columns = int(myForms.size());
        for (int c = 0; c < columns; ++c) {
            const char *text = row[c];
            if (!text) {
                into.putNull(c);
                continue;
            }
            const int length = int(lengths[c]);
            switch (myForms[size_t(c)]) {
            case MyForm::Text:
                into.putText(c, text, length);
                break;
            case MyForm::Bytes:
                if (header.column(c).storage == ResultStore::Storage::Bytes)
                    into.putBytes(c, text, length);
                else
                    into.putText(c, text, length);
                break;
            case MyForm::Int:
                into.putInteger(c, QByteArray::fromRawData(text, length).toLongLong());
                break;
            case MyForm::UInt: {
                const quint64 v = QByteArray::fromRawData(text, length).toULongLong();
                if (v <= quint64(std::numeric_limits<qint64>::max()))
                    into.putInteger(c, qint64(v));
                else
                    into.putDecimal(c, QString::number(v));
                break;
            }
            case MyForm::Bits:
                putMyBits(into, c, text, length, myBits[size_t(c)], bytes);
                break;
            }
        }
    }

    void putPgRow(ResultStore &into, const PGresult *row)
    {
        into.beginRow();
        const int columns = int(pgForms.size());
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(row, 0, c)) {
                into.putNull(c);
                continue;
            }
            const char *text = PQgetvalue(row, 0, c);
            const int length = PQgetlength(row, 0, c);
            switch (pgForms[size_t(c)]) {
            case PgForm::Text:
                into.putText(c, text, length);
                break;
            case PgForm::Bool:
                if (text[0] == 't')
                    into.putText(c, "true", 4);
                else
                    into.putText(c, "false", 5);
                break;
            case PgForm::Int:
                into.putInteger(c, int(std::strtol(text, nullptr, 10)));
                break;
            case PgForm::BigInt:
                into.putInteger(c, std::strtoll(text, nullptr, 10));
                break;
            case PgForm::Bytes:
                putPgBytes(into, c, text, length, bytes);
                break;
            case PgForm::Currency: {
                const QString value = QString::fromUtf8(text, length);
                bool ok = false;
                const double d = value.toDouble(&ok);
                if (ok)
                    into.putReal(c, d);
                else
                    into.putText(c, value);
                break;
            }
            }
        }
    }
};

ResultCursor::ResultCursor(DbConnection &connection, const QString &sql, Reader reader)
    : m_engine(std::make_unique<Engine>())
{
    if (!connection.isOpen())
        connection.open();
    Engine &e = *m_engine;
    m_header.setBinaryStyle(BinaryText::styleForDriver(connection.driverName()));
    // A statement of the driver's own still in progress keeps the connection: the driver then
    // reads this one too.
    if (reader == Reader::Native && (e.pg = postgresHandle(connection))
        && PQtransactionStatus(e.pg) != PQTRANS_ACTIVE) {
        e.startPg(sql, m_header);
        return;
    }
    e.pg = nullptr;
    if (reader == Reader::Native && (e.my = mySqlHandle(connection))) {
        e.myConnection = connection.connectionString();
        e.startMy(sql, m_header);
        return;
    }
    if (reader == Reader::Native && (e.db = sqliteHandle(connection))) {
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
    if (!e.pendingFailure.isEmpty()) {
        m_atEnd = true;
        throw DatabaseError(e.pendingFailure);
    }
    if (e.pg) {
        while (read < maxRows) {
            PGresult *r = e.pgRow ? std::exchange(e.pgRow, nullptr) : PQgetResult(e.pg);
            const ExecStatusType status = r ? PQresultStatus(r) : PGRES_TUPLES_OK;
            if (status == PGRES_SINGLE_TUPLE) {
                try {
                    e.putPgRow(into, r);
                } catch (...) {
                    PQclear(r);
                    throw;
                }
                PQclear(r);
                ++read;
                continue;
            }
            // The end of the rows, or a failure (Stop is one) after those read.
            QString failure = status == PGRES_TUPLES_OK ? QString() : pgError(r, e.pg);
            if (r)
                PQclear(r);
            const QString later = e.pgSent ? e.drainPg() : QString();
            if (failure.isEmpty())
                failure = later;
            if (failure.isEmpty()) {
                m_atEnd = true;
                break;
            }
            if (read == 0) {
                m_atEnd = true;
                throw DatabaseError(failure);
            }
            e.pendingFailure = failure;
            break;
        }
        return read;
    }
    if (e.myResult) {
        while (read < maxRows) {
            MYSQL_ROW row = mysql_fetch_row(e.myResult);
            if (!row) {
                // The end of the rows, or a failure (Stop is one) after those read.
                QString failure
                    = mysql_errno(e.my) != 0 ? QString::fromUtf8(mysql_error(e.my)) : QString();
                const QString later = e.finishMy();
                if (failure.isEmpty())
                    failure = later;
                m_atEnd = true;
                if (failure.isEmpty())
                    break;
                if (read == 0)
                    throw DatabaseError(failure);
                m_atEnd = false;
                e.pendingFailure = failure;
                break;
            }
            e.putMyRow(into, row, mysql_fetch_lengths(e.myResult), m_header);
            ++read;
        }
        return read;
    }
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
    rows = ReadQueryRows(query);
    return true;
}

ResultStore ReadQueryRows(QSqlQuery &query)
{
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
    return store;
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
