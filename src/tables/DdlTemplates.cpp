/*
 * Composes DDL statements as text from names, options and spec structures; nothing here connects
 * to a database or runs a statement. Most builders have a matching check function that returns a
 * message for the first problem found, or an empty string when the input may be used. The builders
 * do not call those checks, so a caller runs the check first and builds only on an empty answer.
 * Endings differ: some statements carry their closing semicolon and some do not, which matters to
 * whatever splits or executes the text.
 */
#include "tables/DdlTemplates.h"

namespace Ddl {

namespace {
const QString kDq = QStringLiteral("\"");
const QString kCrLf = QStringLiteral("\r\n");

// Quoted names keep their exact case on the server, so the spelling must match the stored one.
QString quoted(const QString &name)
{
    return kDq + name + kDq;
}
} // namespace

// Each %s is a gap for fillTemplate, and their number differs by code, from one to three. An
// unknown code gives an empty string, which statementFor passes on.
QString templateFor(int elementCode)
{
    switch (elementCode) {
    case 0:
        return QStringLiteral("CREATE OR REPLACE PROCEDURE %s AS %s;");
    case 28:
        return QStringLiteral(
            "CREATE SEQUENCE %s INCREMENT BY 1 START WITH 1 MAXVALUE 2147483647 MINVALUE 1;");
    case 65:
        return QStringLiteral("CREATE TABLE %s (%s);");
    case 66:
        return QStringLiteral("CREATE SYNONYM %s FOR %s;");
    case 69:
        return QStringLiteral("CREATE OR REPLACE FUNCTION %s AS %s;");
    case 78:
        return QStringLiteral("CREATE OR REPLACE PACKAGE %s AS %s;");
    case 79:
        return QStringLiteral("CREATE OR REPLACE PACKAGE BODY %s AS %s;");
    case 122:
        return QStringLiteral("CREATE OR REPLACE VIEW %s AS %s; ");
    case 137:
        return QStringLiteral("CREATE ROLE %s IDENTIFIED BY %s;");
    case 146:
        return QStringLiteral("CREATE UNIQUE INDEX %s ON %s;");
    case 150:
        return QStringLiteral("CREATE USER %s IDENTIFIED BY %s;");
    case 163:
        return QStringLiteral("CREATE OR REPLACE TRIGGER %s %s BEGIN %s END;");
    default:
        return QString();
    }
}

// Fills the gaps from left to right. A gap without a value becomes empty and surplus values are
// ignored, so {"emp"} in "CREATE SYNONYM %s FOR %s;" gives "CREATE SYNONYM emp FOR ;".
QString fillTemplate(const QString &pattern, const QStringList &values)
{
    QString result;
    result.reserve(pattern.size() + 32);
    int next = 0;
    qsizetype from = 0;
    while (true) {
        // The search runs over the pattern and not over the result, so a %s inside a value is
        // copied as it stands and never filled.
        const qsizetype at = pattern.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        result += QStringView(pattern).mid(from, at - from);
        if (next < values.size())
            result += values.at(next);
        ++next;
        from = at + 2;
    }
    // The text after the last gap, or the whole pattern when it has none.
    result += QStringView(pattern).mid(from);
    return result;
}

// Only the first gap is filled, with the node's text; the others are left blank for the user to
// complete.
QString statementFor(int elementCode, const QString &nodeText)
{
    const QString pattern = templateFor(elementCode);
    if (pattern.isEmpty())
        return QString();
    return fillTemplate(pattern, {nodeText});
}

// Returns the inside of a literal only; the caller puts the surrounding quotes, as
// tablespaceStatement does.
QString quoteLiteralBody(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('\''), QLatin1String("''"));
    return result;
}

QString checkNewUser(const QString &user, const QString &password, const QString &confirm)
{
    if (user.isEmpty())
        return QStringLiteral("Enter user name!");
    // An empty password, a mismatch and a space all give the same message.
    if (password.isEmpty() || password != confirm || password.contains(QLatin1Char(' ')))
        return QStringLiteral("Password doesn't match!");
    return QString();
}

QString newUserStatement(const QString &user, const QString &password)
{
    return fillTemplate(QStringLiteral("CREATE USER %s IDENTIFIED BY %s ;"), {user, password});
}

