#include "connections/ConnectionStrings.h"
#include "connections/ConnectionString.h"
#include "connections/Providers.h"

#include <initializer_list>

QString BuildConnectionString(const QString &user,
                              const QString &password,
                              const QString &database,
                              int auth,
                              const QString &providerId)
{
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
    if (close < open)
        return QString();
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
                break;
            }
        }
    }
    return chosen;
}

QString DataSourceHint(const QString &providerId)
{
    const ProviderInfo *provider
        = providerId.trimmed().isEmpty() ? nullptr : ProviderRegistry::find(providerId);
    const QString driver = provider ? provider->driver : QString();
    if (driver == QLatin1String("QSQLITE"))
        return QStringLiteral("SQLite expects a database file: type its path or choose it with "
                              "\"Select file\".");
    if (driver == QLatin1String("QPSQL"))
        return QStringLiteral("%1 expects host:port/database, for example "
                              "localhost:5432/postgres.")
            .arg(provider->id);
    if (driver == QLatin1String("QMYSQL"))
        return QStringLiteral("%1 expects host:port/database, for example localhost:3306/test.")
            .arg(provider->id);
    if (driver == QLatin1String("QIBASE"))
        return QStringLiteral("%1 expects host:path of the database file, for example "
                              "localhost:/var/lib/firebird/data/employee.fdb, or the path alone "
                              "for a file on this computer.")
            .arg(provider->id);
    if (driver == QLatin1String("QODBC"))
        return QStringLiteral("ODBC expects the name of a data source (DSN) known to the ODBC "
                              "driver manager.");
    if (driver == QLatin1String("QOCI"))
        return QStringLiteral("Oracle expects a net service name or host:port/service, for "
                              "example localhost:1521/XEPDB1.");
    return QStringLiteral("A database server expects host:port/database; SQLite expects a "
                          "database file.");
}
