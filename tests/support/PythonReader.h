#pragma once
// Independent readers for tests: small Python scripts run with Debian's interpreter (the
// python3-* packages scripts/setup installs), answering JSON.
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest/QtTest>

struct PythonRun
{
    QJsonDocument json;
    QString missing; // why the reader is not there: the test skips
    QString error;   // the reader failed: the test fails
};

// Runs `script` with Debian's interpreter, which the python3-* packages of scripts/setup serve,
// and answers the JSON it prints.
inline PythonRun runPython(const char *script, const QStringList &args)
{
    PythonRun run;
    QProcess p;
    p.start("/usr/bin/python3", QStringList{"-c", QString::fromUtf8(script)} + args);
    if (!p.waitForStarted()) {
        run.missing = "python3 is not installed (scripts/setup installs it)";
        return run;
    }
    p.waitForFinished(-1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (err.contains("ModuleNotFoundError")) {
        run.missing = err.trimmed() + " (scripts/setup installs the reader)";
        return run;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        run.error = "the reader failed: " + err;
        return run;
    }
    QJsonParseError parseError;
    run.json = QJsonDocument::fromJson(p.readAllStandardOutput(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        run.error = "the reader printed no JSON: " + parseError.errorString();
    return run;
}

// Declares `QJsonDocument var`: what the script printed. Skips without the reader.
#define READ_WITH_PYTHON(var, script, ...)                                                         \
    QJsonDocument var;                                                                             \
    do {                                                                                           \
        const PythonRun run_ = runPython(script, __VA_ARGS__);                                     \
        if (!run_.missing.isEmpty())                                                               \
            QSKIP(qPrintable(run_.missing));                                                       \
        QVERIFY2(run_.error.isEmpty(), qPrintable(run_.error));                                    \
        var = run_.json;                                                                           \
    } while (false)
