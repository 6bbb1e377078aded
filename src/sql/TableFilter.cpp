/*
 * Turns the text typed in a filter cell into a kind, an operator and a value, then either tests
 * values held in memory or builds an SQL condition. FilterSpec::parse alone decides what the text
 * means; matches() and FilterCondition::parse both start from its result. FilterWhere::of then
 * joins the conditions of several columns into one clause, keeping the bound values in the order
 * of their "?" marks.
 */
#include "sql/TableFilter.h"
#include <QRegularExpression>
#include <QStringList>

std::optional<FilterSpec> FilterSpec::parse(const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    // Collapsed spacing serves only the keyword tests, so "not   null" is recognised while a value
    // such as "a  b" keeps both its spaces.
    const QString simplified = typed.simplified();
    if (simplified.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return FilterSpec{Kind::IsNull, {}, {}};
    if (simplified.compare(QLatin1String("NOT NULL"), Qt::CaseInsensitive) == 0)
        return FilterSpec{Kind::NotNull, {}, {}};
    // Longest operators first, so ">=" is not read as ">" followed by "=".
    static const char *const operators[] = {">=", "<=", "<>", "!=", ">", "<", "="};
    for (const char *op : operators) {
        const QLatin1String symbol(op);
        if (!typed.startsWith(symbol))
            continue;
        // "!=" is stored as "<>", so later code has one spelling to handle. ">= 10" gives the
        // operator ">=" and the value "10"; an operator typed alone compares with an empty value.
        return FilterSpec{Kind::Compare,
                          symbol == QLatin1String("!=") ? QStringLiteral("<>") : QString(symbol),
                          typed.mid(symbol.size()).trimmed()};
    }
    // Operators were tested first, so "=50%" looks for the text "50%" itself. A "_" without any
    // "%" does not make a pattern: "a_b" is an equality.
    if (typed.contains(QLatin1Char('%')))
        return FilterSpec{Kind::Like, {}, typed};
    return FilterSpec{Kind::Compare, QStringLiteral("="), typed};
}

bool FilterSpec::matches(bool isNull, const QString &text) const
{
    switch (kind) {
    case Kind::IsNull:
        return isNull;
    case Kind::NotNull:
        return !isNull;
    case Kind::Like: {
        if (isNull)
            return false;
        // Everything but the two wildcards is escaped: "a.b%" becomes "a\.b.*". The anchoring
        // below makes the pattern cover the whole text, and "%" also spans line breaks.
        QString pattern;
        for (const QChar ch : value) {
            if (ch == QLatin1Char('%'))
                pattern += QStringLiteral(".*");
            else if (ch == QLatin1Char('_'))
                pattern += QLatin1Char('.');
            else
                pattern += QRegularExpression::escape(QString(ch));
        }
        const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                    QRegularExpression::CaseInsensitiveOption
                                        | QRegularExpression::DotMatchesEverythingOption);
        return re.match(text).hasMatch();
    }
    case Kind::Compare:
        break;
    }
    // As in SQL, a null fails every comparison, "<>" included.
    if (isNull)
        return false;
    bool leftNumber = false;
    bool rightNumber = false;
    const double left = text.toDouble(&leftNumber);
    const double right = value.toDouble(&rightNumber);
    // "10" against "9" is greater as a number; "10" against "9a" is less, because one side that is
    // no number makes both compare as text, case included.
    const int order = leftNumber && rightNumber ? (left < right   ? -1
                                                   : left > right ? 1
                                                                  : 0)
                                                : text.compare(value);
    if (op == QLatin1String("="))
        return order == 0;
    if (op == QLatin1String("<>"))
        return order != 0;
    if (op == QLatin1String(">"))
        return order > 0;
    if (op == QLatin1String(">="))
        return order >= 0;
    if (op == QLatin1String("<"))
        return order < 0;
    return order <= 0;
}

std::optional<FilterCondition>
FilterCondition::parse(const QString &column, const QString &text, const QString &likeOperand)
{
    const std::optional<FilterSpec> spec = FilterSpec::parse(text);
    if (!spec)
        return std::nullopt;
    switch (spec->kind) {
    case FilterSpec::Kind::IsNull:
        return FilterCondition{column + QStringLiteral(" IS NULL"), {}};
    case FilterSpec::Kind::NotNull:
        return FilterCondition{column + QStringLiteral(" IS NOT NULL"), {}};
    case FilterSpec::Kind::Like:
        return FilterCondition{(likeOperand.isEmpty() ? column : likeOperand)
                                   + QStringLiteral(" LIKE ?"),
                               {spec->value}};
    case FilterSpec::Kind::Compare:
        break;
    }
    // A column "age" filtered by ">=10" gives "age >= ?" with "10" bound.
    return FilterCondition{column + QLatin1Char(' ') + spec->op + QStringLiteral(" ?"),
                           {spec->value}};
}

QString FilterCondition::likeOperandFor(const QString &column, const QString &driver)
{
    if (driver == QLatin1String("QPSQL"))
        return QStringLiteral("CAST(") + column + QStringLiteral(" AS TEXT)");
    if (driver == QLatin1String("QMYSQL") || driver == QLatin1String("QMARIADB"))
        return QStringLiteral("CAST(") + column + QStringLiteral(" AS CHAR)");
    return column;
}

FilterWhere FilterWhere::of(const QList<FilterCondition> &conditions)
{
    FilterWhere where;
    QStringList parts;
    for (const FilterCondition &c : conditions) {
        // The parentheses keep each condition whole under AND, and its values are added in the
        // same pass so that marks and values stay aligned.
        parts << QLatin1Char('(') + c.sql + QLatin1Char(')');
        where.values += c.values;
    }
    if (!parts.isEmpty())
        where.sql = QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return where;
}
