/*
 * Pins down, character for character, the SQL text that the Ddl functions build and the messages
 * their input checks return. Most tests come as a pair: a function ending in _data lists named
 * rows, and Qt Test calls its partner once per row, which fetches the columns and compares. No
 * database is involved, so an expected string is the text to be sent, not proof that a server
 * accepts it. Doubled blanks, CRLF line ends and a missing final semicolon are therefore part of
 * the expectations, and tidying a template breaks rows here.
 */
#include "tables/DdlTemplates.h"
#include "tree/ObjectTree.h"
#include <QTest>

using namespace Ddl;

// Qt Test finds the private slots through the meta-object, so a data function must keep the exact
// name of its test plus _data. Without that match the test runs once with no row, and QFETCH finds
// nothing to fetch.
class TstDdlTemplates : public QObject
{
    Q_OBJECT
private slots:
    void statementForElement_data();
    void statementForElement();
    void everyTreeKindButTwoHasTemplate();
    void fillTemplateKeepsValuesLiteral();
    void checks_data();
    void checks();
    void sequence_data();
    void sequence();
    void trigger_data();
    void trigger();
    void procedure_data();
    void procedure();
    void otherStatements_data();
    void otherStatements();
};

void TstDdlTemplates::statementForElement_data()
{
    // The code is the tree's element number and selects the skeleton; node is the name put into
    // it. Places for which the tree knows no value, such as a procedure body or a synonym's
    // target, stay empty in the result.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("expected");
    QTest::newRow("procedure") << 0 << "P"
                               << "CREATE OR REPLACE PROCEDURE P AS ;";
    QTest::newRow("sequence") << 28 << "S"
                              << "CREATE SEQUENCE S INCREMENT BY 1 START WITH 1 MAXVALUE "
                                 "2147483647 MINVALUE 1;";
    QTest::newRow("table") << 65 << "T"
                           << "CREATE TABLE T ();";
    QTest::newRow("synonym") << 66 << "SYS.S"
                             << "CREATE SYNONYM SYS.S FOR ;";
    QTest::newRow("function") << 69 << "F"
                              << "CREATE OR REPLACE FUNCTION F AS ;";
    QTest::newRow("package") << 78 << "K"
                             << "CREATE OR REPLACE PACKAGE K AS ;";
    QTest::newRow("package body") << 79 << "K"
                                  << "CREATE OR REPLACE PACKAGE BODY K AS ;";
    // The blank after the semicolon belongs to the expected text; the other rows end at the
    // semicolon.
    QTest::newRow("view ends with blank") << 122 << "V"
                                          << "CREATE OR REPLACE VIEW V AS ; ";
    QTest::newRow("role") << 137 << "R"
                          << "CREATE ROLE R IDENTIFIED BY ;";
    QTest::newRow("index") << 146 << "I"
                           << "CREATE UNIQUE INDEX I ON ;";
    QTest::newRow("user") << 150 << "U"
                          << "CREATE USER U IDENTIFIED BY ;";
    QTest::newRow("trigger") << 163 << "T"
                             << "CREATE OR REPLACE TRIGGER T  BEGIN  END;";
    // From here on the rows expect a null string: a code without a skeleton yields no statement,
    // whatever the node is called.
    QTest::newRow("table space: none") << 30 << "TS" << QString();
    QTest::newRow("user defined: none") << 24 << "TY" << QString();
    QTest::newRow("category code: none") << 173 << "Tables (3)" << QString();
    QTest::newRow("unknown: none") << -1 << "X" << QString();
}

void TstDdlTemplates::statementForElement()
{
    QFETCH(int, code);
    QFETCH(QString, node);
    QFETCH(QString, expected);
    QCOMPARE(statementFor(code, node), expected);
    // QCOMPARE treats a null and an empty QString as equal, so the comparison above cannot tell
    // them apart. This line insists that "no statement" is null and that a real statement is not.
    QCOMPARE(statementFor(code, node).isNull(), expected.isNull());
}

void TstDdlTemplates::everyTreeKindButTwoHasTemplate()
{
    // The tree's table spaces and user-defined types have no skeleton; all other kinds do.
    for (const TreeCategorySpec &category : ObjectTree::buildOrder()) {
        // True when the kind should have a skeleton. The check below passes when emptiness and
        // this flag differ: for a table, isEmpty() is false and expected is true; for a table
        // space it is the other way round.
        const bool expected
            = category.kind != ElementKind::TableSpace && category.kind != ElementKind::UserDefined;
        QVERIFY2(templateFor(category.elementCode).isEmpty() != expected,
                 qPrintable(category.caption));
        // The blanks around OBJ make sure the name went in as a word of its own, not glued to a
        // keyword.
        if (expected)
            QVERIFY(statementFor(category.elementCode, QStringLiteral("OBJ"))
                        .contains(QLatin1String(" OBJ ")));
    }
}

