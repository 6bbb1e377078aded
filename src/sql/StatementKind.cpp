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

namespace {

const QLatin1String kDataChanges[] = {
    QLatin1String("DELETE"),
    QLatin1String("UPDATE"),
    QLatin1String("INSERT"),
    QLatin1String("MERGE"),
    QLatin1String("TRUNCATE"),
    QLatin1String("DROP"),
    QLatin1String("ALTER"),
};

// Words after which a data-change word is a clause of the statement around it, not a statement
// of its own: FOR [NO KEY] UPDATE, ON DUPLICATE KEY UPDATE, ON CONFLICT DO UPDATE, MERGE's
// THEN UPDATE/DELETE, ON DELETE of a reference, trigger events.
const QLatin1String kClauseLeads[] = {
    QLatin1String("FOR"),
    QLatin1String("KEY"),
    QLatin1String("DO"),
    QLatin1String("THEN"),
    QLatin1String("ON"),
    QLatin1String("OF"),
    QLatin1String("OR"),
    QLatin1String("BEFORE"),
    QLatin1String("AFTER"),
};

// The index of the statement's own verb among its words: the first word, or for WITH the verb
// after the common table expressions; -1 when there is none.
int verbIndex(const SqlShape &shape)
{
    if (shape.words.empty())
        return -1;
    if (shape.first != QLatin1String("WITH"))
        return 0;
    for (size_t i = 1; i < shape.words.size(); ++i) {
        if (shape.words[i].depth == 0 && shape.words[i].word == shape.verb)
            return int(i);
    }
    return -1;
}

// Whether words[i] starts a data change of its own inside the statement.
bool changeAt(const SqlShape &shape, size_t i, int verb)
{
    if (int(i) == verb || !isOneOf(shape.words[i].word, kDataChanges))
        return false;
    return i == 0 || !isOneOf(shape.words[i - 1].word, kClauseLeads);
}

// Whether the DELETE or UPDATE at words[i] has a WHERE of its own: after it, in its own
// parentheses.
bool hasOwnWhere(const SqlShape &shape, size_t i)
{
    for (size_t j = i + 1; j < shape.words.size(); ++j) {
        if (shape.words[j].group == shape.words[i].group
            && shape.words[j].word == QLatin1String("WHERE"))
            return true;
    }
    return false;
}

// Statements whose words never run now: definitions and permissions.
bool definesOnly(const SqlShape &shape)
{
    static const QLatin1String words[] = {
        QLatin1String("CREATE"),
        QLatin1String("GRANT"),
        QLatin1String("REVOKE"),
        QLatin1String("COMMENT"),
        QLatin1String("DECLARE"),
    };
    return isOneOf(shape.first, words);
}

} // namespace

QString HiddenDataChange(const SqlShape &shape)
{
    const bool query = IsSelectStatement(shape) || shape.first == QLatin1String("ANALYZE");
    if (!query || definesOnly(shape))
        return QString();
    // EXPLAIN runs the statement it explains only with ANALYZE.
    if (shape.first == QLatin1String("EXPLAIN") && !shape.hasWord(QLatin1String("ANALYZE")))
        return QString();
    const int verb = verbIndex(shape);
    for (size_t i = 1; i < shape.words.size(); ++i) {
        if (changeAt(shape, i, verb))
            return shape.words[i].word;
    }
    return QString();
}

bool IsDangerousSQL(const SqlShape &shape)
{
    if (shape.verb == QLatin1String("DELETE") || shape.verb == QLatin1String("UPDATE")) {
        // The WHERE of the statement itself: after its verb and outside parentheses.
        bool afterVerb = false;
        bool own = false;
        for (const SqlWord &w : shape.words) {
            if (w.depth != 0)
                continue;
            if (w.word == shape.verb)
                afterVerb = true;
            else if (afterVerb && w.word == QLatin1String("WHERE")) {
                own = true;
                break;
            }
        }
        if (!own)
            return true;
    }
    if (shape.first == QLatin1String("DROP") || shape.first == QLatin1String("ALTER")
        || shape.first == QLatin1String("TRUNCATE"))
        return true;
    // A query changes data only through what it hides.
    if (IsSelectStatement(shape) || shape.first == QLatin1String("ANALYZE"))
        return !HiddenDataChange(shape).isEmpty();
    if (definesOnly(shape))
        return false;
    // A change inside another statement (a WITH clause, a subquery): DELETE and UPDATE without
    // a WHERE of their own, and every TRUNCATE, DROP and ALTER.
    const int verb = verbIndex(shape);
    for (size_t i = 1; i < shape.words.size(); ++i) {
        if (!changeAt(shape, i, verb))
            continue;
        const QString &w = shape.words[i].word;
        if (w == QLatin1String("INSERT") || w == QLatin1String("MERGE"))
            continue;
        if ((w == QLatin1String("DELETE") || w == QLatin1String("UPDATE")) && hasOwnWhere(shape, i))
            continue;
        return true;
    }
    return false;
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
