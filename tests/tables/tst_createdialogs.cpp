/*
 * Pins the exact SQL that the dialogs for users, tablespaces, sequences, triggers, procedures,
 * roles, synonyms, schemas, indexes, types and grants build from their fields. A test gives the
 * form a hook that collects SQL in m_opened and, where the form shows messages, the interaction of
 * a TestEnv, which records prompts and plays back queued answers. Accepted input adds SQL and
 * hides the form; rejected input adds a message and leaves the form open. Statements are compared
 * as whole strings in most tests, so spacing and line ends count.
 */
#include "TestEnv.h"
#include "tables/CodeForms.h"
#include "tables/GrantForm.h"
#include "tables/ObjectForms.h"
#include "tables/UserForms.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <Qsci/qsciscintilla.h>

// Drives each create dialog through its controls, as shown (not modal), and checks what it hands
// to the editor hook and which messages it shows.
class TstCreateDialogs : public QObject
{
    Q_OBJECT
private slots:
    void newUser_data();
    void newUser();
    void newUserWithoutGrant();
    void tablespace();
    void tablespaceBrowse();
    void sequenceOwnersFromTree();
    void sequence();
    void trigger_data();
    void trigger();
    void procedure_data();
    void procedure();
    void procedureCaptionAndParams();
    void password_data();
    void password();
    void role_data();
    void role();
    void synonym();
    void schema();
    void index();
    void distinctType();
    void grantRevoke_data();
    void grantRevoke();

private:
    // Shared by all tests of this object and emptied by hook(), so each test sees only the SQL of
    // its own form.
    QStringList m_opened;
    // The list is cleared at once, when hook() is called, not when the returned function runs.
    // Calling it a second time within a test would discard SQL already collected. The function
    // keeps a pointer to this test object, which outlives the forms.
    OpenSqlHook hook()
    {
        m_opened.clear();
        return [this](const QString &sql) {
            m_opened << sql;
        };
    }
};

namespace {
// Picks out the message prompts, leaving aside other recorded kinds such as the "save" prompts of
// the file dialog.
QStringList messages(const TestInteraction &interaction)
{
    return interaction.texts(QStringLiteral("message"));
}
} // namespace

void TstCreateDialogs::newUser_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pwd");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::newRow("ok") << "SCOTT"
                        << "tiger"
                        << "tiger" << QString();
    QTest::newRow("no name") << ""
                             << "tiger"
                             << "tiger"
                             << "Enter user name!";
    QTest::newRow("mismatch") << "SCOTT"
                              << "tiger"
                              << "tigre"
                              << "Password doesn't match!";
    // Both entries agree, yet a password with a blank is refused, and with the same text as a
    // mismatch. The empty password below is treated alike.
    QTest::newRow("blank") << "SCOTT"
                           << "ti ger"
                           << "ti ger"
                           << "Password doesn't match!";
    QTest::newRow("empty") << "SCOTT"
                           << ""
                           << ""
                           << "Password doesn't match!";
}

void TstCreateDialogs::newUser()
{
    QFETCH(QString, user);
    QFETCH(QString, pwd);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    TestEnv env;
    TUForm form(env.interaction, hook());
    QCOMPARE(form.windowTitle(), QStringLiteral("New user"));
    QVERIFY(form.GrantCnt->isChecked());
    QCOMPARE(form.Pwd->echoMode(), QLineEdit::Password);
    form.show();
    // keyClicks sends real key events, so the text passes through the field's own input handling,
    // which setText would bypass.
    QTest::keyClicks(form.User, user);
    QTest::keyClicks(form.Pwd, pwd);
    QTest::keyClicks(form.PwdC, confirm);
    form.GRANTOPT->setCurrentIndex(1);
    form.Button1->click();
    if (message.isEmpty()) {
        // Two separate calls of the hook, and the order matters: the user has to exist before
        // anything can be granted to it.
        QCOMPARE(m_opened,
                 QStringList({"CREATE USER SCOTT IDENTIFIED BY tiger ;",
                              "GRANT CONNECT, CREATE SESSION TO SCOTT;"}));
        QVERIFY(messages(env.interaction).isEmpty());
        QVERIFY(!form.isVisible());
    } else {
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(messages(env.interaction), QStringList{message});
        QCOMPARE(env.interaction.prompts().front().title, QStringLiteral("Error"));
        QVERIFY(form.isVisible());
        // The entry is kept after a refusal, so the user can correct it instead of typing it
        // again.
        QCOMPARE(form.User->text(), user);
    }
}

