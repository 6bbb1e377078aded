#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Lists the net service names (aliases) of the Oracle client's names file, so that the profile
// dialog can offer them as database names. Only the alias names are read; connect descriptors
// are not interpreted.
//
// An alias is found on a line that contains "=" and no "(" (the usual layout, where the alias
// and its "=" stand on a line of their own); the line is taken with every blank and every "="
// removed. Any other line is skipped, so an alias written on one line with its descriptor is not
// found, and a comment line holding "=" but no "(" is taken as a name. Tabs are kept.
class TORATNSPARSER
{
public:
    // Locates the names file of the installed client (see locate()).
    TORATNSPARSER();
    // Uses `Filename` when that file exists; otherwise TNSFILE stays empty.
    explicit TORATNSPARSER(const QString &Filename);

    // Replaces the contents of `L` by the aliases of the file, in file order.
    void parse(QStringList &L) const;
    // Appends all aliases of the file to `L`; nothing when `L` is null.
    void parseadd(QStringList *L) const;
    // Appends each alias that `L` does not hold yet (compared without regard to case); nothing
    // when `L` is null.
    void parsemix(QStringList *L) const;
    // All three do nothing when TNSFILE does not name an existing file; a file that exists but
    // cannot be read raises FileError.

    // The full path of the names file, or empty when none was found.
    QString TNSFILE;

    // The names file of the client: "tnsnames.ora" in any letter case, looked for in this order
    //   1. the folder named by TNS_ADMIN,
    //   2. "network/admin" below ORACLE_HOME,
    //   3. each folder of `clientFolders`, in order.
    // Empty when none holds it.
    static QString locate(const QProcessEnvironment &env, const QStringList &clientFolders);
    // The usual client folders below `root` ("/" on a real system), newest client first:
    //   <root>/etc, <root>/etc/oracle,
    //   <root>/usr/lib/oracle/<version>/client*/network/admin,
    //   <root>/opt/oracle/instantclient*/network/admin,
    //   <root>/opt/oracle/product/<version>/<home>/network/admin,
    //   <root>/u01/app/oracle/product/<version>/<home>/network/admin
    // where a higher version comes before a lower one.
    static QStringList clientFolders(const QString &root = QStringLiteral("/"));
    // The names file in `folder`, in any letter case; empty when there is none.
    static QString namesFileIn(const QString &folder);

private:
    QStringList aliases() const;
};
