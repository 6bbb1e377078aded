/*
 * Runs COPY statements whose data travels through the client, speaking to libpq directly on the
 * connection that Qt's PostgreSQL driver already holds. run() sends the statement and branches on
 * the state the server answers with: rows coming out are split and unescaped into a result store,
 * data going in is sent in pieces. The copy branches end in finishCopy(), which reads the
 * remaining results; until that is done the connection accepts no further command. Errors are
 * therefore raised after the protocol has been brought to its end.
 */
#include "sql/PgCopy.h"
#include "connections/Database.h"
#include "sql/DriverHandle.h"
#include "sql/SqlScanner.h"
#include "support/Errors.h"

#include <libpq-fe.h>

namespace {

// The driver name is tested first, because the handle may be treated as a PGconn only for the
// QPSQL driver. The handle remains the property of that driver and is not closed here.
PGconn *pgHandle(DbConnection &connection)
{
    if (connection.driverName() != QLatin1String("QPSQL"))
        return nullptr;
    return driverHandle<PGconn>(connection, {"PGconn*", "pg_conn*"});
}

// Prefers the result's own message and falls back to the connection's, which also covers a null
// result. Call it before PQclear(), as the message text belongs to the result.
QString serverMessage(PGconn *pg, const PGresult *result)
{
    QString text
        = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(pg)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    return text;
}

// Reads the results left after a copy; the last one tells how it ended.
void finishCopy(PGconn *pg, qint64 &affected)
{
    QString failure;
    // Runs until libpq returns null, even after an error was seen. A failure is only remembered
    // and thrown after the loop, so each result is cleared and the connection is usable again.
    while (PGresult *r = PQgetResult(pg)) {
        const ExecStatusType status = PQresultStatus(r);
        // SQL text with several statements can open another copy here. It must be ended, because
        // PQgetResult() would otherwise keep returning the same copy state and the loop would not
        // finish.
        if (status == PGRES_COPY_IN)
            PQputCopyEnd(pg, "the program sends no more data");
        else if (status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
            char *line = nullptr;
            while (PQgetCopyData(pg, &line, 0) > 0)
                PQfreemem(line);
        } else if (status == PGRES_FATAL_ERROR)
            failure = serverMessage(pg, r);
        else if (status == PGRES_COMMAND_OK)
            affected = QByteArray(PQcmdTuples(r)).toLongLong();
        PQclear(r);
    }
    if (!failure.isEmpty())
        throw DatabaseError(failure);
}

// Undoes the text format's escapes of one field.
QByteArray unescape(const char *p, const char *end)
{
    QByteArray out;
    out.reserve(int(end - p));
    while (p < end) {
        // A lone backslash at the very end has nothing to escape and is kept as it is; the test
        // also guards the read of p[1].
        if (*p != '\\' || p + 1 >= end) {
            out += *p++;
            continue;
        }
        const char c = p[1];
        p += 2;
        switch (c) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'v':
            out += '\v';
            break;
        case 'x': {
            int v = 0, n = 0;
            // At most two hex digits are taken: "\x41B" gives "A" followed by a plain "B".
            while (n < 2 && p < end && isxdigit(uchar(*p))) {
                v = v * 16 + (isdigit(uchar(*p)) ? *p - '0' : (tolower(uchar(*p)) - 'a' + 10));
                ++p;
                ++n;
            }
            out += char(v);
            break;
        }
        default:
            // Up to three octal digits, the first already being in c: "\101" is 1*64 + 0*8 + 1 =
            // 65, the letter A.
            if (c >= '0' && c <= '7') {
                int v = c - '0', n = 1;
                while (n < 3 && p < end && *p >= '0' && *p <= '7') {
                    v = v * 8 + (*p++ - '0');
                    ++n;
                }
                out += char(v);
            } else {
                // Any other escaped character stands for itself, which is how a doubled backslash
                // becomes a single one.
                out += c;
            }
        }
    }
    return out;
}

void addTextRow(ResultStore &rows, const char *line, int length, bool csv)
{
    // Only the row's own line end is removed. In text format, line breaks inside a value arrive as
    // escapes and so are not lost here.
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        --length;
    rows.beginRow();
    // CSV lines are not split: quoting is left untouched and the whole line goes into the single
    // column that run() sets up.
    if (csv) {
        rows.putText(0, line, length);
        return;
    }
    const char *p = line;
    const char *const end = line + length;
    for (int c = 0; c < rows.columnCount(); ++c) {
        const char *q = p;
        while (q < end && *q != '\t')
            ++q;
        // NULL has to be recognised before unescaping, which would turn \N into the letter N. A
        // value that really is \N arrives with a doubled backslash, is three characters long and
        // so is not taken for NULL.
        if (q - p == 2 && p[0] == '\\' && p[1] == 'N') {
            rows.putNull(c);
        } else {
            const QByteArray value = unescape(p, q);
            rows.putText(c, value.constData(), int(value.size()));
        }
        // Steps over the tab but never past the end, so a row with too few fields gets empty text
        // in its remaining columns.
        p = q < end ? q + 1 : end;
    }
}

} // namespace