void TstCreateDialogs::newUserWithoutGrant()
{
    TestEnv env;
    TUForm form(env.interaction, hook());
    form.User->setText("U");
    form.Pwd->setText("p");
    form.PwdC->setText("p");
    // The box is checked by default; clearing it drops the GRANT statement and leaves CREATE USER
    // as the only one.
    form.GrantCnt->setChecked(false);
    form.Button1->click();
    QCOMPARE(m_opened, QStringList{"CREATE USER U IDENTIFIED BY p ;"});
}

void TstCreateDialogs::tablespace()
{
    TestEnv env;
    TSpaceForm form(env.interaction, hook());
    QCOMPARE(form.windowTitle(), QStringLiteral("New tablespace"));
    form.show();
    // The first click finds no name, the second a name but no datafile. Each click gives one
    // message, so checking stops at the first gap.
    form.Button1->click();
    form.TSName->setText("TS1");
    form.Button1->click();
    QCOMPARE(messages(env.interaction),
             QStringList({"Tablespace name not defined!", "Tablespace datafile not defined!"}));
    QVERIFY(m_opened.isEmpty());
    QVERIFY(form.isVisible());
    // A single quote has to be doubled inside an SQL string: it's.dbf becomes it''s.dbf. Size and
    // ONLINE come from controls left at their defaults.
    form.TSDatafile->setText("/data/it's.dbf");
    form.Button1->click();
    QCOMPARE(m_opened,
             QStringList{"CREATE TABLESPACE TS1 DATAFILE '/data/it''s.dbf' SIZE 10M ONLINE;"});
    QVERIFY(!form.isVisible());
}

void TstCreateDialogs::tablespaceBrowse()
{
    TestEnv env;
    TSpaceForm form(env.interaction, hook());
    // The queued path is the answer to the next file dialog. It has no extension, so the form adds
    // ".DBF".
    env.interaction.queue(env.path("ts1"));
    form.BrowseButton->click();
    QCOMPARE(form.TSDatafile->text(), env.path("ts1.DBF"));
    // This path already ends in ".dbf" and is taken unchanged, so the test for the extension does
    // not insist on upper case.
    env.interaction.queue(env.path("ts2.dbf"));
    form.BrowseButton->click();
    QCOMPARE(form.TSDatafile->text(), env.path("ts2.dbf"));
    // Nothing is queued for this click, which stands for closing the file dialog without a choice.
    form.BrowseButton->click(); // cancelled: the path stays
    QCOMPARE(form.TSDatafile->text(), env.path("ts2.dbf"));
    QVERIFY(env.interaction.texts("save").first().contains("*.dbf"));
}

void TstCreateDialogs::sequenceOwnersFromTree()
{
    TestEnv env;
    QStringList users{"SCOTT", "HR"};
    // The list is captured by reference, so changes made to it below reach the form when it asks
    // again.
    TSQForm form(env.interaction, hook(), [&] { return users; });
    form.show();
    QCOMPARE(form.SQUSER->count(), 2);
    // No owner is preselected, so the user has to choose one; the click below, with a name but no
    // owner, is refused.
    QCOMPARE(form.SQUSER->currentIndex(), -1);
    form.SQNAME->setText("SQ");
    form.Button1->click();
    QCOMPARE(messages(env.interaction), QStringList{"Select sequence owner!"});
    QCOMPARE(env.interaction.prompts().back().icon, Interaction::Icon::Information);
    form.SQUSER->setCurrentIndex(1);
    form.hide();
    // The owners are read again at each showing. HR is still among them and stays selected.
    users = QStringList{"A", "HR", "Z"};
    form.show();
    QCOMPARE(form.SQUSER->count(), 3);
    QCOMPARE(form.SQUSER->currentText(), QStringLiteral("HR"));
    users = QStringList{"A"};
    form.hide();
    form.show();
    // The chosen owner has left the list. The selection becomes empty rather than moving to a
    // different owner unnoticed.
    QCOMPARE(form.SQUSER->currentIndex(), -1);
}

