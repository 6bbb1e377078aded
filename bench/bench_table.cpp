// Opens a large table in a table window as "Show table" does, with the row-limit box set (no row
// count first), and moves to its end. Prints, in milliseconds:
//   open-ms         OpenTable until the grid has shown its first rows
//   last-ms         the navigator's "Last" until the grid stands on the table's last row
//   scroll-ms       (a fresh window) pulling the scroll bar to the bottom until every row is read
//   scroll-step-ms  the mean time of one pull (each reads the next rows and repaints)
//   scroll-step-max-ms  the longest single pull (how long the grid stays unanswering)
// and "rows N", the rows the grid holds at the end.
//
// Usage: bench_table DATABASE_FILE|CONNECTION_STRING [TABLE]   (TABLE defaults to "t"; an
// argument holding "Provider=" is a connection string, anything else an SQLite file)
#include "connections/ProfileStore.h"
#include "support/Cfg.h"
#include "support/DesktopPlatform.h"
#include "support/Paths.h"
#include "support/Secrets.h"
#include "support/UserStore.h"
#include "support/WidgetInteraction.h"
#include "tables/TblForm.h"
#include "tables/ZipFields.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {
struct World
{
    int counts = 0; // row counts the window asked for (none while "RecLimit" is set)
    QTemporaryDir dir;
    Paths paths = Paths::under(dir.path());
    UserStore store{paths.storeFile};
    SecretBox secrets{paths.keyFile};
    Cfg cfg{store, &secrets};
    WidgetInteraction interaction;
    DesktopPlatform platform;
    ProfileStore profiles{store, secrets, cfg};
};

// A table window docked as the main window docks it, sized like a window on a desktop.
std::unique_ptr<TTblForm> newWindow(World &w)
{
    TTblForm::Hooks hooks;
    hooks.zipFields = [&w](QTableView &grid) {
        ZipDataFields(grid, w.cfg, grid.font());
    };
    hooks.setTableColumns = [](const QList<TableColumnElement> &) {
    };
    auto form = std::make_unique<TTblForm>(
        w.profiles, w.cfg, w.interaction, w.platform, std::move(hooks));
    form->resize(1200, 800);
    form->show();
    form->selectProfile(QStringLiteral("Bench"));
    form->UpdateConnection();
    QApplication::processEvents();
    return form;
}

// Lets the window lay out and paint what it shows now.
void settle(TTblForm &form)
{
    QApplication::processEvents();
    form.DGrid()->viewport()->repaint();
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_table DATABASE_FILE|CONNECTION_STRING [TABLE]\n");
        return 2;
    }
    const QString table = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("t");
    World w;
    w.cfg.SetBool(QStringLiteral("RecLimit"), true);
    ConnectionProfile p;
    p.name = QStringLiteral("Bench");
    p.custom = true;
    const QString target = QString::fromLocal8Bit(argv[1]);
    p.connectionString = target.contains(QLatin1String("Provider="))
                             ? target
                             : "Provider=SQLite;Data Source=" + target + ";";
    w.profiles.saveProfile(p);

    QElapsedTimer timer;
    std::unique_ptr<TTblForm> form = newWindow(w);
    QAbstractItemModel *model = form->DGrid()->model();
    timer.start();
    form->OpenTable(table);
    while (model->rowCount() == 0 && timer.elapsed() < 60000)
        QApplication::processEvents();
    settle(*form);
    const qint64 openMs = timer.elapsed();
    if (w.counts > 0) {
        std::fprintf(stderr, "bench_table: the window counted the rows first\n");
        return 1;
    }
    if (model->rowCount() == 0) {
        std::fprintf(stderr, "bench_table: the grid shows no rows\n");
        return 1;
    }

    timer.restart();
    form->Last();
    // Last reads a batch per turn of the event loop; it is done when the window is idle.
    while (form->isBusy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    settle(*form);
    const qint64 lastMs = timer.elapsed();
    const int rows = model->rowCount();
    if (form->DGrid()->currentIndex().row() != rows - 1) {
        std::fprintf(stderr, "bench_table: Last did not reach the last row\n");
        return 1;
    }

    // The scroll bar pulled to the bottom again and again: each pull reads the next rows.
    form = newWindow(w);
    form->OpenTable(table);
    settle(*form);
    model = form->DGrid()->model();
    QScrollBar *bar = form->DGrid()->verticalScrollBar();
    qint64 stepMax = 0;
    int pulls = 0;
    QElapsedTimer step;
    timer.restart();
    while (model->canFetchMore(QModelIndex()) && timer.elapsed() < 120000) {
        step.start();
        bar->setValue(bar->maximum());
        settle(*form);
        stepMax = std::max(stepMax, step.elapsed());
        ++pulls;
    }
    const qint64 scrollMs = timer.elapsed();
    const bool scrolledAll = !model->canFetchMore(QModelIndex());

    std::printf("open-ms %lld\nlast-ms %lld\nscroll-ms %lld\nscroll-step-ms %.1f\n"
                "scroll-step-max-ms %lld\nscroll-pulls %d\nrows %d\nscrolled-rows %d\n",
                static_cast<long long>(openMs),
                static_cast<long long>(lastMs),
                scrolledAll ? static_cast<long long>(scrollMs) : -1LL,
                pulls > 0 ? double(scrollMs) / pulls : 0.0,
                static_cast<long long>(stepMax),
                pulls,
                rows,
                model->rowCount());
    return scrolledAll ? 0 : 1;
}