// The parts are joined without a separator, so grantItem has to end with its own space: "GRANT
// CONNECT TO " and "bob" give "GRANT CONNECT TO bob;".
QString grantConnectStatement(const QString &grantItem, const QString &user)
{
    return grantItem + user + QLatin1Char(';');
}

QString checkTablespace(const QString &name, const QString &datafile)
{
    if (name.isEmpty())
        return QStringLiteral("Tablespace name not defined!");
    if (datafile.isEmpty())
        return QStringLiteral("Tablespace datafile not defined!");
    return QString();
}

// The name goes in bare while the file path sits in a literal, which is why only the path has its
// quotes doubled.
QString tablespaceStatement(const QString &name, const QString &datafile)
{
    return QStringLiteral("CREATE TABLESPACE ") + name + QStringLiteral(" DATAFILE '")
           + quoteLiteralBody(datafile) + QStringLiteral("' SIZE 10M ONLINE;");
}

QString checkSequence(const SequenceSpec &spec)
{
    if (spec.name.isEmpty())
        return QStringLiteral("Enter sequence name!");
    if (spec.owner.isEmpty())
        return QStringLiteral("Select sequence owner!");
    return QString();
}

QString sequenceStatement(const SequenceSpec &spec)
{
    // The sign comes from decrement alone, so increment has to be a plain magnitude: 5 with
    // decrement set gives INCREMENT BY -5.
    QString sql = QStringLiteral("CREATE SEQUENCE ") + quoted(spec.owner) + QLatin1Char('.')
                  + quoted(spec.name) + QStringLiteral(" INCREMENT BY ")
                  + (spec.decrement ? QStringLiteral("-") : QString())
                  + QString::number(spec.increment) + QStringLiteral(" START WITH ")
                  + QString::number(spec.start) + QStringLiteral(" MAXVALUE ")
                  + QString::number(spec.maximum) + QStringLiteral(" MINVALUE ")
                  + QString::number(spec.minimum);
    sql += spec.cycle ? QStringLiteral(" CYCLE ") : QStringLiteral(" NOCYCLE ");
    // cacheSize counts only when noCache is off.
    sql += spec.noCache
               ? QStringLiteral(" NOCACHE ")
               : QStringLiteral(" CACHE ") + QString::number(spec.cacheSize) + QLatin1Char(' ');
    sql += spec.order ? QStringLiteral(" ORDER ") : QStringLiteral(" NOORDER ");
    return sql + QLatin1Char(';');
}

QString checkTrigger(const TriggerSpec &spec)
{
    // Columns matter only for an update trigger, because triggerStatement writes them after UPDATE
    // OF.
    if (spec.onUpdate && spec.columns.isEmpty())
        return QStringLiteral("Error update fields not selected!");
    if (spec.name.isEmpty())
        return QStringLiteral("Trigger not named!");
    return QString();
}

QString triggerStatement(const TriggerSpec &spec)
{
    const bool i = spec.onInsert;
    const bool d = spec.onDelete;
    const bool u = spec.onUpdate;
    QString sql = QStringLiteral("CREATE OR REPLACE TRIGGER ") + quoted(spec.name)
                  + QLatin1Char(' ') + spec.timing;
    sql += i ? QStringLiteral(" INSERT ") : QStringLiteral(" ");
    // OR belongs between two chosen events only. Insert with delete is joined here, and the next
    // test adds one OR before UPDATE if either came earlier, so all three give "INSERT OR DELETE
    // OR UPDATE OF" and the columns.
    if (i && d)
        sql += QStringLiteral("OR");
    sql += d ? QStringLiteral(" DELETE ") : QStringLiteral(" ");
    if ((i || d) && u)
        sql += QStringLiteral("OR");
    if (u)
        sql += QStringLiteral(" UPDATE OF ") + spec.columns;
    // No semicolon is added after the body, unlike in procedureStatement, so the body must end its
    // own last statement.
    sql += QStringLiteral(" ON ") + quoted(spec.table) + QStringLiteral(" BEGIN ") + spec.body
           + QStringLiteral(" END;");
    return sql;
}

QString checkProcedure(const ProcedureSpec &spec)
{
    if (spec.name.isEmpty())
        return QStringLiteral("Name not defined!");
    return QString();
}

