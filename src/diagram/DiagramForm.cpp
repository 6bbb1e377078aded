/*
 * Drives the diagram window from a profile or a file to a shown diagram. showProfile() and
 * openFrom() record what is wanted and call read(); readFinished() then either places a file's
 * tables through DiagramFile::refresh() or sends the chosen ones to layOut(), which computes on a
 * thread of its own. Both ways end in present(), which fills the scene and sets m_shown, the model
 * that search, saving, export and printing work from. The choose methods start again from
 * m_catalogue without another read. busy() keeps reading and layout from overlapping, and worker
 * results reach the widgets only through queued calls.
 */
#include "diagram/DiagramForm.h"
#include "diagram/DiagramPaint.h"
#include "diagram/DiagramReader.h"
#include "diagram/DiagramScene.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("Schema diagram");
const QString kFilesFilter = QStringLiteral("Schema diagrams (*.json);;All files (*)");
} // namespace

DiagramForm::DiagramForm(Interaction &interaction, Resolver resolve, QWidget *parent)
    : QWidget(parent)
    , m_interaction(interaction)
    , m_resolve(std::move(resolve))
    , m_reader(new DiagramReader(this))
    , m_scene(new DiagramScene(this))
    , m_view(new DiagramView(this))
{
    setObjectName(QStringLiteral("DiagramForm"));
    setWindowTitle(kTitle);
    m_view->setScene(m_scene);
    buildControls();
    connect(m_reader, &DiagramReader::finished, this, &DiagramForm::readFinished);
    connect(m_reader, &DiagramReader::failed, this, &DiagramForm::readFailed);
    // Replaces the 0 to 0 range set by read() as soon as the reader knows a total, so the bar
    // changes from a busy indicator to a real measure.
    connect(m_reader, &DiagramReader::progress, this, [this](int done, int total) {
        m_progress->setRange(0, total);
        m_progress->setValue(done);
    });
    connect(m_scene, &DiagramScene::tableActivated, this, [this](const QString &key) {
        emit openTableRequested(m_profile, key);
    });
}

// The layout thread uses this object's stop flag and posts calls to it, so it has to end before
// the members go. Calls still queued for the form are dropped by Qt when the object is destroyed.
DiagramForm::~DiagramForm()
{
    m_stopLayout = true;
    if (m_layoutThread) {
        m_layoutThread->wait();
        delete m_layoutThread;
    }
}

void DiagramForm::buildControls()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("DiagramTools"));
    // Adds a named action to the toolbar and connects its triggered signal. The action is returned
    // so that the caller can keep it when its state changes later.
    const auto add = [&](const QString &name, const QString &text, auto slot) {
        QAction *a = bar->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("DiagramRefresh"), QStringLiteral("Refresh"), [this] { read(); });
    m_stopAction = add(QStringLiteral("DiagramStop"), QStringLiteral("Stop"), [this] { stop(); });
    m_stopAction->setEnabled(false);
    bar->addSeparator();
    m_engineBox = new QComboBox(bar);
    m_engineBox->setObjectName(QStringLiteral("DiagramEngine"));
    // Filled before the signal is connected, so filling does not call setEngine(). The first
    // entry, "dot", is also the initial m_engine, which makes box and member agree from the start.
    m_engineBox->addItems(DiagramLayout::engines());
    m_engineBox->setToolTip(QStringLiteral("Layout"));
    bar->addWidget(m_engineBox);
    connect(m_engineBox, &QComboBox::currentTextChanged, this, &DiagramForm::setEngine);
    // The lambda reads m_hideAction when it runs, not when it is made, so it may refer to the
    // member that this very statement assigns.
    m_hideAction = add(QStringLiteral("DiagramHideColumns"),
                       QStringLiteral("Hide columns"),
                       [this] { setHideColumns(m_hideAction->isChecked()); });
    m_hideAction->setCheckable(true);
    add(QStringLiteral("DiagramAllTables"), QStringLiteral("All tables"), [this] { chooseAll(); });
    add(QStringLiteral("DiagramSchema"), QStringLiteral("Schema..."), [this] { askSchema(); });
    add(QStringLiteral("DiagramNeighbours"), QStringLiteral("Neighbours..."), [this] {
        askNeighbours();
    });
    bar->addSeparator();
    m_find = new QLineEdit(bar);
    m_find->setObjectName(QStringLiteral("DiagramFind"));
    m_find->setPlaceholderText(QStringLiteral("Find table"));
    m_find->setMaximumWidth(200);
    bar->addWidget(m_find);
    connect(m_find, &QLineEdit::returnPressed, this, [this] {
        if (!findTable(m_find->text()))
            setStatus(QStringLiteral("No table matches \"%1\".").arg(m_find->text()));
    });
    add(QStringLiteral("DiagramZoomIn"), QStringLiteral("Zoom in"), [this] {
        m_view->zoomBy(1.25);
    });
    add(QStringLiteral("DiagramZoomOut"), QStringLiteral("Zoom out"), [this] {
        m_view->zoomBy(0.8);
    });
    add(QStringLiteral("DiagramFit"), QStringLiteral("Fit"), [this] { m_view->fit(); });
    bar->addSeparator();
    add(QStringLiteral("DiagramOpen"), QStringLiteral("Open..."), [this] { askOpen(); });
    add(QStringLiteral("DiagramSave"), QStringLiteral("Save..."), [this] { askSave(); });
    add(QStringLiteral("DiagramExport"), QStringLiteral("Export..."), [this] { askExport(); });
    add(QStringLiteral("DiagramPrint"), QStringLiteral("Print..."), [this] { print(); });

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("DiagramStatus"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("DiagramProgress"));
    m_progress->setMaximumWidth(220);
    m_progress->hide();
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_progress);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);
    layout->addLayout(statusRow);
}

