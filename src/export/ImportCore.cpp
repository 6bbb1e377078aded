#include "export/ImportCore.h"
#include "connections/Database.h"
#include "connections/SqlNames.h"
#include "export/AutoExcel.h"
#include "export/CsvFile.h"
#include "support/Errors.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringEncoder>
#include <charconv>
#include <cmath>
#include <memory>
#include <sqlite3.h>

namespace Import {

namespace {

const QLatin1String CrLf("\r\n");

// The data rows of a file: per checked link the value, the line (or row) it came from, and
// why it is refused when it is.
class RowReader
{
public:
    virtual ~RowReader() = default;
    virtual bool next(QStringList &values, qint64 &line, QString &problem) = 0;
    // "line" or "row", for messages.
    virtual QString where(qint64 line) const = 0;
};

QList<Link> checkedLinks(const Options &o)
{
    QList<Link> links;
    for (const Link &l : o.links) {
        if (l.checked)
            links << l;
    }
    return links;
}

class CsvRows : public RowReader
{
public:
    CsvRows(const Options &o, const QList<Link> &links)
        : m_file(o.file)
    {
        if (!QFileInfo(o.file).isFile())
            throw FileError(QStringLiteral("File not exists !"));
        if (!m_file.open(QIODevice::ReadOnly))
            throw FileError::openFailed(o.file, m_file.errorString());
        for (const Link &l : links) {
            bool ok = false;
            const int n = l.number.trimmed().toInt(&ok);
            if (!ok || n < 0)
                throw AppError(QStringLiteral("The link of the field \"%1\" names no column "
                                              "number (\"%2\").")
                                   .arg(l.target, l.number));
            m_columns.push_back(n);
        }
        m_reader = std::make_unique<DelimitedReader>(m_file, o.separator, o.quoting);
        m_firstData = o.firstData;
    }

    bool next(QStringList &values, qint64 &line, QString &problem) override
    {
        QStringList record;
        for (;;) {
            if (!m_reader->next(record))
                return false;
            const qint64 index = m_index++;
            if (index == 0)
                m_expected = record.size();
            if (index < m_firstData)
                continue;
            // A blank line holds no row.
            if (record.size() == 1 && record.front().isEmpty() && !m_reader->unclosedQuote())
                continue;
            line = m_reader->recordLine();
            values.clear();
            problem.clear();
            if (m_reader->unclosedQuote())
                problem = QStringLiteral("a quoted value is not closed before the end of the file");
            else if (record.size() != m_expected)
                problem = QStringLiteral("%1 values where the first line has %2")
                              .arg(record.size())
                              .arg(m_expected);
            for (const int c : m_columns) {
                if (c >= record.size() && problem.isEmpty())
                    problem = QStringLiteral("no value in column %1").arg(c);
                values << (c < record.size() ? record.at(c) : QString());
            }
            return true;
        }
    }
    QString where(qint64 line) const override { return QStringLiteral("line %1").arg(line); }

private:
    QFile m_file;
    std::unique_ptr<DelimitedReader> m_reader;
    std::vector<int> m_columns;
    qint64 m_firstData = 0;
    qint64 m_index = 0;
    qsizetype m_expected = 0;
};

class WorkbookRows : public RowReader
{
public:
    WorkbookRows(const Options &o, const QList<Link> &links)
    {
        if (!QFileInfo(o.file).isFile())
            throw FileError(QStringLiteral("Fields is empty or file not exist !"));
        m_excel.openWorkbook(o.file);
        for (const Link &l : links) {
            bool ok = false;
            int n = l.number.trimmed().toInt(&ok);
            if (!ok || n < 1)
                n = 1;
            m_columns.push_back(m_excel.FindText(QStringLiteral("A1:Z200"), l.source, n));
        }
        m_row = std::max<qint64>(1, o.firstData);
    }

