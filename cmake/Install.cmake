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
# The libraries the program links, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The desktop's caches of MIME types, entries and icons are refreshed by the Debian triggers
# of shared-mime-info, desktop-file-utils and the icon theme.
include(CPack)
