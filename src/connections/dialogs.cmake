# The profile dialog and the connection wizard.
list(APPEND CONN_UI
  QuickFillMenu.cpp QuickFillMenu.h
  ConnectData.cpp ConnectData.h
  WzdCon.cpp WzdCon.h)