void TstCreateDialogs::sequence()
{
    TestEnv env;
    TSQForm form(env.interaction, hook(), [] { return QStringList{"SCOTT"}; });
    QCOMPARE(form.windowTitle(), QStringLiteral("SEQUENCE"));
    // The largest signed 32-bit integer, which is also the most a QSpinBox can hold.
    QCOMPARE(form.SQMAX->value(), 2147483647);
    QCOMPARE(form.SQCACHESIZE->value(), 20);
    QVERIFY(form.R3->isChecked());
    form.show();
    // Name and owner are both missing, and only the name is reported, so the name is checked
    // first.
    form.Button1->click();
    QCOMPARE(messages(env.interaction), QStringList{"Enter sequence name!"});
    form.SQNAME->setText("SQ");
    form.SQUSER->setCurrentIndex(0);
    // Turns the step negative: the increment, left at 1, is written as INCREMENT BY -1.
    form.DECVALUE->setChecked(true);
    form.CVal->setChecked(true);
    form.OVal->setChecked(true);
    form.R2->setChecked(true);
    form.Button1->click();
    // The double spaces around the optional parts belong to the expected text.
    QCOMPARE(m_opened,
             QStringList{"CREATE SEQUENCE \"SCOTT\".\"SQ\" INCREMENT BY -1 START WITH 1 MAXVALUE "
                         "2147483647 MINVALUE 1 CYCLE  NOCACHE  ORDER ;"});
    QVERIFY(!form.isVisible());
    // The same form is shown again and keeps its earlier settings, which is why CYCLE and ORDER
    // appear in the second statement without being set anew.
    form.show();
    form.R3->setChecked(true);
    form.SQCACHESIZE->setValue(50);
    form.SQINC->setValue(5);
    // With the box cleared the step keeps its sign, so 5 gives INCREMENT BY 5.
    form.DECVALUE->setChecked(false);
    form.Button1->click();
    QVERIFY(m_opened.last().contains(" INCREMENT BY 5 "));
    QVERIFY(m_opened.last().endsWith(" CYCLE  CACHE 50  ORDER ;"));
}

void TstCreateDialogs::trigger_data()
{
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("ok") << true << "A,B"
                        << "T1" << QString();
    // The name is empty as well, but the message concerns the fields, so that check comes before
    // the one for the name.
    QTest::newRow("update without fields") << true << ""
                                           << ""
                                           << "Error update fields not selected!";
    // Without UPDATE an empty field list is no error, and checking goes on to the name.
    QTest::newRow("no name") << false << ""
                             << ""
                             << "Trigger not named!";
}

void TstCreateDialogs::trigger()
{
    QFETCH(bool, update);
    QFETCH(QString, fields);
    QFETCH(QString, name);
    QFETCH(QString, message);
    TestEnv env;
    TTrigForm form(env.interaction, hook());
    QCOMPARE(form.windowTitle(), QStringLiteral("Trigger"));
    QCOMPARE(form.TrType->currentText(), QStringLiteral("AFTER"));
    form.show();
    // Checked in every row, so the trigger has at least one event even when UPDATE is off.
    form.TrInsert->setChecked(true);
    form.TrUpdate->setChecked(update);
    form.FieldName->setText(fields);
    form.TrigName->setText(name);
    form.TrType->setCurrentText("BEFORE");
    form.Tablist->setText("TAB");
    form.Body->setPlainText("NULL;");
    form.Button1->click();
    if (message.isEmpty()) {
        // The events are joined by OR, and the field list follows UPDATE only. Trigger and table
        // names are put in quotes, the field names are not.
        QCOMPARE(m_opened,
                 QStringList{"CREATE OR REPLACE TRIGGER \"T1\" BEFORE INSERT  OR UPDATE OF A,B ON "
                             "\"TAB\" BEGIN NULL; END;"});
        QVERIFY(!form.isVisible());
    } else {
        QCOMPARE(messages(env.interaction), QStringList{message});
        QVERIFY(m_opened.isEmpty());
        QVERIFY(form.isVisible());
    }
}

