# Tests of the connection profiles, connection strings and files, TNS names.
dbe_test(tst_scramble SOURCES tst_scramble.cpp LIBS connections_core)
dbe_test(tst_connectionstrings SOURCES tst_connectionstrings.cpp LIBS connections_core)
dbe_test(tst_connectionfile SOURCES tst_connectionfile.cpp LIBS connections_core)
dbe_test(tst_profiles SOURCES tst_profiles.cpp LIBS connections_core)
dbe_test(tst_tnsnames SOURCES tst_tnsnames.cpp LIBS connections_core)
dbe_test(tst_sampledb SOURCES tst_sampledb.cpp LIBS connections_core)