    bool next(QStringList &values, qint64 &line, QString &problem) override
    {
        if (m_row > Xlsx::MaxRow || m_excel.cellText(int(m_row), 1).isEmpty())
            return false;
        line = m_row;
        problem.clear();
        values.clear();
        for (const int c : m_columns)
            values << m_excel.cellText(int(m_row), c);
        ++m_row;
        return true;
    }
    QString where(qint64 line) const override { return QStringLiteral("row %1").arg(line); }

private:
    CAutoExcel m_excel;
    std::vector<int> m_columns;
    qint64 m_row = 1;
};

std::unique_ptr<RowReader> openRows(const Options &o, const QList<Link> &links)
{
    if (o.source == Options::Source::Workbook)
        return std::make_unique<WorkbookRows>(o, links);
    return std::make_unique<CsvRows>(o, links);
}

void noteRefused(Summary &summary, const QString &where, const QString &why)
{
    ++summary.refused;
    if (summary.errors.size() < Summary::MaxErrors)
        summary.errors << where + QStringLiteral(": ") + why;
}

QString namesOf(const QList<Link> &links, const QSqlDriver *driver)
{
    QStringList names;
    for (const Link &l : links)
        names << sqlName(l.target, driver);
    return names.join(QLatin1Char(','));
}

QString tableOf(const Options &o)
{
    if (o.table.trimmed().isEmpty())
        throw AppError(QStringLiteral("No table to import to is given."));
    return sqlName(o.table.trimmed(), o.driver);
}

bool isPlainName(const QString &part)
{
    if (part.isEmpty() || part.at(0).isDigit())
        return false;
    for (const QChar ch : part) {
        const char16_t c = ch.unicode();
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
                        || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
        if (!ok)
            return false;
    }
    return part.at(0) != u'$';
}

// The shortest text of a double, to see whether a number survives being bound as one.
QString shortestText(double d)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

} // namespace

// --- links --------------------------------------------------------------------------------------

QList<Link> readLinks(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::openFailed(path, file.errorString());
    // The list files' rule: split at every TAB, nothing quoted.
    DelimitedReader reader(file, QStringLiteral("\t"), false);
    QList<Link> links;
    QStringList values;
    while (reader.next(values)) {
        if (values.size() == 1 && values.front().isEmpty())
            continue;
        Link l;
        l.target = values.value(0);
        l.source = values.value(1);
        l.number = values.value(2);
        links << l;
    }
    return links;
}

void writeLinks(const QString &path, const QList<Link> &links)
{
    QString text;
    for (const Link &l : links)
        text += l.target + QLatin1Char('\t') + l.source + QLatin1Char('\t') + l.number + CrLf;
    QStringEncoder encoder(QStringEncoder::System);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        bytes = text.toUtf8(); // the locale cannot hold these names
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileError::createFailed(path, file.errorString());
}

// --- values -------------------------------------------------------------------------------------

Value readValue(const QString &v, const QLocale &locale)
{
    if (v.isEmpty())
        return {Value::Kind::Null, {}};
    if (v.size() > 3) {
        static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        static const QRegularExpression isoStamp(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,6})?)?$"));
        if (isoDate.match(v).hasMatch()) {
            const QDate d = QDate::fromString(v, Qt::ISODate);
            if (d.isValid())
                return {Value::Kind::Date, d.toString(Qt::ISODate)};
        }
        if (isoStamp.match(v).hasMatch()) {
            QString t = v;
            t[10] = u' ';
            if (t.size() == 16)
                t += QStringLiteral(":00");
            // Fractions stay as written, so microseconds are kept.
            if (QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
                return {Value::Kind::DateTime, t};
        }
        const QDate d = locale.toDate(v, QLocale::ShortFormat);
        if (d.isValid())
            return {Value::Kind::Date, d.toString(Qt::ISODate)};
        const QDateTime dt = locale.toDateTime(v, QLocale::ShortFormat);
        if (dt.isValid())
            return {Value::Kind::DateTime, dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    }
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    QString n = v;
    n.replace(QLatin1Char(','), QLatin1Char('.'));
    if (integer.match(n).hasMatch())
        return {Value::Kind::Integer, n};
    if (number.match(n).hasMatch())
        return {Value::Kind::Number, n};
    return {Value::Kind::Text, v};
}

QString literal(const Value &value, const Export::SqlLiteralStyle &style)
{
    switch (value.kind) {
    case Value::Kind::Null:
        return QStringLiteral("null");
    case Value::Kind::Integer:
    case Value::Kind::Number:
        return value.text;
    case Value::Kind::Date:
    case Value::Kind::DateTime:
    case Value::Kind::Text:
        break;
    }
    return Export::stringLiteral(value.text, style);
}

QVariant boundValue(const Value &value)
{
    switch (value.kind) {
    case Value::Kind::Null:
        return QVariant(QMetaType::fromType<QString>());
    case Value::Kind::Integer: {
        bool ok = false;
        const qint64 i = value.text.toLongLong(&ok);
        if (ok)
            return i;
        return value.text;
    }
    case Value::Kind::Number: {
        bool ok = false;
        const double d = value.text.toDouble(&ok);
        // A double only when it gives the number back; longer numbers go as their digits.
        if (ok && std::isfinite(d)) {
            QString plain = value.text;
            if (plain.startsWith(QLatin1Char('+')))
                plain.remove(0, 1);
            if (shortestText(d) == plain)
                return d;
        }
        return value.text;
    }
    default:
        return value.text;
    }
}

QString sqlName(const QString &name, const QSqlDriver *driver)
{
    QStringList parts = name.split(QLatin1Char('.'));
    for (QString &p : parts) {
        if (!isPlainName(p))
            p = SqlNames::quotePart(p, driver);
    }
    return parts.join(QLatin1Char('.'));
}

// --- the script ---------------------------------------------------------------------------------

Summary writeScript(QIODevice &out, const Options &o, const ExportControl &control)
{
    const QList<Link> links = checkedLinks(o);
    if (o.links.isEmpty())
        throw AppError(o.source == Options::Source::Workbook
                           ? QStringLiteral("Fields is empty or file not exist !")
                           : QStringLiteral("Fields information empty !"));
    const QString table = tableOf(o);
    const QString names = namesOf(links, o.driver);
    std::unique_ptr<RowReader> rows = openRows(o, links);
    const bool workbook = o.source == Options::Source::Workbook;

    Summary summary;
    QByteArray buffer;
    const auto put = [&](const QString &line) {
        buffer += line.toUtf8();
        buffer += "\r\n";
        ++summary.scriptLines;
        if (buffer.size() >= (1 << 16)) {
            if (out.write(buffer) != buffer.size())
                throw FileError(
                    QStringLiteral("Cannot write the script: %1").arg(out.errorString()));
            buffer.clear();
        }
    };
    if (workbook)
        put(o.clearBefore ? QStringLiteral("DELETE FROM %1 ;").arg(table) : QString());
    else if (o.clearBefore)
        put(QStringLiteral("delete from ") + table + QLatin1Char(';'));
    const QString head = workbook ? QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(table, names)
                                  : QStringLiteral("Insert into ") + table + QLatin1Char('(')
                                        + names + QStringLiteral(") values (");
    const QString tail = QStringLiteral(");");
    QStringList values;
    qint64 line = 0;
    QString problem;
    qint64 n = 0;
    while (rows->next(values, line, problem)) {
        control.step(n++);
        if (!problem.isEmpty()) {
            noteRefused(summary, rows->where(line), problem);
            continue;
        }
        QString statement = head;
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i)
                statement += QLatin1Char(',');
            statement += literal(readValue(values.at(i)), o.literals);
        }
        statement += tail;
        put(statement);
        ++summary.inserted;
    }
    if (!buffer.isEmpty() && out.write(buffer) != buffer.size())
        throw FileError(QStringLiteral("Cannot write the script: %1").arg(out.errorString()));
    control.finish(summary.inserted);
    return summary;
}

