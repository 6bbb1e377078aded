# The data-access layer: providers, connections, queries, commands, catalogue, row sets.
find_library(ODBC_LIB NAMES odbc REQUIRED)
find_path(ODBC_INCLUDE sql.h REQUIRED)
list(APPEND CONN_CORE
  Providers.cpp Providers.h
  FieldKinds.cpp FieldKinds.h
  DbField.cpp DbField.h
  DbParameters.cpp DbParameters.h
  Database.cpp Database.h
  DbQuery.cpp DbQuery.h
  Catalog.cpp Catalog.h
  RowSet.cpp RowSet.h
  SqliteRows.cpp SqliteRows.h)
list(APPEND CONN_CORE_LIBS Qt6::Sql ${ODBC_LIB} PkgConfig::SQLITE3)
