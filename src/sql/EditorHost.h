#pragma once
#include "sql/GridColors.h"
#include "sql/SqlRunner.h"
#include <QDateTime>
#include <QString>

class Cfg;
class Interaction;
class PlatformServices;
class ProfileStore;
class QAction;
class QsciLexer;
class TBlobFrm;
class TSQLForm;
class QTableView;

// What an SQL editor and its result windows ask of the main window. The main window implements
// it; tests implement it on their own.
class EditorHost
{
public:
    using Colors = GridColors;

    virtual ~EditorHost() = default;
    virtual Cfg &cfg() const = 0;
    virtual Interaction &interaction() const = 0;
    virtual PlatformServices &platform() const = 0;
    virtual ProfileStore &profiles() const = 0;
    // The lexer every editor shares, so that colour changes reach them all.
    virtual QsciLexer *sqlLexer() const = 0;
    virtual TBlobFrm *blobViewer() const = 0;

    virtual void SetStatus(const QString &text) = 0;
    virtual QString GetSQLDelimiter() = 0;
    virtual Colors colors() = 0;
    // The sort direction shared by every result window.
    virtual bool &sortAsc() = 0;
    virtual void
    AddToHistory(const QString &cmd, const QDateTime &dt, qint64 len, const QString &err)
        = 0;
    // A new SQL editor holding `sql`, with `profile` selected when it is in its list.
    virtual void SQLUpdate(const QString &sql, const QString &profile) = 0;
    // The "Connect to database!" step of Execute; answers whether the editor should try again.
    virtual bool offerConnection() = 0;
    // Where new scripts are saved by default (the data folder's scripts folder); empty when
    // the host has none.
    virtual QString scriptsFolder() const { return {}; }
    // The profile open in the connection center; empty when none.
    virtual QString connectedProfile() const { return {}; }
    // After a run of an editor on `profile`: what happened to each statement it sent (schema
    // changes among them reach the object tree).
    virtual void statementsRan(const QString &profile,
                               const std::vector<SqlRunner::Outcome> &outcomes)
    {
        Q_UNUSED(profile);
        Q_UNUSED(outcomes);
    }
    // Opens `table` in a table window on `profile`; false while table windows do not exist.
    virtual bool openTable(const QString &table, const QString &profile) = 0;
    virtual void toggleFullScreen() = 0;
    // Before the statements of `plan` run: values for the placeholders they hold (the
    // parameters window); false when the user cancelled the run. By default they run as
    // they are.
    virtual bool askParameters(TSQLForm &editor, SqlRunner::Plan &plan, const SqlDialect &dialect)
    {
        Q_UNUSED(editor);
        Q_UNUSED(plan);
        Q_UNUSED(dialect);
        return true;
    }
    // The column tools of result grids: fit the widths to the contents, choose the columns shown.
    virtual void ZipDataFields(QTableView &grid) { Q_UNUSED(grid); }
    virtual void GenerateFields(QTableView &grid) { Q_UNUSED(grid); }
    // Describes the grid of a result window in the description window.
    virtual void describeGrid(QTableView &grid) { Q_UNUSED(grid); }
    // The export wizard's command, shown on the editor's toolbar; none while the host has no
    // wizard.
    virtual QAction *exportAction() const { return nullptr; }
    // Opens the export wizard on `sql` and the connection of `profile`; false without one.
    virtual bool exportQuery(const QString &sql, const QString &profile)
    {
        Q_UNUSED(sql);
        Q_UNUSED(profile);
        return false;
    }
};