void DiagramForm::showProfile(const QString &profile, const QStringList &tables)
{
    m_profile = profile;
    m_requested = tables;
    // Forgets a file waiting to be placed, so that readFinished() goes by m_requested.
    m_opening.reset();
    setWindowTitle(QStringLiteral("%1 - %2").arg(kTitle, profile));
    read();
}

// Starts a catalogue read for m_profile and returns at once; the outcome arrives in readFinished()
// or readFailed(). Nothing is started while other work runs, without a profile, or when the
// resolver gives no connection string. openFrom() tells these cases by asking busy() afterwards.
void DiagramForm::read()
{
    if (busy() || m_profile.isEmpty())
        return;
    // An empty resolver function is allowed and counts as a profile without a connection string.
    const QString connection = m_resolve ? m_resolve(m_profile) : QString();
    if (connection.isEmpty()) {
        m_interaction.error(
            QStringLiteral("Profile \"%1\" has no stored connection string").arg(m_profile),
            kTitle);
        return;
    }
    setBusy(true, QStringLiteral("Reading the catalogue of %1...").arg(m_profile));
    // Equal bounds make QProgressBar show a busy indicator, as the number of steps is not known
    // yet.
    m_progress->setRange(0, 0);
    m_reader->read(connection);
}

// Takes the new catalogue and decides what to show: a waiting file document first, then the
// requested keys, and the whole catalogue when no keys were requested.
void DiagramForm::readFinished(const SchemaModel &model)
{
    setBusy(false, QString());
    m_catalogue = model;
    if (m_opening) {
        const DiagramDocument document = *m_opening;
        // Cleared before present() emits ready(), so the document is used for one read only. A
        // later Refresh finds the same keys in m_requested and lays them out afresh instead of
        // using the saved places.
        m_opening.reset();
        const auto refreshed
            = DiagramFile::refresh(document, m_catalogue, DiagramPaint::style(m_hideColumns));
        present(refreshed.model, refreshed.geometry);
        if (!refreshed.vanished.isEmpty())
            m_interaction.warning(QStringLiteral("These tables of the diagram are no longer in the "
                                                 "database: %1")
                                      .arg(refreshed.vanished.join(QStringLiteral(", "))),
                                  kTitle);
        return;
    }
    if (m_requested.isEmpty()) {
        layOut(m_catalogue);
        return;
    }
    QStringList unknown;
    const QStringList keys = m_catalogue.known(m_requested, &unknown);
    // Unknown names only cause a warning; the tables that were found are still laid out.
    if (!unknown.isEmpty())
        m_interaction.warning(
            QStringLiteral("No such table: %1").arg(unknown.join(QStringLiteral(", "))), kTitle);
    layOut(m_catalogue.subset(QSet<QString>(keys.cbegin(), keys.cend())));
}

