# Tests of the profile dialog and the connection wizard (real widgets, offscreen).
dbe_test(tst_connectdata SOURCES tst_connectdata.cpp LIBS connections_ui GUI)
dbe_test(tst_wzdcon SOURCES tst_wzdcon.cpp LIBS connections_ui GUI)
dbe_test(tst_profilelifecycle SOURCES tst_profilelifecycle.cpp LIBS connections_ui GUI)
