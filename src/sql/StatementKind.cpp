#include "sql/StatementKind.h"

namespace {

bool has(const QString &folded, QLatin1String keyword)
{
    return folded.contains(keyword);
}

bool selectFolded(const QString &t)
{
    return has(t, QLatin1String("SELECT")) && has(t, QLatin1String("FROM"))
           && !has(t, QLatin1String("CREATE")) && !has(t, QLatin1String("REPLACE"));
}

bool insertFolded(const QString &t)
{
    return has(t, QLatin1String("INSERT")) && has(t, QLatin1String("INTO"));
}

bool updateFolded(const QString &t)
{
    return has(t, QLatin1String("UPDATE")) && has(t, QLatin1String("SET"));
}

bool deleteFolded(const QString &t)
{
    return has(t, QLatin1String("DELETE"));
}

bool ddlFolded(const QString &t)
{
    static const QLatin1String keywords[] = {
        QLatin1String("CREATE"),
        QLatin1String("ALTER"),
        QLatin1String("ANALIZE"),
        QLatin1String("DROP"),
        QLatin1String("EXEC"),
        QLatin1String("EXECUTE"),
        QLatin1String("TRUNCATE"),
        QLatin1String("COMMENT"),
        QLatin1String("RENAME"),
        QLatin1String("GRANT"),
        QLatin1String("REVOKE"),
        QLatin1String("DESC"),
    };
    for (const QLatin1String keyword : keywords) {
        if (has(t, keyword))
            return true;
    }
    return false;
}

bool execFolded(const QString &t)
{
    return has(t, QLatin1String("EXEC")) || has(t, QLatin1String("EXECUTE"));
}

} // namespace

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

bool IsSelectStatement(const QString &text)
{
    return selectFolded(FoldCase(text));
}

bool IsInsertStatement(const QString &text)
{
    return insertFolded(FoldCase(text));
}

bool IsUpdateStatement(const QString &text)
{
    return updateFolded(FoldCase(text));
}

bool IsDeleteStatement(const QString &text)
{
    return deleteFolded(FoldCase(text));
}

bool IsDDLStatement(const QString &text)
{
    return ddlFolded(FoldCase(text));
}

bool IsExecStatement(const QString &text)
{
    return execFolded(FoldCase(text));
}

bool IsDangerousSQL(const QString &text)
{
    const QString t = FoldCase(text);
    return (has(t, QLatin1String("DELETE")) && !has(t, QLatin1String("WHERE")))
           || has(t, QLatin1String("ALTER")) || has(t, QLatin1String("DROP"))
           || has(t, QLatin1String("TRUNCATE"));
}

bool IsEmptySQL(const QString &text)
{
    return text.size() < 5;
}

bool IsKnownSQL(const QString &text)
{
    if (IsEmptySQL(text))
        return false;
    const QString t = FoldCase(text);
    return insertFolded(t) || selectFolded(t) || deleteFolded(t) || updateFolded(t) || ddlFolded(t)
           || execFolded(t);
}

void GetStatementKind(const QString &text, StatementKind &kind)
{
    const QString t = FoldCase(text);
    if (IsEmptySQL(text))
        kind = StatementKinds::Empty;
    if (selectFolded(t))
        kind = StatementKinds::Select;
    if (ddlFolded(t))
        kind = StatementKinds::DDL;
    if (execFolded(t))
        kind = StatementKinds::Exec;
    if (deleteFolded(t))
        kind = StatementKinds::Delete;
    if (updateFolded(t))
        kind = StatementKinds::Update;
    if (insertFolded(t))
        kind = StatementKinds::Insert;
}

StatementKind GetStatementKind(const QString &text)
{
    StatementKind kind;
    GetStatementKind(text, kind);
    return kind;
}
