#pragma once
#include <QString>
#include <QStringList>

// Data-definition statements written for the user to review in an SQL editor; nothing here runs
// them. Names and values are placed into the texts as given, except that a single quote inside
// a string literal is doubled.
namespace Ddl {

// The statement template of an object node's element code (see ObjectTree.h), with "%s"
// placeholders; empty for a code without template.
QString templateFor(int elementCode);
// Replaces the "%s" placeholders of `pattern` left to right with `values`; placeholders beyond
// the values become empty. The values are inserted literally (a "%" in them stays as it is).
QString fillTemplate(const QString &pattern, const QStringList &values);
// The template of `elementCode` with `nodeText` in its first placeholder and the others empty;
// empty for a code without template.
QString statementFor(int elementCode, const QString &nodeText);

// `text` as the body of an SQL string literal: every single quote doubled.
QString quoteLiteralBody(const QString &text);

// New user: empty when the values pass, otherwise the message to show.
QString checkNewUser(const QString &user, const QString &password, const QString &confirm);
QString newUserStatement(const QString &user, const QString &password);
// `grantItem` is the chosen grant text ("GRANT CONNECT, DBA TO ").
QString grantConnectStatement(const QString &grantItem, const QString &user);

QString checkTablespace(const QString &name, const QString &datafile);
QString tablespaceStatement(const QString &name, const QString &datafile);

struct SequenceSpec
{
    QString owner;
    QString name;
    qint64 minimum = 1;
    qint64 maximum = 2147483647;
    qint64 increment = 1;
    qint64 start = 1;
    bool decrement = false;
    bool cycle = false;
    bool order = false;
    bool noCache = false;
    qint64 cacheSize = 20;
};
QString checkSequence(const SequenceSpec &spec);
QString sequenceStatement(const SequenceSpec &spec);

struct TriggerSpec
{
    QString name;
    QString timing; // "AFTER" or "BEFORE"
    bool onInsert = false;
    bool onDelete = false;
    bool onUpdate = false;
    QString columns; // of the update event
    QString table;
    QString body;
};
QString checkTrigger(const TriggerSpec &spec);
QString triggerStatement(const TriggerSpec &spec);

struct ProcedureSpec
{
    QString name;
    QString owner;
    QString kind; // "Procedure", "Function", "View", "Package", "Package body"
    bool replace = false;
    int format = 0; // 0 "AS", 1 "AS .. END", 2 "BEGIN .. END"
    bool useParams = false;
    QString params;
    QString body;
};
QString checkProcedure(const ProcedureSpec &spec);
QString procedureStatement(const ProcedureSpec &spec);

QString checkPassword(const QString &password, const QString &confirm);
QString passwordStatement(const QString &user, const QString &password);

// How a role is identified: the choice of the dialog's " identified by " group.
enum class RoleIdentification { None, NotIdentified, Using, By };
QString roleStatement(const QString &role, RoleIdentification how, const QString &text);

QString checkSynonym(const QString &name, const QString &object);
QString synonymStatement(const QString &name, const QString &object, bool isPublic);

QString schemaStatement(const QString &name);

QString indexStatement(const QString &name, const QString &tableAndField, bool bitmap, bool scans);

QString distinctTypeStatement(const QString &name, const QString &baseType);

// Mode 1 grants, any other mode revokes.
QString grantStatement(int mode, const QString &role, const QString &object);

} // namespace Ddl
