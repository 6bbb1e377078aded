// dbeditor-cli diagram (--profile NAME | --connection STRING) [--password-file FILE |
//     --ask-password] [--schema S] [--tables A,B,...] [--engine dot|neato|fdp] [--hide-columns]
//     --output FILE.svg|.png|.pdf|.dot
//
// Reads the tables and foreign keys from the database's catalogue, lays them out with Graphviz
// and writes the diagram. Exit status 1 when the catalogue cannot be read or the layout fails,
// 2 for usage, connection and file errors.
#include "Common.h"

#include "connections/Database.h"
#include "diagram/DiagramLayout.h"
#include "diagram/DiagramPaint.h"
#include "diagram/SchemaReader.h"
#include "sql/ExecWorker.h"
#include "support/Errors.h"

#include <QFileInfo>

using namespace cli;

namespace {

// What the command line asked for. parseDiagram fills it and checks the options against each
// other, so diagramCommand can use it without testing them again.
struct DiagramRequest
{
    ExecRequest exec;
    QString schema;
    // Set by the option itself, so the filter depends on --schema having been given and not on the
    // text it carried.
    bool hasSchema = false;
    QStringList tables;
    QString engine = QStringLiteral("dot");
    bool hideColumns = false;
    QString output;
};

// Reads the options in any order and tests their combinations only after the loop, when all of
// them are known. A repeated option replaces the earlier value, except --tables, which adds to the
// list.
DiagramRequest parseDiagram(Arguments &args)
{
    DiagramRequest r;
    while (!args.atEnd()) {
        const QString a = args.take();
        if (takeConnectionOption(a, args, r.exec))
            continue;
        if (a == QLatin1String("--schema")) {
            r.schema = args.value(a);
            r.hasSchema = true;
        } else if (a == QLatin1String("--tables")) {
            // Spaces around a name are dropped, so "orders, items" gives "orders" and "items".
            for (const QString &t : args.value(a).split(QLatin1Char(','), Qt::SkipEmptyParts))
                r.tables << t.trimmed();
        } else if (a == QLatin1String("--engine")) {
            r.engine = args.value(a);
            // A wrong engine name is caught here, before a connection is opened or the catalogue
            // is read.
            if (!DiagramLayout::engines().contains(r.engine))
                throw UsageError{
                    QStringLiteral("--engine is one of %1, not \"%2\"")
                        .arg(DiagramLayout::engines().join(QStringLiteral(", ")), r.engine)};
        } else if (a == QLatin1String("--hide-columns")) {
            r.hideColumns = true;
        } else if (a == QLatin1String("--output")) {
            r.output = args.value(a);
        } else {
            throw UsageError{QStringLiteral("unknown option \"%1\"").arg(a)};
        }
    }
    // The two flags are equal when both or neither were given, so one comparison rejects both
    // cases.
    if (r.exec.hasProfile == r.exec.hasConnection)
        throw UsageError{
            QStringLiteral("diagram needs either --profile NAME or --connection STRING")};
    if (r.output.isEmpty())
        throw UsageError{QStringLiteral("diagram needs --output FILE (.svg, .png, .pdf or .dot)")};
    // The suffix is what follows the last dot, in lower case: "shop.v2.SVG" is tested as "svg".
    if (!DiagramPaint::exportSuffixes().contains(QFileInfo(r.output).suffix().toLower()))
        throw UsageError{
            QStringLiteral("--output names a .svg, .png, .pdf or .dot file, not \"%1\"")
                .arg(r.output)};
    return r;
}

int diagramCommand(Arguments &args, const Paths &paths)
{
    const DiagramRequest request = parseDiagram(args);
    const auto world = openWorld(paths);
    const QString connectionString = connectionFor(request.exec, *world);

    ExecWorker worker;
    openOnWorker(worker, connectionString);
    SchemaModel model;
    // A catalogue failure is caught here to end with ExitFailed; left to reach main, the same
    // AppError would end with ExitUsage.
    try {
        worker.runSync([&](DbConnection &connection) { model = SchemaReader::read(connection); });
    } catch (const AppError &e) {
        message(e.message());
        return ExitFailed;
    }
    if (request.hasSchema) {
        model = model.schemaSubset(request.schema);
        if (model.tables.isEmpty())
            throw setupError(QStringLiteral("The schema \"%1\" has no tables").arg(request.schema));
    }
    // Names are looked up in the model as --schema has already narrowed it, so a table that the
    // schema filter removed counts as unknown. One unknown name stops the command before the
    // layout.
    if (!request.tables.isEmpty()) {
        QStringList unknown;
        const QStringList keys = model.known(request.tables, &unknown);
        if (!unknown.isEmpty())
            throw setupError(
                QStringLiteral("No such table: %1").arg(unknown.join(QStringLiteral(", "))));
        model = model.subset(QSet<QString>(keys.cbegin(), keys.cend()));
    }
    if (model.tables.isEmpty())
        throw setupError(QStringLiteral("The database has no tables to draw"));

    // The same style goes to the layout and to the painter, so the geometry is worked out for the
    // content that gets drawn.
    const DiagramStyle style = DiagramPaint::style(request.hideColumns);
    DiagramGeometry geometry;
    try {
        geometry = DiagramLayout::layout(model, request.engine, style);
    } catch (const AppError &e) {
        message(e.message());
        return ExitFailed;
    }
    // A failed export is turned into a setup error, because a file that cannot be written is
    // reported differently from a layout that failed.
    try {
        DiagramPaint::exportFile(request.output, model, geometry, style);
    } catch (const AppError &e) {
        throw setupError(e.message());
    }
    for (const QString &note : std::as_const(model.notes))
        message(note);
    // The counts are those of the narrowed model, not of the whole database.
    message(QStringLiteral("Wrote %1 tables and %2 relations to %3")
                .arg(model.tables.size())
                .arg(model.foreignKeys.size())
                .arg(request.output));
    return ExitOk;
}

const Registration registered("diagram", diagramCommand);

} // namespace
