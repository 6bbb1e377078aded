/*
 * Associates file types with the program through the buttons of the options form and asks the
 * desktop itself, by xdg-mime and by gio where it is installed, whether that took effect.
 * initTestCase() first moves the home and XDG directories into a temporary folder, and the child
 * processes inherit that environment. Each row then adds an association, checks it, plants another
 * program's entry beside it and removes its own.
 */
#include "../frame/MainWindowWorld.h"
#include "commands/CfgForm.h"
#include "commands/FileTypes.h"

#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

namespace {
// What the desktop answers, asked the way a user's shell would.
QString xdgMime(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdg-mime"), arguments);
    // Gives up after 30 seconds and returns a text that no comparison expects, so a hang shows up
    // as a failed check.
    if (!p.waitForFinished(30000))
        return QStringLiteral("<xdg-mime did not finish>");
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}
} // namespace

class TestFileTypes : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // A skip here passes over every test in the class, unknownExtension() too.
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
            QSKIP("xdg-mime (xdg-utils) is not installed");
        // A throw-away home: the user's MIME database and desktop entries live in it.
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toLocal8Bit());
        // /usr/share stays on the path behind the private folder, so the system's MIME types are
        // still found.
        qputenv("XDG_DATA_DIRS", (m_home.path() + "/system:/usr/share").toLocal8Bit());
        // xdg-mime looks at these variables to choose a desktop's own tool; without them it takes
        // its generic way, whatever session runs the tests.
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DESKTOP_SESSION");
        qunsetenv("KDE_FULL_SESSION");
        qunsetenv("GNOME_DESKTOP_SESSION_ID");
    }

    void associateAndRemove_data()
    {
        QTest::addColumn<QString>("add");
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("mimeType");
        QTest::newRow(".sql") << "Button2"
                              << "RemoveSQL"
                              << ".sql"
                              << "application/sql";
        QTest::newRow(".ora") << "Button6"
                              << "RemoveORA"
                              << ".ora"
                              << "application/x-dbeditor-ora";
        QTest::newRow(".snp") << "Button13"
                              << "RemoveSNP"
                              << ".snp"
                              << "application/x-dbeditor-snapshot";
    }
    void associateAndRemove()
    {
        QFETCH(QString, add);
        QFETCH(QString, remove);
        QFETCH(QString, extension);
        QFETCH(QString, mimeType);
        MainWindowWorld w({});
        TCfgForm &options = *w.form->cfgForm();
        auto *button = options.findChild<QPushButton *>(add);
        QVERIFY(button);
        QCOMPARE(button->text(),
                 QString("Associate a file type \"%1\" with a program").arg(extension.toUpper()));
        button->click();
        QCOMPARE(w.env.interaction.texts("message").join('|'),
                 QString("Files \"%1\" (%2) open with Database Editor.").arg(extension, mimeType));
        QCOMPARE(xdgMime({"query", "default", mimeType}), QString("dbeditor.desktop"));
        // The desktop knows the type of such a file.
        const QString file = m_home.filePath("script" + extension);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("select 1 from dual;\n");
        f.close();
        // (GLib's answer: the file managers of the desktops ask it.)
        if (!QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty()) {
            QProcess gio;
            gio.start("gio", {"info", "-a", "standard::content-type", file});
            QVERIFY(gio.waitForFinished(30000));
            QVERIFY(QString::fromLocal8Bit(gio.readAllStandardOutput())
                        .contains("standard::content-type: " + mimeType));
        }
        // The user's entry starts this program with the file.
        QFile entry(m_home.path() + "/data/applications/dbeditor.desktop");
        // The entry is looked for under XDG_DATA_HOME as set in initTestCase(), and %f is where
        // the desktop puts the file's path.
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(entry.readAll())
                    .contains("Exec=\"" + QCoreApplication::applicationFilePath() + "\" %f"));
        // Another program's association with the type stays when ours goes.
        QFile list(m_home.path() + "/config/mimeapps.list");
        // Adds a list with two programs for the type. Removing ours must turn
        // "application/sql=other.desktop;dbeditor.desktop;" into "application/sql=other.desktop;"
        // and not drop the line.
        QVERIFY(list.open(QIODevice::Append));
        list.write(QString("[Added Associations]\n%1=other.desktop;dbeditor.desktop;\n")
                       .arg(mimeType)
                       .toUtf8());
        // Puts the text on disk before the button's code reads the file.
        list.close();
        w.env.interaction.clearPrompts();
        options.findChild<QPushButton *>(remove)->click();
        QCOMPARE(w.env.interaction.texts("message").join('|'),
                 QString("Files \"%1\" no longer open with Database Editor.").arg(extension));
        // xdg-mime answers with nothing, so the other program stays listed without becoming the
        // default.
        QCOMPARE(xdgMime({"query", "default", mimeType}), QString());
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QString left = QString::fromUtf8(list.readAll());
        QVERIFY2(left.contains(mimeType + "=other.desktop;"), qPrintable(left));
        QVERIFY(!left.contains(mimeType + "=dbeditor.desktop"));
        QVERIFY(!left.contains("other.desktop;dbeditor.desktop"));
    }

    void unknownExtension()
    {
        // An unlisted extension comes back as a Result with ok false and a message naming it, not
        // as an exception.
        const FileTypes::Result r = FileTypes::associate(".txt", "/bin/true", QString());
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QString("\".txt\" is not a file type of Database Editor."));
    }
};

QTEST_MAIN(TestFileTypes)
#include "tst_filetypes.moc"
