# Script macros, the search box strategies, session information, object search and the test
# tree window.
list(APPEND TREE_CORE
  Macros.cpp Macros.h
  FindStrategy.cpp FindStrategy.h
  ObjectSearch.cpp ObjectSearch.h)
list(APPEND TREE_UI
  TreeSearch.cpp TreeSearch.h
  SearchBox.cpp SearchBox.h
  InfoForm.cpp InfoForm.h
  InfoDataForm.cpp InfoDataForm.h
  FmTree.cpp FmTree.h)
