// Splits a generated script of about `megabytes` MB into statements, as a script run does,
// and prints the time for each database's rules:
//   split-ms <family> <ms>   and   statements <count>
#include "sql/SqlScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <cstdio>

namespace {
// Statements of the kinds real scripts hold: comments, quoted text with delimiters inside,
// arrays, multi-line routine bodies, parentheses.
QString script(qint64 bytes, SqlDialect::Family family)
{
    const bool pg = family == SqlDialect::Family::PostgreSQL;
    const QString body = pg ? QStringLiteral("create function f%1() returns int language plpgsql "
                                             "as $$ begin perform 1; return %1; end $$;\n")
                            : QStringLiteral("create procedure p%1() begin declare x int; set x = "
                                             "%1; select x; end;\n");
    QString text;
    text.reserve(bytes + 1024);
    for (int i = 0; text.size() < bytes; ++i) {
        text += QStringLiteral("-- row %1; a comment with a delimiter\n").arg(i);
        text += QStringLiteral("insert into t (id, name, note) values (%1, 'it''s; %1', "
                               "/* c; */ 'x');\n")
                    .arg(i);
        text += QStringLiteral("select a, (select count(*) from u where u.id = %1) from t where "
                               "b in (1, 2, 3);\n")
                    .arg(i);
        if (i % 10 == 0)
            text += body.arg(i);
    }
    return text;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 10;
    for (const auto &[name, family] : {std::pair{"postgresql", SqlDialect::Family::PostgreSQL},
                                       std::pair{"mysql", SqlDialect::Family::MySQL},
                                       std::pair{"sqlite", SqlDialect::Family::SQLite}}) {
        const QString text = script(megabytes * 1024 * 1024, family);
        QElapsedTimer timer;
        timer.start();
        const auto statements = splitStatements(text, u";", SqlDialect::of(family));
        std::printf("split-ms %s %lld\n", name, static_cast<long long>(timer.elapsed()));
        std::printf("statements %s %zu\n", name, statements.size());
    }
    return 0;
}