QString procedureStatement(const ProcedureSpec &spec)
{
    QString sql = QStringLiteral("CREATE ");
    if (spec.replace)
        sql += QStringLiteral("OR REPLACE ");
    sql += spec.kind + QLatin1Char(' ');
    if (!spec.owner.isEmpty())
        sql += spec.owner + QLatin1Char('.');
    sql += spec.name + QLatin1Char(' ') + kCrLf;
    if (spec.useParams)
        sql += spec.params + kCrLf;
    // Format 2 opens with BEGIN and closes with END; while format 1 opens with AS and closes with
    // END; so its body has to bring any BEGIN itself. Other values open with AS and get no END.
    sql += spec.format == 2 ? QStringLiteral(" BEGIN ") : QStringLiteral(" AS ");
    sql += kCrLf + spec.body + QLatin1Char(';') + kCrLf;
    if (spec.format == 1 || spec.format == 2)
        sql += QStringLiteral(" END;");
    return sql;
}

QString checkPassword(const QString &password, const QString &confirm)
{
    // The same conditions as in checkNewUser, with another message.
    if (password.isEmpty() || password != confirm || password.contains(QLatin1Char(' ')))
        return QStringLiteral("Can't take password!");
    return QString();
}

// Both parts are quoted, so the password keeps its case.
QString passwordStatement(const QString &user, const QString &password)
{
    return QStringLiteral("ALTER USER ") + quoted(user) + QStringLiteral(" IDENTIFIED BY ")
           + quoted(password) + QLatin1Char(';');
}

QString roleStatement(const QString &role, RoleIdentification how, const QString &text)
{
    switch (how) {
    case RoleIdentification::NotIdentified:
        return QStringLiteral("CREATE ROLE ") + role + QStringLiteral(" NOT IDENTIFIED");
    case RoleIdentification::Using:
        return QStringLiteral("CREATE ROLE ") + role + QStringLiteral(" IDENTIFIED USING ") + text;
    // None and By share the ending below the switch. With no default label, a compiler can warn
    // about an enumerator that is not listed.
    case RoleIdentification::None:
    case RoleIdentification::By:
        break;
    }
    return QStringLiteral("CREATE ROLE ") + role + QStringLiteral(" IDENTIFIED BY ") + text;
}

QString checkSynonym(const QString &name, const QString &object)
{
    if (name.isEmpty())
        return QStringLiteral("Synonym name not entered");
    if (object.isEmpty())
        return QStringLiteral("Synonym object not selected");
    return QString();
}

QString synonymStatement(const QString &name, const QString &object, bool isPublic)
{
    // The empty string for a private synonym still has to be in the list: without it the name
    // would move into the first gap and the object into the second.
    return fillTemplate(QStringLiteral("CREATE %s SYNONYM %s FOR %s"),
                        {isPublic ? QStringLiteral("PUBLIC ") : QString(), name, object});
}

QString schemaStatement(const QString &name)
{
    return QStringLiteral("CREATE SCHEMA ") + name;
}

// There is no plain index here: whatever is not bitmap becomes unique. tableAndField already holds
// the table with its column list, such as T(F).
QString indexStatement(const QString &name, const QString &tableAndField, bool bitmap, bool scans)
{
    return QStringLiteral("CREATE ")
           + (bitmap ? QStringLiteral("BITMAP") : QStringLiteral("UNIQUE"))
           + QStringLiteral(" INDEX ") + name + kCrLf + QStringLiteral("ON ") + tableAndField
           + kCrLf + (scans ? QStringLiteral("ALLOW REVERSE SCANS;") : QStringLiteral(";"));
}

QString distinctTypeStatement(const QString &name, const QString &baseType)
{
    return QStringLiteral("CREATE DISTINCT TYPE ") + name + kCrLf + QStringLiteral("AS ") + baseType
           + QStringLiteral(" WITH COMPARISONS;");
}

// Only mode 1 grants; every other value revokes, so a caller must not pass an unset mode.
QString grantStatement(int mode, const QString &role, const QString &object)
{
    if (mode == 1)
        return QStringLiteral("GRANT ") + role + QStringLiteral(" TO ") + object;
    return QStringLiteral("REVOKE ") + role + QStringLiteral(" FROM ") + object;
}

} // namespace Ddl
