// A stand-in for the optional dialog library of the error reporter, built as a real shared
// library for the tests.
//
// Each call of EShow appends "<message>\t<class name>\t<kind>\n" (UTF-8) to the file named by
// DBE_ESERVER_RECORD and answers the n-th code of the comma-separated list in
// DBE_ESERVER_ANSWERS, n being the number of calls recorded before it (the last code once the
// list is used up; 0 without a list). Built with ESERVER_NO_ENTRY it exports no EShow at all.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#ifndef ESERVER_NO_ENTRY

extern "C" Q_DECL_EXPORT int EShow(const char16_t *message, const char16_t *className, int kind)
{
    const QString recordPath = qEnvironmentVariable("DBE_ESERVER_RECORD");
    int calls = 0;
    if (!recordPath.isEmpty()) {
        QFile record(recordPath);
        if (record.open(QIODevice::ReadOnly))
            calls = int(record.readAll().count('\n'));
        record.close();
        if (record.open(QIODevice::WriteOnly | QIODevice::Append)) {
            const QString line = QString::fromUtf16(message) + QLatin1Char('\t')
                                 + QString::fromUtf16(className) + QLatin1Char('\t')
                                 + QString::number(kind) + QLatin1Char('\n');
            record.write(line.toUtf8());
        }
    }
    const QStringList answers
        = qEnvironmentVariable("DBE_ESERVER_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (answers.isEmpty())
        return 0;
    return answers.at(qMin(calls, int(answers.size()) - 1)).trimmed().toInt();
}

#else

extern "C" Q_DECL_EXPORT int EServerWithoutEntry()
{
    return 0;
}

#endif
