#pragma once
#include <QString>
#include <QStringList>

class DbConnection;

// SQLite changes the constraints of a table only by making the table again. These write the
// script that does it: the table made anew under another name from its own CREATE TABLE
// statement (where the user adds or removes the constraint), its rows copied, the old table
// dropped, the new one renamed, and its indexes and triggers made again, in one transaction
// with foreign keys off.
namespace TableRebuild {

struct Source
{
    QString table;         // as SQLite names it
    QString createSql;     // its CREATE TABLE statement, as stored
    QStringList dependent; // the CREATE statements of its indexes and triggers, as stored
};

// Reads the table's statements from sqlite_master. AppError "There is no table NAME" when the
// database has no such table; DatabaseError when reading fails.
Source read(DbConnection &connection, const QString &table);

// The script for `source`. Names are quoted with double quotes where needed.
QString script(const Source &source);

} // namespace TableRebuild
