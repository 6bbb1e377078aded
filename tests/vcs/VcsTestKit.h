#pragma once
#include "vcs/VcsProcess.h"
#include "vcs/VersionControl.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// Real clients on repositories in temporary folders. The author names and the home folder are
// the test's own, so the user's configuration plays no part.
namespace VcsTestKit {

inline const char *systemName(int system)
{
    return system == 0 ? "svn" : system == 1 ? "hg" : "git";
}

// Sets the identity the clients record and a home folder of the test's own.
inline void isolate(const QString &home)
{
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    qputenv("HGUSER", "Test User <test@example.org>");
    qputenv("HGRCPATH", QByteArray()); // only the repository's own configuration
    qputenv("GIT_AUTHOR_NAME", "Test User");
    qputenv("GIT_AUTHOR_EMAIL", "test@example.org");
    qputenv("GIT_COMMITTER_NAME", "Test User");
    qputenv("GIT_COMMITTER_EMAIL", "test@example.org");
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    qputenv("LC_ALL", "C.UTF-8");
}

inline bool haveClient(int system)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(systemName(system))).isEmpty();
}

struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a client directly, to read a repository's state or to set one up.
inline Result client(const QString &program, const QStringList &arguments, const QString &dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, arguments);
    Result r;
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Runs one adapter command to its end.
inline VcsProcess::Outcome run(const VcsCommand &command)
{
    VcsProcess process;
    process.start(command);
    process.waitForEnd();
    return process.outcome();
}

inline void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(text);
}

inline QByteArray readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

} // namespace VcsTestKit
