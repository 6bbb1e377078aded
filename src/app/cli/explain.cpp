// dbeditor-cli explain: the plan of one statement, as the editor's "Explain" and "Explain
// analyze" read it, printed as an indented tree with its figures or as the database's JSON.
#include "Common.h"

#include "connections/Database.h"
#include "plan/PlanText.h"
#include "sql/ExecWorker.h"
#include "sql/Explain.h"
#include "sql/SqlRunner.h"
#include "support/Errors.h"

#include <QTextStream>

using namespace cli;

namespace {

// The parsed command line. exec holds the connection options and the input name, and the rest
// belongs to explain alone.
struct ExplainRequest
{
    ExecRequest exec;
    bool analyze = false;
    bool json = false;
    bool yes = false;
    QString query;
    // hasQuery and hasInput record which source was named, so parseExplain can require exactly one
    // without looking at the text itself.
    bool hasQuery = false;
    bool hasInput = false;
};

// Offers each argument to the shared connection options first, then to its own, and takes what is
// left as the input name. The rules that involve two options wait until the loop has seen them
// all.
ExplainRequest parseExplain(Arguments &args)
{
    ExplainRequest r;
    while (!args.atEnd()) {
        const QString a = args.take();
        if (takeConnectionOption(a, args, r.exec))
            continue;
        if (a == QLatin1String("--analyze")) {
            r.analyze = true;
        } else if (a == QLatin1String("--yes")) {
            r.yes = true;
        } else if (a == QLatin1String("--format")) {
            const QString format = args.value(a);
            if (format != QLatin1String("tree") && format != QLatin1String("json"))
                throw UsageError{
                    QStringLiteral("--format is tree or json, not \"%1\"").arg(format)};
            r.json = format == QLatin1String("json");
        } else if (a == QLatin1String("--query")) {
            r.query = args.value(a);
            r.hasQuery = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            throw UsageError{QStringLiteral("unknown option \"%1\"").arg(a)};
        } else if (r.hasInput) {
            throw UsageError{QStringLiteral("unexpected argument \"%1\"").arg(a)};
        } else {
            // A lone "-" also lands here, since it lacks the "--" prefix, and is passed on to
            // readText as the input name.
            r.exec.input = a;
            r.hasInput = true;
        }
    }
    if (r.exec.hasProfile == r.exec.hasConnection)
        throw UsageError{
            QStringLiteral("explain needs either --profile NAME or --connection STRING")};
    // Equal flags mean that both sources or neither were given, and both cases are refused.
    if (r.hasQuery == r.hasInput)
        throw UsageError{QStringLiteral("explain needs one of a file, \"-\" or --query SQL")};
    return r;
}

// Works in two steps on the worker: the first examines the statement and may refuse it, the second
// produces the plan. Nothing is explained until the refusal and the --yes test have passed.
int explainCommand(Arguments &args, const Paths &paths)
{
    const ExplainRequest request = parseExplain(args);
    const auto world = openWorld(paths);
    const QString connectionString = connectionFor(request.exec, *world);
    const QString text = request.hasQuery ? request.query : readText(request.exec.input);

    ExecWorker worker;
    openOnWorker(worker, connectionString);
    Explain::Check check;
    worker.runSync([&](DbConnection &connection) {
        check = Explain::check(
            text, Explain::sourceOf(connection), request.analyze, SqlRunner::dialectOf(connection));
    });
    if (!check.refusal.isEmpty()) {
        message(check.refusal);
        return ExitFailed;
    }
    // --yes matters only when --analyze meets a statement that changes data. A plain explain of a
    // DELETE passes this test without it.
    if (request.analyze && check.changesData && !request.yes) {
        message(QStringLiteral("Explain analyze runs the statement, which changes data (its "
                               "changes are rolled back afterwards): add --yes to run it"));
        return ExitFailed;
    }
    QueryPlan plan;
    try {
        // A failure in the database is reported as a failed explain with ExitFailed, not passed on
        // to main, which would return ExitUsage.
        worker.runSync([&](DbConnection &connection) {
            plan = Explain::run(connection, text, request.analyze);
        });
    } catch (const AppError &e) {
        message(e.message());
        return ExitFailed;
    }
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    if (request.json) {
        out << PlanText::json(plan);
    } else {
        // The note goes out as a message, apart from the tree, so standard output holds nothing
        // but the plan.
        if (!plan.note.isEmpty())
            message(plan.note);
        out << PlanText::tree(plan);
    }
    return ExitOk;
}

const Registration registered("explain", explainCommand);

} // namespace
