# Files of this folder in the reader library.
set(DIR_SOURCES
  memv_vars.cpp
  convert.cpp
  container.cpp
  directory.cpp
  line_store.cpp
  virtual.cpp
  lectmr3.cpp
)
