/*
 * Turns typed text into parameter values and runs SQL text with those values bound. Text goes
 * through convert() and kindOf() into a DbParameter, whose value, kind and size are set together.
 * On the SQL side, placeholders() is the one place that decides what counts as a placeholder;
 * takesParameters(), parameterNames() and runBound() build on its answer, so what a caller is
 * asked for matches what gets bound. Nothing is kept between calls: the parameter list, the
 * connection and the result store belong to the caller.
 */
#include "sql/Params.h"
#include "connections/Database.h"
#include "connections/DbQuery.h"
#include "connections/FieldKinds.h"
#include "sql/ResultLoader.h"
#include "sql/ValueText.h"
#include "support/Errors.h"
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace QueryParams {

// Must stay in step with convert(): the kind named here describes the value type produced there,
// such as Integer beside a qlonglong. A choice outside the four falls through to String.
FieldKind kindOf(TypeChoice type)
{
    switch (type) {
    case TypeChoice::Number:
        return FieldKind::Integer;
    case TypeChoice::Float:
        return FieldKind::Float;
    case TypeChoice::Date:
        return FieldKind::Date;
    case TypeChoice::String:
        break;
    }
    return FieldKind::String;
}

// Text is kept untrimmed, so its leading and trailing blanks survive; the other types are parsed
// from the trimmed copy. Empty input is a valid String but an error for Number, Float and Date,
// never a null.
QVariant convert(TypeChoice type, const QString &text, const QLocale &locale)
{
    const QString t = text.trimmed();
    bool ok = false;
    switch (type) {
    case TypeChoice::String:
        return text;
    case TypeChoice::Number: {
        const qlonglong v = t.toLongLong(&ok);
        if (!ok)
            throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return v;
    }
    case TypeChoice::Float: {
        // The locale goes first and plain C notation is only the fallback. Under a German locale
        // "1.500" is therefore 1500, because the locale already accepts the dot as a group
        // separator. Swapping the two attempts would change such values silently.
        double v = locale.toDouble(t, &ok);
        if (!ok)
            v = t.toDouble(&ok);
        if (!ok)
            throw ConvertError(
                QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return v;
    }
    case TypeChoice::Date: {
        QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid()) {
            // Qt places a two-digit year in the 1900s. With a short format lacking "yyyy", 24 is
            // read as 1924 and moved to 2024, while 75 stays 1975 because it is not below 1950.
            // With a "yyyy" format the year stands as typed.
            d = locale.toDate(t, QLocale::ShortFormat);
            // A two-digit year means this century.
            if (d.isValid() && d.year() < 1950
                && !locale.dateFormat(QLocale::ShortFormat).contains(QLatin1String("yyyy")))
                d = d.addYears(100);
        }
        if (!d.isValid())
            throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
        return d;
    }
    }
    return text;
}

// The order of the tests matters: null comes first and gives an empty text, the same as an empty
// string would. Binary content follows and is shown only by its size, for example "(3 bytes)", so
// raw bytes never reach the display.
QString valueText(const DbParameter &p, const QLocale &locale)
{
    if (p.value.isNull())
        return QString();
    if (FieldKinds::isBinary(p.kind) || p.value.metaType().id() == QMetaType::QByteArray)
        return QStringLiteral("(%1 bytes)").arg(p.value.toByteArray().size());
    if (p.value.metaType().id() == QMetaType::QDate)
        return locale.toString(p.value.toDate(), QLocale::ShortFormat);
    // Fifteen significant digits hide the noise of binary fractions: 0.1 is shown as 0.1 and not
    // as 0.10000000000000001.
    if (p.value.metaType().id() == QMetaType::Double)
        return locale.toString(p.value.toDouble(), 'g', 15);
    return p.value.toString();
}

DbParameter &add(DbParameters &list,
                 const QString &name,
                 TypeChoice type,
                 const QString &text,
                 const QLocale &locale)
{
    // Conversion has to finish before the list is touched; a throw here is what keeps a bad entry
    // from being added or from replacing an existing one.
    const QVariant value = convert(type, text, locale);
    return list.add(name, value, kindOf(type), int(text.size()));
}

DbParameter &addFile(DbParameters &list, bool blob, const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw FileError::openFailed(path, QStringLiteral("The file does not exist."));
    // The size is tested before the content is read, so an oversized file costs no memory. A file
    // of exactly kMaxFileSize still passes.
    if (info.size() > kMaxFileSize)
        throw FileError(QStringLiteral("The file \"%1\" is too large for a parameter (%2 bytes; "
                                       "at most %3)")
                            .arg(path)
                            .arg(info.size())
                            .arg(kMaxFileSize));
    // The next number after the list's length that no parameter of the list holds yet.
    const QString prefix = blob ? QStringLiteral("BLOB") : QStringLiteral("CLOB");
    // Starting at the count alone is not enough once entries have been removed or named by hand:
    // with two parameters, one of them BLOB3, the search starts at 3, finds it taken and settles
    // on BLOB4.
    int number = list.count() + 1;
    while (list.find(prefix + QString::number(number)))
        ++number;
    const QString name = prefix + QString::number(number);
    return list.addFromFile(name, path, blob ? FieldKind::Blob : FieldKind::Memo);
}

void edit(DbParameter &p, TypeChoice type, const QString &text, const QLocale &locale)
{
    // The only step that can throw comes first, so a failed conversion leaves value, kind and size
    // as they were and still consistent with each other.
    p.value = convert(type, text, locale);
    p.kind = kindOf(type);
    p.size = int(text.size());
}

QString insertStatement(const QString &table, const DbParameters &list)
{
    QStringList names;
    for (const DbParameter &p : list.items())
        names << QLatin1Char(':') + p.name;
    // Both texts go in through one arg() call, so a "%2" inside the table name is not mistaken for
    // the second slot. Two parameters A and B on table T give "insert into T values (:A,:B);".
    return QStringLiteral("insert into %1 values (%2);").arg(table, names.join(QLatin1Char(',')));
}

// Walks the scanner's tokens and looks only at those of kind Other. The ranges come out in
// ascending order without overlap, which runBound() relies on when it cuts the text. For "a = :id"
// the range is 4 to 7, colon included.
std::vector<Placeholder> placeholders(QStringView sql, SqlDialect dialect)
{
    std::vector<Placeholder> out;
    SqlScanner s(sql, {}, dialect);
    int positional = 0;
    for (SqlScanner::Token t = s.next(); t != SqlScanner::Token::End; t = s.next()) {
        if (t != SqlScanner::Token::Other)
            continue;
        const QStringView mark = s.text();
        const qsizetype at = s.start();
        if (mark == QLatin1String("?")) {
            // PostgreSQL has no "?" placeholders: ?, ?| and ?& are its operators.
            if (dialect.psql())
                continue;
            // Only question marks advance the counter, so "? :a ?" yields the names "1", "a" and
            // "2".
            out.push_back({QString::number(++positional), true, at, s.end()});
            continue;
        }
        // Rejects the second colon of a "::" cast; the first one fails the word-start test below
        // because another colon follows it.
        if (mark != QLatin1String(":") || (at > 0 && sql[at - 1] == QLatin1Char(':')))
            continue;
        const qsizetype after = s.end();
        if (after >= sql.size() || !SqlScanner::isWordStart(sql[after]))
            continue;
        // Takes the name as the next token and requires it to begin right behind the colon. This
        // also moves the scanner past the name, so it is not examined again.
        if (s.next() != SqlScanner::Token::Word || s.start() != after)
            continue;
        out.push_back({s.text().toString(), false, at, s.end()});
    }
    return out;
}

bool takesParameters(QStringView sql, SqlDialect dialect)
{
    const SqlShape shape = shapeOf(sql, dialect);
    static const QLatin1String verbs[] = {
        QLatin1String("SELECT"),
        QLatin1String("INSERT"),
        QLatin1String("UPDATE"),
        QLatin1String("DELETE"),
        QLatin1String("MERGE"),
        QLatin1String("VALUES"),
        QLatin1String("REPLACE"),
        QLatin1String("CALL"),
        QLatin1String("WITH"),
    };
    // Either word of the shape is enough to qualify. The test also spares other statements the
    // second scan for placeholders.
    if (!isOneOf(shape.verb, verbs) && !isOneOf(shape.first, verbs))
        return false;
    return !placeholders(sql, dialect).empty();
}

QStringList parameterNames(QStringView sql, SqlDialect dialect)
{
    QStringList out;
    for (const Placeholder &p : placeholders(sql, dialect)) {
        // Names differing only in letter case count as one and the first spelling is kept: ":Id"
        // followed by ":ID" gives just "Id".
        if (!out.contains(p.name, Qt::CaseInsensitive))
            out << p.name;
    }
    return out;
}

bool runBound(DbConnection &connection,
              const QString &sql,
              const DbParameters &list,
              ResultStore &rows,
              qint64 &affected,
              SqlDialect dialect)
{
    // Stays -1 when rows come back or when an error is thrown, so it cannot be confused with a
    // statement that changed 0 rows.
    affected = -1;
    // Every placeholder becomes "?", bound in order: the driver never sees a name it could
    // misread inside a literal or a comment.
    const std::vector<Placeholder> found = placeholders(sql, dialect);
    if (dialect.psql() && !found.empty()) {
        // The data-access layer reads every "?" as a placeholder: an operator would be bound.
        SqlScanner s(sql, {}, dialect);
        for (auto t = s.next(); t != SqlScanner::Token::End; t = s.next()) {
            if (t == SqlScanner::Token::Other && s.text() == QLatin1String("?"))
                throw AppError(QStringLiteral(
                    "A statement holding the ?, ?| or ?& operator cannot take :name parameters "
                    "on PostgreSQL; write jsonb_exists, jsonb_exists_any or jsonb_exists_all "
                    "instead"));
        }
    }
    // Rebuilds the statement piece by piece, copying what lies between placeholders. "a = :x or b
    // = :x" becomes "a = ? or b = ?" with x in the value list twice: one value for each mark, in
    // text order.
    QString text;
    QVariantList values;
    qsizetype from = 0;
    DbParameters &lookup = const_cast<DbParameters &>(list);
    for (const Placeholder &p : found) {
        text += QStringView(sql).sliced(from, p.start - from);
        text += QLatin1Char('?');
        from = p.end;
        const DbParameter *param = lookup.find(p.name);
        if (!param)
            throw AppError(
                QStringLiteral("No value for the parameter %1%2")
                    .arg(p.positional ? QStringLiteral("?") : QStringLiteral(":"), p.name));
        QVariant v = param->value;
        // Binary values are handed over as bytes. A null is left alone, since converting it would
        // bind an empty byte array instead of NULL.
        if (FieldKinds::isBinary(param->kind) && !v.isNull())
            v = v.toByteArray();
        values << v;
    }
    text += QStringView(sql).sliced(from);
    // Opened only after the placeholders have been resolved, so a missing value is reported
    // without contacting the database.
    if (!connection.isOpen())
        connection.open();
    QSqlQuery query(connection.database());
    // Has to be set before the statement runs. The rows are read once from front to back, so the
    // driver need not keep them for moving backwards.
    query.setForwardOnly(true);
    if (!query.prepare(text))
        throw DatabaseError(sqlErrorText(query.lastError()));
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec())
        throw DatabaseError(sqlErrorText(query.lastError()));
    if (!query.isSelect()) {
        affected = query.numRowsAffected();
        return false;
    }
    // The caller's store is assigned only here, so a failed prepare or execution leaves its
    // previous content in place.
    rows = ReadQueryRows(query);
    return true;
}

} // namespace QueryParams
