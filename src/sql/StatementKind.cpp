#include "sql/StatementKind.h"

QString FoldCase(const QString &text)
{
    QString result = text;
    const qsizetype n = result.size();
    QChar *data = nullptr;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = result.at(i).unicode();
        if (c >= u'a' && c <= u'z') {
            if (!data)
                data = result.data();
            data[i] = QChar(char16_t(c - (u'a' - u'A')));
        }
    }
    return result;
}

bool IsSelectStatement(const SqlShape &shape)
{
    static const QLatin1String queries[] = {
        QLatin1String("SELECT"),
        QLatin1String("VALUES"),
        QLatin1String("TABLE"),
        QLatin1String("EXPLAIN"),
        QLatin1String("SHOW"),
        QLatin1String("DESCRIBE"),
        QLatin1String("DESC"),
    };
    if (shape.verb == QLatin1String("PRAGMA"))
        return !shape.equalsAtTop;
    return isOneOf(shape.verb, queries);
}

bool IsInsertStatement(const SqlShape &shape)
{
    return shape.verb == QLatin1String("INSERT")
           || (shape.verb == QLatin1String("REPLACE") && shape.first == shape.verb);
}

bool IsUpdateStatement(const SqlShape &shape)
{
    return shape.verb == QLatin1String("UPDATE") || shape.verb == QLatin1String("MERGE");
}

bool IsDeleteStatement(const SqlShape &shape)
{
    return shape.verb == QLatin1String("DELETE");
}

bool IsDDLStatement(const SqlShape &shape)
{
    static const QLatin1String definitions[] = {
        QLatin1String("CREATE"),
        QLatin1String("ALTER"),
        QLatin1String("ANALIZE"),
        QLatin1String("DROP"),
        QLatin1String("TRUNCATE"),
        QLatin1String("COMMENT"),
        QLatin1String("RENAME"),
        QLatin1String("GRANT"),
        QLatin1String("REVOKE"),
        QLatin1String("EXEC"),
        QLatin1String("EXECUTE"),
    };
    return isOneOf(shape.first, definitions);
}

bool IsExecStatement(const SqlShape &shape)
{
    return shape.first == QLatin1String("EXEC") || shape.first == QLatin1String("EXECUTE");
}

bool IsDangerousSQL(const SqlShape &shape)
{
    if (shape.verb == QLatin1String("DELETE") || shape.verb == QLatin1String("UPDATE")) {
        // The WHERE of the statement itself: after its verb and outside parentheses.
        bool afterVerb = false;
        for (const SqlWord &w : shape.words) {
            if (w.depth != 0)
                continue;
            if (w.word == shape.verb)
                afterVerb = true;
            else if (afterVerb && w.word == QLatin1String("WHERE"))
                return false;
        }
        return true;
    }
    return shape.first == QLatin1String("DROP") || shape.first == QLatin1String("ALTER")
           || shape.first == QLatin1String("TRUNCATE");
}

bool IsSelectStatement(const QString &text)
{
    return IsSelectStatement(shapeOf(text));
}

bool IsInsertStatement(const QString &text)
{
    return IsInsertStatement(shapeOf(text));
}

bool IsUpdateStatement(const QString &text)
{
    return IsUpdateStatement(shapeOf(text));
}

bool IsDeleteStatement(const QString &text)
{
    return IsDeleteStatement(shapeOf(text));
}

bool IsDDLStatement(const QString &text)
{
    return IsDDLStatement(shapeOf(text));
}

bool IsExecStatement(const QString &text)
{
    return IsExecStatement(shapeOf(text));
}

bool IsDangerousSQL(const QString &text)
{
    return IsDangerousSQL(shapeOf(text));
}

bool IsEmptySQL(const QString &text)
{
    return text.size() < 5;
}

bool IsKnownSQL(const QString &text, const SqlShape &shape)
{
    if (IsEmptySQL(text))
        return false;
    return IsInsertStatement(shape) || IsSelectStatement(shape) || IsDeleteStatement(shape)
           || IsUpdateStatement(shape) || IsDDLStatement(shape) || IsExecStatement(shape);
}

bool IsKnownSQL(const QString &text)
{
    return IsKnownSQL(text, shapeOf(text));
}

void GetStatementKind(const QString &text, const SqlShape &shape, StatementKind &kind)
{
    if (IsEmptySQL(text))
        kind = StatementKinds::Empty;
    if (IsSelectStatement(shape))
        kind = StatementKinds::Select;
    if (IsDDLStatement(shape))
        kind = StatementKinds::DDL;
    if (IsExecStatement(shape))
        kind = StatementKinds::Exec;
    if (IsDeleteStatement(shape))
        kind = StatementKinds::Delete;
    if (IsUpdateStatement(shape))
        kind = StatementKinds::Update;
    if (IsInsertStatement(shape))
        kind = StatementKinds::Insert;
}

void GetStatementKind(const QString &text, StatementKind &kind)
{
    GetStatementKind(text, shapeOf(text), kind);
}

StatementKind GetStatementKind(const QString &text)
{
    StatementKind kind;
    GetStatementKind(text, kind);
    return kind;
}
