// The schema diagram window: Tools > "Schema diagram" and the object tree's pop-up menus of a
// database (added where the connection center is made) and of tables.
#include "connections/ProfileStore.h"
#include "diagram/DiagramForm.h"
#include "frame/MainForm.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "tree/ConnectionCenter.h"
#include "tree/ObjectTree.h"
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

// Turns one menu action into a call that fills a reusable diagram window. What to draw is worked
// out when the action fires: the tables selected in the tree, if there are such, and a profile
// name, both handed to showDiagram. That method builds the window when there is none and otherwise
// refills the one it has. A table opened from the diagram comes back to the main window through
// openTable. The tools and table menus must exist before the action is built, because a menu that
// is not found is skipped silently.
void TMainForm::buildDiagramCommands()
{
    auto *diagram = new QAction(QStringLiteral("Schema diagram"), this);
    diagram->setObjectName(QStringLiteral("SchemaDiagram"));
    diagram->setStatusTip(QStringLiteral("Draws the tables and their relations"));
    addAction(diagram);
    connect(diagram, &QAction::triggered, this, [this] {
        // The tables selected in the tree, else the whole database of the tree's profile.
        QStringList tables;
        if (m_center) {
            for (QTreeWidgetItem *item : m_center->ConnectLst->selectedItems()) {
                // The parent tests come first so that items near the root, which have no such
                // ancestors, are passed over instead of dereferencing null.
                if (item->parent() && item->parent()->parent()
                    && ObjectTree::ruleNameFor(item->parent()->text(0)) == QLatin1String("Tables"))
                    tables << item->text(0);
            }
        }
        QString profile = treeProfile();
        if (profile.isEmpty())
            profile = connectedProfile();
        if (profile.isEmpty()) {
            interaction().information(QStringLiteral("Choose a connection in the tree first."),
                                      QStringLiteral("Schema diagram"));
            return;
        }
        showDiagram(profile, tables);
    });
    if (QMenu *tools = menuBar()->findChild<QMenu *>(QStringLiteral("mnuTools")))
        tools->addAction(diagram);
    if (QMenu *tables = objectMenu(ElementKind::Table))
        tables->addAction(diagram);
}

void TMainForm::showDiagram(const QString &profile, const QStringList &tables)
{
    if (!m_diagram) {
        m_diagram = new DiagramForm(
            interaction(),
            [this](const QString &name) {
                // An unreadable profile becomes an empty string here, so no AppError passes
                // through the form's own code.
                try {
                    return profiles().storedConnectionString(name);
                } catch (const AppError &) {
                    return QString();
                }
            },
            this);
        // With a parent but without this flag the form would be drawn inside the main window
        // instead of as a window of its own.
        m_diagram->setWindowFlag(Qt::Window);
        // Closing destroys the form, so m_diagram has to read as null afterwards for the test
        // above to build a new one.
        m_diagram->setAttribute(Qt::WA_DeleteOnClose);
        m_diagram->resize(1000, 700);
        connect(m_diagram,
                &DiagramForm::openTableRequested,
                this,
                [this](const QString &profileName, const QString &table) {
                    openTable(table, profileName);
                });
    }
    // Read on each call, so a changed setting also reaches a window that is already open.
    m_diagram->setTableLimit(cfg().GetInt(QStringLiteral("DiagramTableLimit"), 300));
    m_diagram->show();
    m_diagram->raise();
    m_diagram->showProfile(profile, tables);
}