void TstDdlTemplates::fillTemplateKeepsValuesLiteral()
{
    // A name may itself contain placeholder text. Filling by repeated QString::arg calls, or
    // scanning a value again after inserting it, would alter the %1 or %s inside it.
    QCOMPARE(statementFor(65, QStringLiteral("A%1%s")), QStringLiteral("CREATE TABLE A%1%s ();"));
    // Three holes but two values: the hole left over becomes empty, giving "a-b-". The next case
    // is the reverse, where a surplus value is dropped.
    QCOMPARE(fillTemplate(QStringLiteral("%s-%s-%s"), {QStringLiteral("a"), QStringLiteral("b")}),
             QStringLiteral("a-b-"));
    QCOMPARE(fillTemplate(QStringLiteral("no holes"), {QStringLiteral("a")}),
             QStringLiteral("no holes"));
}

void TstDdlTemplates::checks_data()
{
    // The check functions are called here, while the rows are built, so each row stores a finished
    // message and the test itself only compares two strings.
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    // A null string stands for "no objection". Since QCOMPARE takes null and empty as equal, a
    // check may return either.
    const QString ok;
    QTest::newRow("user: no name") << checkNewUser("", "a", "a") << "Enter user name!";
    // Two empty passwords agree with each other and are still refused, with the same message as a
    // mismatch.
    QTest::newRow("user: no password") << checkNewUser("U", "", "") << "Password doesn't match!";
    QTest::newRow("user: mismatch") << checkNewUser("U", "a", "b") << "Password doesn't match!";
    // A blank inside the password is refused even though both entries are identical.
    QTest::newRow("user: blank") << checkNewUser("U", "a b", "a b") << "Password doesn't match!";
    QTest::newRow("user: ok") << checkNewUser("U", "ab", "ab") << ok;
    // Name and file are both missing here; the name is reported first.
    QTest::newRow("space: no name") << checkTablespace("", "") << "Tablespace name not defined!";
    QTest::newRow("space: no file")
        << checkTablespace("T", "") << "Tablespace datafile not defined!";
    QTest::newRow("space: ok") << checkTablespace("T", "f") << ok;
    QTest::newRow("pwd: empty") << checkPassword("", "") << "Can't take password!";
    // The comparison is case-sensitive: "a" and "A" do not match.
    QTest::newRow("pwd: mismatch") << checkPassword("a", "A") << "Can't take password!";
    QTest::newRow("pwd: blank") << checkPassword("a b", "a b") << "Can't take password!";
    QTest::newRow("pwd: ok") << checkPassword("ab", "ab") << ok;
    QTest::newRow("synonym: no name") << checkSynonym("", "") << "Synonym name not entered";
    QTest::newRow("synonym: no object") << checkSynonym("S", "") << "Synonym object not selected";
    QTest::newRow("synonym: ok") << checkSynonym("S", "O") << ok;
    QTest::newRow("proc: no name") << checkProcedure({}) << "Name not defined!";
    // One spec is filled in step by step, and each row records the message for its state at that
    // moment, so the order of assignments and rows matters. It also shows the order of the checks:
    // name before owner.
    SequenceSpec seq;
    QTest::newRow("seq: no name") << checkSequence(seq) << "Enter sequence name!";
    seq.name = "S";
    QTest::newRow("seq: no owner") << checkSequence(seq) << "Select sequence owner!";
    seq.owner = "O";
    QTest::newRow("seq: ok") << checkSequence(seq) << ok;
    TriggerSpec trig;
    // Columns and name are both missing, and the message about the columns wins. Setting the
    // columns then brings the name message to light.
    trig.onUpdate = true;
    QTest::newRow("trigger: update without fields (before name)")
        << checkTrigger(trig) << "Error update fields not selected!";
    trig.columns = "A";
    QTest::newRow("trigger: no name") << checkTrigger(trig) << "Trigger not named!";
    trig.name = "T";
    QTest::newRow("trigger: ok") << checkTrigger(trig) << ok;
    // A fresh spec is needed because trig already has its update event set. With a name and no
    // event the check raises no objection, and the "none" row of trigger_data shows the text built
    // for that case.
    TriggerSpec noEvent;
    noEvent.name = "T";
    QTest::newRow("trigger: no event is fine") << checkTrigger(noEvent) << ok;
}