// A stop asked for by the user shows the message in the status line only; a real failure also
// brings up an error. The waiting document is dropped, so the next read does not place it.
void DiagramForm::readFailed(const QString &message, bool stopped)
{
    m_opening.reset();
    setBusy(false, message);
    if (!stopped)
        m_interaction.error(message, kTitle);
}

void DiagramForm::chooseAll()
{
    // An empty list stands for all tables, so a later Refresh also takes in tables created since.
    m_requested.clear();
    layOut(m_catalogue);
}

void DiagramForm::chooseSchema(const QString &schema)
{
    const SchemaModel chosen = m_catalogue.schemaSubset(schema);
    if (chosen.tables.isEmpty()) {
        m_interaction.warning(QStringLiteral("The schema \"%1\" has no tables.").arg(schema),
                              kTitle);
        return;
    }
    // Keeps the chosen keys, not the schema's name, so a later Refresh asks for these same tables
    // again.
    m_requested = chosen.tableKeys();
    layOut(chosen);
}

void DiagramForm::chooseNeighbours(const QString &table, int depth)
{
    const QSet<QString> keys = m_catalogue.neighbours(table, depth);
    if (keys.isEmpty()) {
        m_interaction.warning(QStringLiteral("No such table: %1").arg(table), kTitle);
        return;
    }
    const SchemaModel chosen = m_catalogue.subset(keys);
    m_requested = chosen.tableKeys();
    layOut(chosen);
}

// Also runs as the combo box's slot. m_engine is assigned before the box is updated, so the signal
// sent by setCurrentText() comes back here, finds the same engine and returns. Names outside
// DiagramLayout::engines() are ignored.
void DiagramForm::setEngine(const QString &engine)
{
    if (engine == m_engine || !DiagramLayout::engines().contains(engine))
        return;
    m_engine = engine;
    if (m_engineBox->currentText() != engine)
        m_engineBox->setCurrentText(engine);
    if (!m_shown.tables.isEmpty())
        layOut(m_shown);
}

void DiagramForm::setHideColumns(bool hide)
{
    if (hide == m_hideColumns)
        return;
    m_hideColumns = hide;
    // setChecked() does not emit triggered, so the action's lambda is not run a second time. The
    // layout is repeated because hiding columns changes the size of the boxes.
    m_hideAction->setChecked(hide);
    if (!m_shown.tables.isEmpty())
        layOut(m_shown);
}

// Computes places for `chosen` on a new thread and returns; layoutFinished() receives the result.
// The shown diagram stays until present() replaces it, so a refusal at the limit or a failed
// layout leaves it as it was.
void DiagramForm::layOut(const SchemaModel &chosen)
{
    if (busy())
        return;
    // Exactly m_limit tables still pass without a question: with the default of 300, the prompt
    // first comes at 301.
    if (chosen.tables.size() > m_limit
        && !m_interaction.confirm(
            kTitle,
            QStringLiteral("The diagram has %1 tables, more than the limit of "
                           "%2. Lay them all out?")
                .arg(chosen.tables.size())
                .arg(m_limit),
            true)) {
        setStatus(QStringLiteral("Not laid out: %1 tables are more than the limit of %2.")
                      .arg(chosen.tables.size())
                      .arg(m_limit));
        return;
    }
    setBusy(true, QStringLiteral("Laying out %1 tables...").arg(chosen.tables.size()));
    m_progress->setRange(0, 100);
    // stop() leaves the flag set, so it has to be cleared before each start or the new layout
    // would end at its first check.
    m_stopLayout = false;
    const DiagramStyle style = DiagramPaint::style(m_hideColumns);
    const QString engine = m_engine;
    // Model, style and engine are captured as copies, so changes to the members during the run do
    // not reach it. The atomic stop flag is the one member the thread reads directly.
    m_layoutThread = QThread::create([this, chosen, style, engine] {
        DiagramGeometry geometry;
        QString error;
        DiagramLayout::Progress progress;
        progress.stopped = [this] {
            return m_stopLayout.load();
        };
        progress.report = [this](int percent, const QString &stage) {
            // Widgets may be touched only on their own thread, so the percentage and stage are
            // posted to the form's event loop.
            QMetaObject::invokeMethod(
                this,
                [this, percent, stage] {
                    m_progress->setValue(percent);
                    m_status->setText(stage);
                },
                Qt::QueuedConnection);
        };
        try {
            geometry = DiagramLayout::layout(chosen, engine, style, progress);
        } catch (const AppError &e) {
            // The exception must not leave the thread function, so its message travels to
            // layoutFinished() as text; an empty text means success.
            error = e.message();
        }
        QMetaObject::invokeMethod(
            this,
            [this, chosen, geometry, error] { layoutFinished(chosen, geometry, error); },
            Qt::QueuedConnection);
    });
    m_layoutThread->start();
}

