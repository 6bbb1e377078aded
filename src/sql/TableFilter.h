#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// What a user types in a column's filter cell, as a condition on that column. The value is
// always bound, never written into the statement, so no text typed can change the statement.
//
//   NULL, NOT NULL        the column is (not) NULL (without regard to case)
//   >10  >=10  <10  <=10  a comparison; "=x", "<>x" and "!=x" too
//   a%b  %x%              LIKE, when the text holds a %
//   anything else         equal to the text
//
// Values are bound as the text typed; the database compares them as the column's type.
struct FilterSpec
{
    enum class Kind { IsNull, NotNull, Compare, Like };
    Kind kind = Kind::Compare;
    QString op;    // Compare: "=", "<>", ">", ">=", "<", "<="
    QString value; // Compare: the value; Like: the pattern

    // nullopt for an empty text (no condition).
    static std::optional<FilterSpec> parse(const QString &text);
    // Whether a value passes, for filtering rows held in the program: numbers compare as
    // numbers when both sides are numbers, everything else as text; LIKE ignores case, "%"
    // stands for any text and "_" for one character.
    bool matches(bool isNull, const QString &text) const;
};

struct FilterCondition
{
    QString sql; // the condition, with one "?" per value
    QList<QVariant> values;

    // The condition on `column` (an SQL expression, the column's quoted name) for `text`;
    // nullopt for an empty text (no condition). `likeOperand` is the column as text for LIKE
    // on databases that refuse LIKE on a number (PostgreSQL: `column::text`).
    static std::optional<FilterCondition>
    parse(const QString &column, const QString &text, const QString &likeOperand = QString());

    // The column as text for LIKE on the database of `driver` (QtSql driver name).
    static QString likeOperandFor(const QString &column, const QString &driver);
};

// Conditions joined by AND; an empty list gives an empty text.
struct FilterWhere
{
    QString sql; // " WHERE ... " or empty
    QList<QVariant> values;
    static FilterWhere of(const QList<FilterCondition> &conditions);
};