void TstDdlTemplates::checks()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TstDdlTemplates::sequence_data()
{
    QTest::addColumn<bool>("decrement");
    QTest::addColumn<bool>("cycle");
    QTest::addColumn<bool>("noCache");
    QTest::addColumn<bool>("order");
    QTest::addColumn<QString>("expected");
    // Increment, start and limits are not set by the test, so these numbers come from the defaults
    // of SequenceSpec.
    QTest::newRow("defaults") << false << false << false << false
                              << "CREATE SEQUENCE \"SCOTT\".\"SQ\" INCREMENT BY 1 START WITH 1 "
                                 "MAXVALUE 2147483647 MINVALUE 1 NOCYCLE  CACHE 20  NOORDER ;";
    // Decrementing changes only the sign of the increment; the start value and both limits stay as
    // in the row above.
    QTest::newRow("decrement, cycle, no cache, order")
        << true << true << true << true
        << "CREATE SEQUENCE \"SCOTT\".\"SQ\" INCREMENT BY -1 START WITH 1 MAXVALUE 2147483647 "
           "MINVALUE 1 CYCLE  NOCACHE  ORDER ;";
}

void TstDdlTemplates::sequence()
{
    QFETCH(bool, decrement);
    QFETCH(bool, cycle);
    QFETCH(bool, noCache);
    QFETCH(bool, order);
    QFETCH(QString, expected);
    SequenceSpec spec;
    spec.owner = "SCOTT";
    spec.name = "SQ";
    spec.decrement = decrement;
    spec.cycle = cycle;
    spec.noCache = noCache;
    spec.order = order;
    QCOMPARE(sequenceStatement(spec), expected);
}

void TstDdlTemplates::trigger_data()
{
    // The flags stand for insert, delete and update, in the order in which the events are written
    // out.
    QTest::addColumn<bool>("i");
    QTest::addColumn<bool>("d");
    QTest::addColumn<bool>("u");
    QTest::addColumn<QString>("expected");
    const QString head = "CREATE OR REPLACE TRIGGER \"T1\" BEFORE";
    // Starts with a blank of its own, so a row whose event text ends in a blank has two before ON.
    const QString tail = " ON \"TAB\" BEGIN x := 1; END;";
    QTest::newRow("insert, update")
        << true << false << true << head + " INSERT  OR UPDATE OF A,B" + tail;
    QTest::newRow("insert, delete") << true << true << false << head + " INSERT OR DELETE " + tail;
    QTest::newRow("all") << true << true << true
                         << head + " INSERT OR DELETE OR UPDATE OF A,B" + tail;
    // Events that are switched off leave their blanks behind: DELETE alone has two in front of it
    // and UPDATE alone has three.
    QTest::newRow("delete") << false << true << false << head + "  DELETE " + tail;
    QTest::newRow("update") << false << false << true << head + "   UPDATE OF A,B" + tail;
    QTest::newRow("none") << false << false << false << head + "  " + tail;
}

void TstDdlTemplates::trigger()
{
    QFETCH(bool, i);
    QFETCH(bool, d);
    QFETCH(bool, u);
    QFETCH(QString, expected);
    // Filled by position, so the order must follow the members of TriggerSpec. Swapping two flags
    // or two strings would still compile and build a different statement.
    TriggerSpec spec{"T1", "BEFORE", i, d, u, "A,B", "TAB", "x := 1;"};
    QCOMPARE(triggerStatement(spec), expected);
}

void TstDdlTemplates::procedure_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("params");
    QTest::addColumn<QString>("expected");
    // Format 0 writes AS and the body without END, 1 writes AS and closes with END, and 2 writes
    // BEGIN in place of AS and closes with END. An empty owner leaves out the dot as well.
    QTest::newRow("AS") << 0 << false << "" << false << "CREATE Procedure P \r\n AS \r\nnull;\r\n";
    QTest::newRow("AS .. END, replace, owner")
        << 1 << true << "SYSTEM" << false
        << "CREATE OR REPLACE Procedure SYSTEM.P \r\n AS \r\nnull;\r\n END;";
    QTest::newRow("BEGIN .. END, params")
        << 2 << false << "" << true
        << "CREATE Procedure P \r\n(A INT)\r\n BEGIN \r\nnull;\r\n END;";
}