void DiagramForm::layoutFinished(const SchemaModel &model,
                                 const DiagramGeometry &geometry,
                                 const QString &error)
{
    // Runs on the form's thread through the queued call that is the worker's last act, so this
    // wait is short. Setting the pointer to null is what ends busy(), and it has to happen before
    // present() tells others that the diagram is ready.
    m_layoutThread->wait();
    delete m_layoutThread;
    m_layoutThread = nullptr;
    setBusy(false, QString());
    if (!error.isEmpty()) {
        setStatus(error);
        // A stopped layout also arrives as an error, but the user asked for it, so it goes to the
        // status line without a prompt.
        if (!m_stopLayout)
            m_interaction.error(error, kTitle);
        return;
    }
    present(model, geometry);
}

// The common end of both ways to a diagram. m_shown and the scene are replaced together, because
// table items refer to their tables by index into m_shown.
void DiagramForm::present(const SchemaModel &model, const DiagramGeometry &geometry)
{
    m_shown = model;
    m_scene->show(model, geometry, DiagramPaint::style(m_hideColumns));
    m_view->fit();
    QString text = QStringLiteral("%1 tables, %2 relations")
                       .arg(model.tables.size())
                       .arg(model.foreignKeys.size());
    if (model.foreignKeys.isEmpty() && !model.tables.isEmpty())
        text += QStringLiteral(". The tables have no foreign keys.");
    for (const QString &note : model.notes) {
        // Leaves out a note whose wording the status already contains, such as one given twice in
        // the model.
        if (!text.contains(note))
            text += QStringLiteral(". ") + note;
    }
    setStatus(text);
    emit ready();
}

bool DiagramForm::findTable(const QString &text)
{
    const QString wanted = text.trimmed();
    // Every key contains the empty string, so a blank search would otherwise select the first
    // table.
    if (wanted.isEmpty())
        return false;
    QStringList keys = m_shown.tableKeys();
    // An exact name first, then the first key that contains the text.
    auto it = std::find_if(keys.cbegin(), keys.cend(), [&](const QString &k) {
        return k.compare(wanted, Qt::CaseInsensitive) == 0;
    });
    // With the keys "orders_old" and "orders", the text "ORDERS" finds the second one, although
    // the first also contains it.
    if (it == keys.cend())
        it = std::find_if(keys.cbegin(), keys.cend(), [&](const QString &k) {
            return k.contains(wanted, Qt::CaseInsensitive);
        });
    if (it == keys.cend())
        return false;
    DiagramTableItem *item = m_scene->tableItem(*it);
    if (!item)
        return false;
    m_scene->clearSelection();
    item->setSelected(true);
    m_view->centerOn(item);
    return true;
}

void DiagramForm::saveTo(const QString &path)
{
    try {
        // The positions come from the scene as it is now, not from the last layout result, which
        // the form does not keep.
        DiagramFile::save(path,
                          DiagramFile::document(
                              m_profile, m_engine, m_hideColumns, m_shown, m_scene->geometry()));
        setStatus(QStringLiteral("Saved %1").arg(path));
    } catch (const AppError &e) {
        m_interaction.error(e.message(), kTitle);
    }
}

void DiagramForm::openFrom(const QString &path)
{
    if (busy())
        return;
    DiagramDocument document;
    try {
        document = DiagramFile::load(path);
    } catch (const AppError &e) {
        m_interaction.error(e.message(), kTitle);
        return;
    }
    // The members are set before the controls: the combo box's signal then meets an engine equal
    // to m_engine, and setEngine() returns without laying out the diagram still on show.
    m_profile = document.profile;
    m_engine = document.engine;
    m_hideColumns = document.hideColumns;
    m_engineBox->setCurrentText(m_engine);
    m_hideAction->setChecked(m_hideColumns);
    m_requested = document.tables;
    setWindowTitle(QStringLiteral("%1 - %2").arg(kTitle, m_profile));
    // Has to be set before read(), since readFinished() looks at it to choose the saved places
    // over a new layout. If read() did not start anything, the check after it takes the document
    // back, so it cannot surface in a later read.
    m_opening = document;
    read();
    if (!busy())
        m_opening.reset();
}

