# Installing under CMAKE_INSTALL_PREFIX: the program and the command-line tool, the shipped data
# (schema files, colour schemas, manual; installed by the top-level file) and the desktop
# integration: a desktop entry, an icon and the MIME types of SQL scripts, Oracle files and
# snapshots. `cpack` builds a Debian package of the same files.
include(GNUInstallDirs)
install(TARGETS dbeditor dbeditor-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/dbeditor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/dbeditor.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/vexa-dbeditor.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dbeditor)
set(CPACK_PACKAGE_VENDOR "Database Editor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Database Editor, a desktop SQL workbench")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Database Editor developers <dbeditor@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The libraries the program links, found by dpkg-shlibdeps, and the Qt SQL driver of the
# embedded default. The drivers of the servers are recommended: apt installs them unless told
# not to, and a provider whose driver is missing says which package brings it. The X11 and
# offscreen platforms come with libqt6gui6; Wayland sessions need qt6-wayland.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libqt6sql6-psql, libqt6sql6-mysql, libqt6sql6-odbc, libqt6sql6-ibase, qt6-wayland")
# ODBC drivers for the data sources, and the version-control clients the program drives.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
    "odbc-postgresql, libsqliteodbc, odbc-mariadb, git, mercurial, subversion")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Connection profiles, an object tree, SQL editors with result grids and a history of\n"
    "every execution, table windows, DDL, export and import, and version control of scripts.\n"
    "\n"
    "Each provider of a connection string needs its Qt SQL driver:\n"
    " SQLite (embedded, the default): libqt6sql6-sqlite (installed with the package)\n"
    " PostgreSQL: libqt6sql6-psql (recommended)\n"
    " MySQL and MariaDB: libqt6sql6-mysql (recommended)\n"
    " ODBC data sources (MSDASQL): libqt6sql6-odbc (recommended), with the ODBC driver\n"
    " of the database, e.g. odbc-postgresql or libsqliteodbc\n"
    " Firebird and InterBase: libqt6sql6-ibase (recommended)\n"
    " Oracle: a Qt OCI driver (QOCI), which Debian does not ship\n"
    "\n"
    "The window runs on X11 and offscreen with libqt6gui6; on Wayland with qt6-wayland\n"
    "(recommended).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The desktop's caches of MIME types, entries and icons are refreshed by the Debian triggers
# of shared-mime-info, desktop-file-utils and the icon theme.
include(CPack)