void TstDdlTemplates::procedure()
{
    QFETCH(int, format);
    QFETCH(bool, replace);
    QFETCH(QString, owner);
    QFETCH(bool, params);
    QFETCH(QString, expected);
    // The parameter text is passed in each row, but it appears only where params is true. The body
    // "null" has no semicolon; the builder adds it, hence "null;" in the results.
    ProcedureSpec spec{"P", owner, "Procedure", replace, format, params, "(A INT)", "null"};
    QCOMPARE(procedureStatement(spec), expected);
}

void TstDdlTemplates::otherStatements_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("new user") << newUserStatement("U", "pw") << "CREATE USER U IDENTIFIED BY pw ;";
    QTest::newRow("grant connect")
        << grantConnectStatement("GRANT CONNECT, DBA TO ", "U") << "GRANT CONNECT, DBA TO U;";
    QTest::newRow("tablespace") << tablespaceStatement("TS", "/data/ts.dbf")
                                << "CREATE TABLESPACE TS DATAFILE '/data/ts.dbf' SIZE 10M ONLINE;";
    // An apostrophe inside an SQL literal has to be doubled, or the path would end at o and the
    // rest would be read as SQL.
    QTest::newRow("tablespace quote doubled")
        << tablespaceStatement("TS", "/x/o'brien.dbf")
        << "CREATE TABLESPACE TS DATAFILE '/x/o''brien.dbf' SIZE 10M ONLINE;";
    QTest::newRow("password") << passwordStatement("SCOTT", "tiger")
                              << "ALTER USER \"SCOTT\" IDENTIFIED BY \"tiger\";";
    QTest::newRow("role none") << roleStatement("R", RoleIdentification::None, "x")
                               << "CREATE ROLE R IDENTIFIED BY x";
    // The third argument is ignored here: no trace of x is left in the statement.
    QTest::newRow("role not identified")
        << roleStatement("R", RoleIdentification::NotIdentified, "x")
        << "CREATE ROLE R NOT IDENTIFIED";
    QTest::newRow("role using") << roleStatement("R", RoleIdentification::Using, "pkg")
                                << "CREATE ROLE R IDENTIFIED USING pkg";
    QTest::newRow("role by") << roleStatement("R", RoleIdentification::By, "pw")
                             << "CREATE ROLE R IDENTIFIED BY pw";
    // The two blanks before SYNONYM stay whether or not PUBLIC is written in front of them.
    QTest::newRow("synonym") << synonymStatement("S", "T", false) << "CREATE  SYNONYM S FOR T";
    QTest::newRow("public synonym")
        << synonymStatement("S", "T", true) << "CREATE PUBLIC  SYNONYM S FOR T";
    QTest::newRow("schema") << schemaStatement("Vexa") << "CREATE SCHEMA Vexa";
    // With both flags off the index is UNIQUE and the last line holds just the semicolon; with
    // both on, the next row has BITMAP and the scan clause there.
    QTest::newRow("unique index") << indexStatement("IX", "USERS(USERID)", false, false)
                                  << "CREATE UNIQUE INDEX IX\r\nON USERS(USERID)\r\n;";
    QTest::newRow("bitmap index, scans")
        << indexStatement("IX", "USERS(USERID)", true, true)
        << "CREATE BITMAP INDEX IX\r\nON USERS(USERID)\r\nALLOW REVERSE SCANS;";
    QTest::newRow("distinct type")
        << distinctTypeStatement("PHONENUM", "CHAR(10)")
        << "CREATE DISTINCT TYPE PHONENUM\r\nAS CHAR(10) WITH COMPARISONS;";
    // Mode 1 grants with TO; modes 2 and 0 both give REVOKE with FROM, so 2 is not the one value
    // that revokes.
    QTest::newRow("grant") << grantStatement(1, "R", "U") << "GRANT R TO U";
    QTest::newRow("revoke") << grantStatement(2, "R", "U") << "REVOKE R FROM U";
    QTest::newRow("revoke other mode") << grantStatement(0, "R", "U") << "REVOKE R FROM U";
}

void TstDdlTemplates::otherStatements()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// Runs without a GUI application object, since the tests handle nothing but strings. The moc file
// is included below because the Q_OBJECT class is defined in this source file instead of a header.
QTEST_GUILESS_MAIN(TstDdlTemplates)
#include "tst_ddltemplates.moc"
