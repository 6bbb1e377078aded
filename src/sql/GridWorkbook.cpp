/*
 * Writes what a grid shows to a workbook file and asks the desktop to open it. open collects the
 * visible columns, reserves a unique file name in the temporary folder, lets CAutoExcel fill that
 * file, and then passes its path to the platform. Failures end up as messages of the Interaction
 * object. install wraps this in an action, which keeps references to both services, so they must
 * outlive its use.
 */
#include "sql/GridWorkbook.h"
#include "export/AutoExcel.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryFile>
#include <QUrl>

QString
GridWorkbook::open(const QTableView &grid, Interaction &interaction, PlatformServices &platform)
{
    const QAbstractItemModel *model = grid.model();
    if (!model)
        return {};
    // The columns as the grid shows them: hidden ones left out, moved ones where they stand.
    QList<int> columns;
    const QHeaderView *titles = grid.horizontalHeader();
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int column = titles->logicalIndex(visual);
        if (column >= 0 && column < model->columnCount() && !titles->isSectionHidden(column))
            columns.append(column);
    }
    if (columns.isEmpty())
        return {};
    // The desktop's program reads the file after this returns, so it stays. A temporary folder
    // that does not exist is not replaced by another one.
    const QString folder = QDir::tempPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        // The message names the value of TMPDIR when that is set, since the user may have to
        // correct it there.
        interaction.error(
            QStringLiteral("The temporary folder %1 does not exist.")
                .arg(QDir::toNativeSeparators(qEnvironmentVariable("TMPDIR", folder))));
        return {};
    }
    QTemporaryFile file(folder + QStringLiteral("/dbeditor-grid-XXXXXX.xlsx"));
    file.setAutoRemove(false);
    if (!file.open()) {
        interaction.error(QStringLiteral("Cannot create a file in %1: %2")
                              .arg(QDir::toNativeSeparators(folder), file.errorString()));
        return {};
    }
    const QString path = file.fileName();
    // The object is closed before the workbook is saved under the same path. Closing keeps the
    // file and its name, and with automatic removal off the file also survives the end of this
    // function.
    file.close();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        CAutoExcel excel;
        excel.newWorkbook();
        excel.generate_grid(*model, columns);
        excel.Save_as(path);
        QApplication::restoreOverrideCursor();
    } catch (const AppError &e) {
        // The wait cursor goes before the message appears, and the partly written file is removed
        // so that a failure leaves nothing behind.
        QApplication::restoreOverrideCursor();
        QFile::remove(path);
        interaction.error(e.message());
        return {};
    }
    // A file that nothing opens is still a result: the user is told where it is and the path is
    // returned.
    if (!platform.openUrl(QUrl::fromLocalFile(path)))
        interaction.error(QStringLiteral("No program on this desktop opens %1; the rows were "
                                         "written there.")
                              .arg(QDir::toNativeSeparators(path)));
    return path;
}

void GridWorkbook::install(QTableView &grid, Interaction &interaction, PlatformServices &platform)
{
    auto *action = new QAction(QStringLiteral("Open in spreadsheet"), &grid);
    action->setObjectName(QStringLiteral("GridWorkbook"));
    QTableView *view = &grid;
    QObject::connect(action, &QAction::triggered, view, [view, &interaction, &platform] {
        open(*view, interaction, platform);
    });
    grid.addAction(action);
}
