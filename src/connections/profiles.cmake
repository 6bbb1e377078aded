# Connection profiles: the profile store, connection strings and files, TNS names.
list(APPEND CONN_CORE
  Scramble.cpp Scramble.h
  SessionRecord.h
  ConnectionStrings.cpp ConnectionStrings.h
  ConnectionFile.cpp ConnectionFile.h
  ProfileStore.cpp ProfileStore.h
  TnsNames.cpp TnsNames.h
  SampleDatabase.cpp SampleDatabase.h
  NewDatabase.cpp NewDatabase.h)