void TstCreateDialogs::procedure_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("expected");
    // The three formats differ in the word before the body and in the ending: AS without END, AS
    // with END, BEGIN with END.
    QTest::newRow("AS") << 0 << "CREATE OR REPLACE Function SYSTEM.F \r\n AS \r\nRETURN 1;\r\n";
    QTest::newRow("AS .. END")
        << 1 << "CREATE OR REPLACE Function SYSTEM.F \r\n AS \r\nRETURN 1;\r\n END;";
    QTest::newRow("BEGIN .. END")
        << 2 << "CREATE OR REPLACE Function SYSTEM.F \r\n BEGIN \r\nRETURN 1;\r\n END;";
}

void TstCreateDialogs::procedure()
{
    QFETCH(int, format);
    QFETCH(QString, expected);
    TestEnv env;
    TProcForm form(env.interaction, hook());
    form.ProcType->setCurrentText("Function");
    form.show();
    QCOMPARE(form.SplitFormat->currentText(), QStringLiteral("AS"));
    form.Button1->click();
    QCOMPARE(messages(env.interaction), QStringList{"Name not defined!"});
    QVERIFY(form.isVisible());
    form.ProcName->setText("F");
    // Selecting the first owner puts "SYSTEM." before the name in the expected text.
    form.OwnList->setCurrentIndex(0);
    form.Replace->setChecked(true);
    form.SplitFormat->setCurrentIndex(format);
    // The body is given without a semicolon; the form adds it together with a line end, giving
    // "RETURN 1;\r\n".
    form.ProcText->setText("RETURN 1");
    form.Button1->click();
    QCOMPARE(m_opened, QStringList{expected});
    QVERIFY(!form.isVisible());
}

void TstCreateDialogs::procedureCaptionAndParams()
{
    TestEnv env;
    TProcForm form(env.interaction, hook());
    form.ProcType->setCurrentText("Package body");
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral(" New Package body"));
    // SYSTEM is offered in the list but not preselected.
    QCOMPARE(form.OwnList->currentText(), QString());
    QCOMPARE(form.OwnList->itemText(0), QStringLiteral("SYSTEM"));
    QVERIFY(form.ParamGroup->isHidden());
    form.ProcName->setText("X");
    form.OwnList->setEditText("ME");
    // Changing the type starts a new object: the title follows, and the name and owner typed just
    // before are cleared.
    form.ProcType->setCurrentText("View");
    QCOMPARE(form.windowTitle(), QStringLiteral(" New View"));
    QCOMPARE(form.ProcName->text(), QString());
    QCOMPARE(form.OwnList->currentText(), QString());
    // Clicks near the left edge at half the height, where the check mark is drawn. The default
    // click position is the centre, which may lie outside the part that reacts.
    QTest::mouseClick(form.UseParam, Qt::LeftButton, {}, QPoint(4, form.UseParam->height() / 2));
    QVERIFY(form.UseParam->isChecked());
    QVERIFY(form.ParamGroup->isVisible());
    form.ProcName->setText("V");
    form.Param->setPlainText("(A)");
    form.ProcText->setText("SELECT 1 FROM DUAL");
    form.Button1->click();
    // The parameters go between the name and AS. There is no owner prefix, as the owner was
    // cleared, and no OR REPLACE, as that box was not checked.
    QCOMPARE(m_opened, QStringList{"CREATE View V \r\n(A)\r\n AS \r\nSELECT 1 FROM DUAL;\r\n"});
    form.UseParam->setChecked(false);
    QVERIFY(form.ParamGroup->isHidden());
}

void TstCreateDialogs::password_data()
{
    QTest::addColumn<QString>("p1");
    QTest::addColumn<QString>("p2");
    QTest::addColumn<bool>("ok");
    QTest::newRow("ok") << "secret"
                        << "secret" << true;
    QTest::newRow("empty") << ""
                           << "" << false;
    // The entries differ only in the case of one letter, so the comparison must be case-sensitive.
    QTest::newRow("mismatch") << "secret"
                              << "Secret" << false;
    QTest::newRow("blank") << "sec ret"
                           << "sec ret" << false;
}

