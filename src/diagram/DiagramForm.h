#pragma once
#include "diagram/DiagramFile.h"
#include "diagram/DiagramLayout.h"
#include "diagram/SchemaModel.h"
#include <QWidget>
#include <atomic>
#include <functional>
#include <optional>

class DiagramReader;
class DiagramScene;
class DiagramView;
class Interaction;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QProgressBar;
class QThread;

// The schema diagram window: reads a profile's catalogue on a worker, lays the chosen tables out
// on another thread with progress, and shows them to pan, zoom, search, move, save, export and
// print. Every prompt goes through the Interaction.
class DiagramForm : public QWidget
{
    Q_OBJECT
public:
    // Answers a profile's connection string, password included; empty when there is none.
    using Resolver = std::function<QString(const QString &profile)>;

    DiagramForm(Interaction &interaction, Resolver resolve, QWidget *parent = nullptr);
    ~DiagramForm() override;

    // Above this many tables the user is asked before the layout starts.
    void setTableLimit(int limit) { m_limit = limit; }
    int tableLimit() const { return m_limit; }

    // Reads `profile`'s catalogue and shows `tables` (keys; all tables when empty).
    void showProfile(const QString &profile, const QStringList &tables = {});
    // Another choice of tables from the catalogue read last.
    void chooseAll();
    void chooseSchema(const QString &schema);
    void chooseNeighbours(const QString &table, int depth);
    void setEngine(const QString &engine);
    void setHideColumns(bool hide);
    // Selects and centres the first table whose key contains `text` (case-insensitive).
    bool findTable(const QString &text);

    void saveTo(const QString &path);
    // Reads a diagram file, then its profile's catalogue: the saved tables at their places.
    void openFrom(const QString &path);
    void exportTo(const QString &path);
    // Asks for a printer through the print dialog, then prints on it.
    void print();
    // Prints the diagram on one page of `printer`, scaled to fit.
    void printTo(QPrinter &printer);
    void stop();
    bool busy() const;

    QString profile() const { return m_profile; }
    QString engine() const { return m_engine; }
    QString statusText() const;
    DiagramScene *scene() const { return m_scene; }
    DiagramView *view() const { return m_view; }

signals:
    void openTableRequested(const QString &profile, const QString &table);
    // A diagram is shown (laid out, or placed from a file).
    void ready();

private:
    void buildControls();
    void read();
    void readFinished(const SchemaModel &model);
    void readFailed(const QString &message, bool stopped);
    void layOut(const SchemaModel &chosen);
    void
    layoutFinished(const SchemaModel &model, const DiagramGeometry &geometry, const QString &error);
    void present(const SchemaModel &model, const DiagramGeometry &geometry);
    void setBusy(bool busy, const QString &text);
    void setStatus(const QString &text);
    void askSchema();
    void askNeighbours();
    void askSave();
    void askOpen();
    void askExport();

    Interaction &m_interaction;
    Resolver m_resolve;
    DiagramReader *m_reader;
    DiagramScene *m_scene;
    DiagramView *m_view;
    QComboBox *m_engineBox = nullptr;
    QAction *m_hideAction = nullptr;
    QAction *m_stopAction = nullptr;
    QLineEdit *m_find = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;

    QString m_profile;
    QString m_engine = QStringLiteral("dot");
    bool m_hideColumns = false;
    int m_limit = 300;
    SchemaModel m_catalogue;
    SchemaModel m_shown;
    QStringList m_requested;
    std::optional<DiagramDocument> m_opening;
    QThread *m_layoutThread = nullptr;
    std::atomic<bool> m_stopLayout{false};
};
