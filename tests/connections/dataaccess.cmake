# Tests of the data-access layer; the server rows skip unless ./test (or scripts/test-servers)
# started the servers.
dbe_test(tst_dataaccess_providers SOURCES tst_dataaccess_providers.cpp LIBS connections_core)
dbe_test(tst_dataaccess SOURCES tst_dataaccess.cpp tst_dataaccess_backends.h LIBS connections_core)
dbe_test(tst_dataaccess_rowset SOURCES tst_dataaccess_rowset.cpp tst_dataaccess_backends.h
  LIBS connections_core)
dbe_test(tst_rowset_fetch SOURCES tst_rowset_fetch.cpp LIBS connections_core)
dbe_test(tst_rowset_sqlite SOURCES tst_rowset_sqlite.cpp LIBS connections_core)
