/*
 * Turns the fields of a profile into a connection string, takes the provider identifier out of a
 * list text and proposes a schema file for a provider. The functions share no state and report no
 * errors: text that does not fit gives an empty result.
 */
#include "connections/ConnectionStrings.h"
#include "connections/ConnectionString.h"

#include <initializer_list>

QString BuildConnectionString(const QString &user,
                              const QString &password,
                              const QString &database,
                              int auth,
                              const QString &providerId)
{
    // Quoting keeps a field inside its own pair: the database a;b is written as Data Source="a;b".
    QString cs = QStringLiteral("Provider=") + ConnectionString::quoteValue(providerId)
                 + QStringLiteral(";Data Source=") + ConnectionString::quoteValue(database)
                 + QStringLiteral(";Persist Security Info=")
                 + (auth == 0 ? QStringLiteral("true;") : QStringLiteral("false;"));
    if (auth == 0) {
        cs += QStringLiteral("User ID=") + ConnectionString::quoteValue(user) + ';';
        if (!password.isEmpty())
            cs += QStringLiteral("Password=") + ConnectionString::quoteValue(password) + ';';
    } else if (auth == 1) {
        cs += QStringLiteral(" Integrated Security=SSPI;");
    }
    return cs;
}

QString ExtractProviderId(const QString &text)
{
    const qsizetype open = text.indexOf('(');
    if (open < 0)
        return text;
    const qsizetype close = text.indexOf(')');
    // A missing ")" gives -1, which is below any valid position, so this test covers it too.
    if (close < open)
        return QString();
    // For "X (A.B)" open is 2 and close is 6, so three characters from position 3 give "A.B".
    return text.mid(open + 1, close - open - 1);
}

QString DefaultSchemaForProvider(const QString &providerText)
{
    struct Rule
    {
        std::initializer_list<const char *> marks;
        const char *schema;
    };
    static const Rule rules[] = {
        {{"ORACLE"}, "ORACUSTOM.scm"},
        {{"OFFICE"}, "MSACCESS2003.scm"},
        {{"SQL NATIVE"}, "MSSQL.scm"},
        {{"FIREBIRD", "INTERBASE"}, "Firebird.scm"},
        {{"MYSQL", "MARIADB"}, "MySQL.scm"},
        {{"POSTGRE"}, "PostgreSQL.scm"},
        {{"SQLITE"}, "SQLite.scm"},
    };
    const QString upper = providerText.toUpper();
    QString chosen;
    for (const Rule &rule : rules) {
        for (const char *mark : rule.marks) {
            if (upper.contains(QLatin1String(mark))) {
                chosen = QLatin1String(rule.schema);
                // Leaves only the loop over the marks; later rules still run and may overwrite the
                // choice. "MySQL (Oracle)" first gets ORACUSTOM.scm, then MySQL.scm.
                break;
            }
        }
    }
    return chosen;
}
