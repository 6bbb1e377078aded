# Tests of the script macros, the search box strategies, session information, object search
# and the test tree window.
dbe_test(tst_macros SOURCES tst_macros.cpp LIBS tree_core)
dbe_test(tst_findstrategy SOURCES tst_findstrategy.cpp LIBS tree_ui GUI)
dbe_test(tst_infowindows SOURCES tst_infowindows.cpp LIBS tree_ui commands_ui GUI)