void TstCreateDialogs::password()
{
    QFETCH(QString, p1);
    QFETCH(QString, p2);
    QFETCH(bool, ok);
    TestEnv env;
    TPwdForm form(env.interaction, hook());
    QCOMPARE(form.windowTitle(), QStringLiteral("New password for user \"unknown\""));
    // The name used in the statement and the window title are set separately; setting the title
    // alone would not change the user whose password is altered.
    form.setUserName("SCOTT");
    form.setWindowTitle(TPwdForm::captionFor("SCOTT"));
    QCOMPARE(form.windowTitle(), QStringLiteral("New password for user \"SCOTT\""));
    form.show();
    form.P1->setText(p1);
    form.P2->setText(p2);
    form.Button1->click();
    if (ok) {
        QCOMPARE(m_opened, QStringList{"ALTER USER \"SCOTT\" IDENTIFIED BY \"secret\";"});
        QVERIFY(!form.isVisible());
    } else {
        // Empty, differing and blank-containing entries share this one message.
        QCOMPARE(messages(env.interaction), QStringList{"Can't take password!"});
        QVERIFY(m_opened.isEmpty());
        QVERIFY(form.isVisible());
    }
}

void TstCreateDialogs::role_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("expected");
    // With no choice made the statement is the same as for IDENTIFIED BY in the last row.
    QTest::newRow("nothing chosen") << -1 << "CREATE ROLE APP IDENTIFIED BY pw";
    QTest::newRow("not identified") << 0 << "CREATE ROLE APP NOT IDENTIFIED";
    QTest::newRow("used") << 1 << "CREATE ROLE APP IDENTIFIED USING pw";
    QTest::newRow("by") << 2 << "CREATE ROLE APP IDENTIFIED BY pw";
}

void TstCreateDialogs::role()
{
    QFETCH(int, choice);
    QFETCH(QString, expected);
    TRoleForm form(hook());
    QCOMPARE(form.windowTitle(), QStringLiteral("New role"));
    // QButtonGroup reports -1 while none of its buttons is checked.
    QCOMPARE(form.IRadio->checkedId(), -1);
    // Enter in a dialog presses the default button, so here it does not create the role by
    // accident.
    QVERIFY(form.CloseButton->isDefault());
    form.show();
    form.RName->setText("APP");
    form.T1->setText("pw");
    // The row value -1 has no button behind it, so the group is left untouched.
    if (choice >= 0)
        form.IRadio->button(choice)->click();
    form.Button1->click();
    QCOMPARE(m_opened, QStringList{expected});
    QVERIFY(!form.isVisible());
}

void TstCreateDialogs::synonym()
{
    TestEnv env;
    QStringList objects{"SCOTT.EMP", "SCOTT.DEPT"};
    // Like the owners of a sequence, the objects come from a function, and the list is filled once
    // the form is shown.
    TSynCForm form(env.interaction, hook(), [&] { return objects; });
    QCOMPARE(form.windowTitle(), QStringLiteral("Create synonym"));
    // The field starts with this text, and filling the list leaves it in place.
    QCOMPARE(form.SynObj->currentText(), QStringLiteral("SynObj"));
    form.show();
    QCOMPARE(form.SynObj->count(), 2);
    QCOMPARE(form.SynObj->currentText(), QStringLiteral("SynObj"));
    form.Button1->click();
    form.SynName->setText("E");
    // The starting text would count as an object name, so it has to be removed before the second
    // message can appear.
    form.SynObj->setEditText(QString());
    form.Button1->click();
    QCOMPARE(messages(env.interaction),
             QStringList({"Synonym name not entered", "Synonym object not selected"}));
    QCOMPARE(env.interaction.prompts().front().title, QStringLiteral("Error"));
    QVERIFY(form.isVisible());
    form.SynObj->setCurrentIndex(0);
    form.Button1->click();
    // The form was hidden by the successful click. Shown again it still holds the name E, so only
    // the type and the object are changed.
    form.show();
    form.SynType->setChecked(true);
    // The field accepts typed text, so an object outside the offered list can be used.
    form.SynObj->setEditText("OTHER.T");
    form.Button1->click();
    QCOMPARE(
        m_opened,
        QStringList({"CREATE  SYNONYM E FOR SCOTT.EMP", "CREATE PUBLIC  SYNONYM E FOR OTHER.T"}));
}