void DiagramForm::exportTo(const QString &path)
{
    try {
        DiagramPaint::exportFile(
            path, m_shown, m_scene->geometry(), DiagramPaint::style(m_hideColumns));
        setStatus(QStringLiteral("Exported %1").arg(path));
    } catch (const AppError &e) {
        m_interaction.error(e.message(), kTitle);
    }
}

void DiagramForm::print()
{
    QPrinter printer;
    if (m_interaction.print(printer, this))
        printTo(printer);
}

void DiagramForm::printTo(QPrinter &printer)
{
    const DiagramGeometry geometry = m_scene->geometry();
    // The margin of 20 on each side also keeps width and height at 40 or more for an empty
    // diagram, so the divisions below never meet zero.
    const QRectF bounds = geometry.bounds().adjusted(-20, -20, 20, 20);
    QPainter painter(&printer);
    if (!painter.isActive()) {
        m_interaction.error(QStringLiteral("The printer cannot be used."), kTitle);
        return;
    }
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // The smaller ratio fits both directions and keeps the proportions: a page of 1000 by 700 and
    // bounds of 500 by 700 give min(2, 1) = 1.
    const double scale = std::min(page.width() / bounds.width(), page.height() / bounds.height());
    painter.scale(scale, scale);
    DiagramPaint::paint(
        painter, m_shown, geometry, DiagramPaint::style(m_hideColumns), bounds.topLeft());
}

// Asks both kinds of work to end without looking which one is running. busy() stays true until the
// work has reported back.
void DiagramForm::stop()
{
    m_reader->stop();
    m_stopLayout = true;
}

bool DiagramForm::busy() const
{
    // The pointer stays set until layoutFinished() has run, so the form still counts as busy while
    // a finished thread's result waits in the event queue, and layOut() cannot overwrite the
    // pointer.
    return m_reader->busy() || m_layoutThread != nullptr;
}

QString DiagramForm::statusText() const
{
    return m_status->text();
}

void DiagramForm::setBusy(bool on, const QString &text)
{
    m_stopAction->setEnabled(on);
    m_progress->setVisible(on);
    // Ending with an empty text leaves the last status standing until the caller sets its own.
    if (!text.isEmpty() || on)
        setStatus(text);
}

void DiagramForm::setStatus(const QString &text)
{
    m_status->setText(text);
}

void DiagramForm::askSchema()
{
    const auto schema
        = m_interaction.inputText(kTitle, QStringLiteral("Schema:"), m_catalogue.defaultSchema);
    if (schema)
        chooseSchema(*schema);
}

void DiagramForm::askNeighbours()
{
    // Offers the selected table as the default answer; with several selected, the last one in the
    // scene's list wins, and with none the field starts empty.
    QString table;
    for (QGraphicsItem *i : m_scene->selectedItems()) {
        if (auto *t = dynamic_cast<DiagramTableItem *>(i))
            table = m_shown.tables[t->table()].key();
    }
    const auto name = m_interaction.inputText(kTitle, QStringLiteral("Table:"), table);
    if (!name)
        return;
    const auto depth
        = m_interaction.inputText(kTitle, QStringLiteral("Depth:"), QStringLiteral("1"));
    if (!depth)
        return;
    bool ok = false;
    const int n = depth->toInt(&ok);
    // toInt() reports through `ok` whether the text was a number at all, so "abc" is refused and
    // not read as 0.
    if (!ok || n < 0 || n > 100) {
        m_interaction.error(QStringLiteral("\"%1\" is not a depth from 0 to 100.").arg(*depth),
                            kTitle);
        return;
    }
    chooseNeighbours(*name, n);
}

void DiagramForm::askSave()
{
    if (const auto path = m_interaction.saveFileName(kTitle, QString(), kFilesFilter))
        saveTo(*path);
}

void DiagramForm::askOpen()
{
    if (const auto path = m_interaction.openFileName(kTitle, QString(), kFilesFilter))
        openFrom(*path);
}

void DiagramForm::askExport()
{
    if (const auto path = m_interaction.saveFileName(
            kTitle,
            QString(),
            QStringLiteral("SVG (*.svg);;PNG (*.png);;PDF (*.pdf);;Graphviz (*.dot)")))
        exportTo(*path);
}