Summary writeScriptFile(const QString &path, const Options &options, const ExportControl &control)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError::createFailed(path, file.errorString());
    Summary summary = writeScript(file, options, control);
    if (!file.commit())
        throw FileError::createFailed(path, file.errorString());
    return summary;
}

// --- straight into the table --------------------------------------------------------------------

namespace {

sqlite3 *sqliteHandle(DbConnection &connection)
{
    if (connection.driverName() != QLatin1String("QSQLITE"))
        return nullptr;
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

// One prepared INSERT: bind a row's values and run it; answers the database's message when the
// row is refused.
class Inserter
{
public:
    virtual ~Inserter() = default;
    virtual QString insert(const std::vector<QVariant> &values) = 0;
};

class SqliteInserter : public Inserter
{
public:
    SqliteInserter(sqlite3 *db, const QString &sql)
        : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr)
            != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~SqliteInserter() override { sqlite3_finalize(m_stmt); }

    QString insert(const std::vector<QVariant> &values) override
    {
        for (size_t i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            const int at = int(i) + 1;
            if (v.isNull())
                sqlite3_bind_null(m_stmt, at);
            else if (v.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(m_stmt, at, v.toLongLong());
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(m_stmt, at, v.toDouble());
            else {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(m_stmt, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        if (rc == SQLITE_DONE)
            return {};
        if (rc == SQLITE_INTERRUPT)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return QString::fromUtf8(sqlite3_errmsg(m_db));
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

class QueryInserter : public Inserter
{
public:
    QueryInserter(const QSqlDatabase &db, const QString &sql, bool savepoints)
        : m_database(db)
        , m_query(db)
        , m_savepoints(savepoints)
    {
        if (!m_query.prepare(sql))
            throw DatabaseError(m_query.lastError().text());
    }

    QString insert(const std::vector<QVariant> &values) override
    {
        // PostgreSQL ends a transaction at its first error: a row that may be refused runs
        // after a savepoint it can go back to.
        if (m_savepoints)
            run(QStringLiteral("SAVEPOINT dbe_import_row"));
        for (size_t i = 0; i < values.size(); ++i)
            m_query.bindValue(int(i), values[i]);
        if (m_query.exec()) {
            if (m_savepoints)
                run(QStringLiteral("RELEASE SAVEPOINT dbe_import_row"));
            return {};
        }
        const QString error = m_query.lastError().text();
        if (m_savepoints)
            run(QStringLiteral("ROLLBACK TO SAVEPOINT dbe_import_row"));
        return error.isEmpty() ? QStringLiteral("The row was refused.") : error;
    }

private:
    void run(const QString &sql)
    {
        QSqlQuery statement(m_database);
        if (!statement.exec(sql))
            throw DatabaseError(statement.lastError().text());
    }

    QSqlDatabase m_database;
    QSqlQuery m_query;
    bool m_savepoints;
};

} // namespace

Summary insertDirectly(DbConnection &connection, const Options &o, const ExportControl &control)
{
    const QList<Link> links = checkedLinks(o);
    if (links.isEmpty())
        throw AppError(QStringLiteral("No field is linked to a column of the file: check the "
                                      "links to import."));
    if (!connection.isOpen())
        connection.open();
    Options options = o;
    options.driver = connection.database().driver();
    const QString table = tableOf(options);
    QStringList marks;
    for (qsizetype i = 0; i < links.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql
        = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(table, namesOf(links, options.driver), marks.join(QLatin1Char(',')));
    std::unique_ptr<RowReader> rows = openRows(options, links);

    QSqlDatabase db = connection.database();
    if (!db.transaction())
        throw DatabaseError(
            QStringLiteral("Cannot begin a transaction: %1").arg(db.lastError().text()));
    Summary summary;
    const auto rollback = [&] {
        db.rollback();
        summary.rolledBack = true;
    };
    try {
        if (options.clearBefore) {
            QSqlQuery clear(db);
            if (!clear.exec(QStringLiteral("delete from ") + table))
                throw DatabaseError(clear.lastError().text());
        }
        std::unique_ptr<Inserter> inserter;
        if (sqlite3 *handle = sqliteHandle(connection))
            inserter = std::make_unique<SqliteInserter>(handle, sql);
        else {
            const bool postgres = connection.driverName().startsWith(QLatin1String("QPSQL"));
            inserter = std::make_unique<QueryInserter>(db, sql, postgres && options.skipBadRows);
        }
        QStringList values;
        std::vector<QVariant> bound;
        qint64 line = 0;
        QString problem;
        qint64 n = 0;
        while (rows->next(values, line, problem)) {
            control.step(n++);
            if (problem.isEmpty()) {
                bound.clear();
                for (const QString &v : std::as_const(values))
                    bound.push_back(boundValue(readValue(v)));
                problem = inserter->insert(bound);
                if (problem.isEmpty()) {
                    ++summary.inserted;
                    continue;
                }
            }
            noteRefused(summary, rows->where(line), problem);
            if (!options.skipBadRows) {
                inserter.reset();
                rollback();
                summary.inserted = 0;
                return summary;
            }
        }
        inserter.reset();
        if (!db.commit())
            throw DatabaseError(
                QStringLiteral("The rows could not be committed: %1").arg(db.lastError().text()));
    } catch (...) {
        rollback();
        throw;
    }
    control.finish(summary.inserted);
    return summary;
}

} // namespace Import
