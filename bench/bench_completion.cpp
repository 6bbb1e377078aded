// Code completion with many names known: 20,000 objects of the tree, the columns of 2,000
// tables (200,000 columns) read before, templates and keywords. Prints "open-ms N" (opening the
// list: filling it with every entry), "filter-ms N" (the mean time of refiltering it for one
// keystroke) and "alias-ms N" (the mean time of resolving an alias at the caret of a
// 5,000-line script).
//
// Usage: bench_completion
#include "sql/AliasResolver.h"
#include "sql/ColumnCache.h"
#include "sql/CompletionElements.h"
#include "sql/FormCode.h"
#include "sql/Templates.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QFile keywords(dir.filePath("Template.lst"));
    if (!keywords.open(QIODevice::WriteOnly))
        return 1;
    for (int i = 0; i < 300; ++i)
        keywords.write(QByteArray("KEYWORD_") + QByteArray::number(i) + "\r\n");
    keywords.close();
    TemplateStore templates(dir.path());
    for (int i = 0; i < 50; ++i)
        templates.add(QStringLiteral("template %1").arg(i));

    CompletionElements elements;
    for (int i = 0; i < 20000; ++i)
        elements.add(QStringLiteral("tab_%1").arg(i), 65);
    for (int i = 0; i < 100; ++i)
        elements.add(QStringLiteral("column_%1").arg(i),
                     CompletionElements::FieldElementCode,
                     QStringLiteral("int"));

    TFormCode::Sources sources;
    sources.elements = &elements;
    sources.templates = &templates;
    sources.keywordFile = keywords.fileName();
    sources.kindName = [](int) {
        return QStringLiteral("table");
    };
    TFormCode code(sources);
    // The columns of 2,000 tables, read before.
    for (int t = 0; t < 2000; ++t) {
        QList<ColumnCache::Column> columns;
        for (int c = 0; c < 100; ++c)
            columns.append({QStringLiteral("col_%1_%2").arg(t).arg(c), QStringLiteral("int")});
        code.columnCache().store(QStringLiteral("conn"), QStringLiteral("tab_%1").arg(t), columns);
    }

    QElapsedTimer timer;
    constexpr int kRounds = 20;
    timer.start();
    for (int round = 0; round < kRounds; ++round)
        code.LoadTemplate(QString());
    const double openMs = double(timer.nsecsElapsed()) / 1e6 / kRounds;
    const QStringList prefixes{
        "t", "ta", "tab", "tab_", "tab_1", "tab_12", "tab_123", "tab_1234", "x", "tab_9"};
    size_t shown = 0;
    timer.restart();
    for (int round = 0; round < kRounds; ++round) {
        for (const QString &prefix : prefixes) {
            code.UpdateCodeCompletion(prefix);
            shown += code.entries().size();
        }
    }
    const double filterMs = double(timer.nsecsElapsed()) / 1e6 / (kRounds * prefixes.size());

    QString script;
    for (int i = 0; i < 1000; ++i)
        script += QStringLiteral("select a.x,\n  b.y\nfrom t%1 a\njoin u%1 b on a.id = b.id\n"
                                 "where a.z = 'from v x';\n")
                      .arg(i);
    const qsizetype caret = script.indexOf(QStringLiteral("select a.x,\n  b.y\nfrom t500 a")) + 9;
    QString table;
    timer.restart();
    for (int round = 0; round < kRounds; ++round)
        table = AliasResolver::resolve(script, caret, QStringLiteral("a"), QStringLiteral(";"));
    const double aliasMs = double(timer.nsecsElapsed()) / 1e6 / kRounds;
    std::printf("open-ms %.2f\nfilter-ms %.2f\nalias-ms %.2f\nshown %zu\ntable %s\n",
                openMs,
                filterMs,
                aliasMs,
                shown,
                qPrintable(table));
    return table == QLatin1String("t500") ? 0 : 1;
}