namespace PgCopy {

// A COPY with a server-side file or program names neither word and sends no data through the
// connection, so it does not need run().
bool reachesClient(const SqlShape &shape)
{
    return shape.first == QLatin1String("COPY")
           && (shape.hasWordAtTop(QLatin1String("STDOUT"))
               || shape.hasWordAtTop(QLatin1String("STDIN")));
}

bool run(DbConnection &connection,
         const QString &sql,
         const QString *data,
         ResultStore &rows,
         qint64 &affected)
{
    affected = -1;
    PGconn *pg = pgHandle(connection);
    const SqlShape shape = shapeOf(sql, SqlDialect::of(SqlDialect::Family::PostgreSQL));
    if (!pg)
        throw AppError(QStringLiteral("COPY to or from the client runs only on a PostgreSQL "
                                      "connection of the program's own driver"));
    // Refused before the statement is sent, so the connection never enters a copy state that would
    // have to be unwound.
    if (shape.hasWord(QLatin1String("BINARY")))
        throw AppError(QStringLiteral("COPY in binary format cannot be shown or sent by the "
                                      "program; use the text or CSV format"));
    const bool csv = shape.hasWord(QLatin1String("CSV"));
    PGresult *result = PQexec(pg, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COPY_OUT) {
        const int fields = csv ? 1 : qMax(1, PQnfields(result));
        PQclear(result);
        // Rows are collected in a local store and moved out only after finishCopy() has succeeded;
        // a copy that breaks off midway leaves the caller's rows unchanged.
        ResultStore store;
        for (int c = 0; c < fields; ++c)
            store.addColumn(csv ? QStringLiteral("line") : QStringLiteral("column%1").arg(c + 1),
                            FieldKind::String);
        char *line = nullptr;
        int length;
        // The call waits for each row. Both the normal end (-1) and an error (-2) leave the loop,
        // and finishCopy() then tells them apart.
        while ((length = PQgetCopyData(pg, &line, 0)) > 0) {
            addTextRow(store, line, length, csv);
            PQfreemem(line);
        }
        finishCopy(pg, affected);
        rows = std::move(store);
        return true;
    }
    if (status == PGRES_COPY_IN) {
        PQclear(result);
        bool sent = true;
        if (data) {
            const QByteArray bytes = data->toUtf8();
            constexpr qsizetype kChunk = 256 * 1024;
            // Pieces need not end at a line or even a character boundary, as the server joins the
            // stream: 600 KiB goes out as 256, 256 and 88 KiB. Without data nothing is sent and
            // the copy ends normally with no rows.
            for (qsizetype at = 0; sent && at < bytes.size(); at += kChunk)
                sent = PQputCopyData(
                           pg, bytes.constData() + at, int(qMin(kChunk, bytes.size() - at)))
                       == 1;
        }
        // The message is saved now because the calls that follow can replace it. Ending the copy
        // with an error text makes the server reject it, so a partial transfer is not stored. If
        // finishCopy() throws the server's own error, that one takes precedence.
        const QString failure = sent ? QString() : serverMessage(pg, nullptr);
        PQputCopyEnd(pg, sent ? nullptr : "the program could not send the data");
        finishCopy(pg, affected);
        if (!failure.isEmpty())
            throw DatabaseError(failure);
        return false;
    }
    if (status == PGRES_COPY_BOTH) {
        PQclear(result);
        PQputCopyEnd(pg, "the program does not serve this copy");
        finishCopy(pg, affected);
        throw AppError(QStringLiteral("This COPY cannot be served by the program"));
    }
    // A null result from PQexec() also lands here, since PQresultStatus() reports it as a fatal
    // error.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString message = serverMessage(pg, result);
        PQclear(result);
        throw DatabaseError(message);
    }
    // Reached when the statement opened no copy. A command without a row count gives an empty
    // text, which becomes 0.
    affected = QByteArray(PQcmdTuples(result)).toLongLong();
    PQclear(result);
    return false;
}

} // namespace PgCopy