void TstCreateDialogs::schema()
{
    TSchemaForm form(hook());
    QCOMPARE(form.windowTitle(), QStringLiteral("Create Schema"));
    QCOMPARE(form.Button1->text(), QStringLiteral("Create"));
    form.show();
    form.Button1->click();
    // This dialog hands over a fixed statement as soon as its button is clicked; no input is
    // needed.
    QCOMPARE(m_opened, QStringList{"CREATE SCHEMA Vexa"});
    QVERIFY(!form.isVisible());
}

void TstCreateDialogs::index()
{
    TFIndex form(hook());
    QCOMPARE(form.windowTitle(), QStringLiteral("Create Index"));
    QCOMPARE(form.GENTEXT->toPlainText(), QStringLiteral("Insert code here!"));
    form.show();
    // This button only writes the generated statement into the text field, replacing the starting
    // text. Nothing reaches the hook and the form stays open.
    form.Button3->click();
    QVERIFY(m_opened.isEmpty());
    QVERIFY(form.isVisible());
    QCOMPARE(form.GENTEXT->toPlainText().split('\n').first().trimmed(),
             QStringLiteral("CREATE UNIQUE INDEX INDEXNAME"));
    // The statement is generated afresh from the controls at each click, so BITMAP takes the place
    // of UNIQUE and the scan clause is added.
    form.BmpIndex->setChecked(true);
    form.Scans->setChecked(true);
    form.Button3->click();
    const QStringList lines = form.GENTEXT->toPlainText().remove('\r').split('\n');
    QCOMPARE(
        lines,
        QStringList({"CREATE BITMAP INDEX INDEXNAME", "ON USERS(USERID)", "ALLOW REVERSE SCANS;"}));
    // The other button sends the text field as it stands, so changes made by hand after generating
    // are kept.
    form.GENTEXT->setPlainText("edited text");
    form.Button1->click();
    QCOMPARE(m_opened, QStringList{"edited text"});
    QVERIFY(!form.isVisible());
}

void TstCreateDialogs::distinctType()
{
    TFTYPE form(hook());
    QCOMPARE(form.windowTitle(), QStringLiteral("Create Data type"));
    form.show();
    form.TNAME->setText("PHONENUM");
    form.TTYPE->setText("CHAR(10)");
    // As in the index dialog, generating the text and sending it are two steps, and the form stays
    // open in between.
    form.Button3->click();
    QVERIFY(form.isVisible());
    form.Button1->click();
    // The size is checked first because calling first() on an empty list is not allowed.
    QCOMPARE(m_opened.size(), 1);
    // remove() changes the stored string itself, which does not matter as the entry is not read
    // again.
    QCOMPARE(m_opened.first().remove('\r'),
             QStringLiteral("CREATE DISTINCT TYPE PHONENUM\nAS CHAR(10) WITH COMPARISONS;"));
}

void TstCreateDialogs::grantRevoke_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");
    // The mode selects the verb and also the word before the user: GRANT goes with TO, REVOKE with
    // FROM.
    QTest::newRow("grant") << 1 << "Grant"
                           << "GRANT DBA TO SCOTT";
    QTest::newRow("revoke") << 2 << "Revoke"
                            << "REVOKE DBA FROM SCOTT";
}

void TstCreateDialogs::grantRevoke()
{
    QFETCH(int, mode);
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    TGrantFormA form(hook());
    QCOMPARE(form.windowTitle(), QStringLiteral("Grant and Revoke"));
    // Set before showing, as the caption and the button text are compared with the mode's word
    // once the form is visible.
    form.mode = mode;
    form.show();
    QCOMPARE(form.windowTitle(), caption);
    QCOMPARE(form.GrantButton->text(), caption);
    form.Role->setText("DBA");
    form.Obj->setText("SCOTT");
    form.GrantButton->click();
    QCOMPARE(m_opened, QStringList{expected});
    QVERIFY(!form.isVisible());
}

// Creates a full application object, which widgets need before the first form can be constructed.
QTEST_MAIN(TstCreateDialogs)
#include "tst_createdialogs.moc"
