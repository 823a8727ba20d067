# Files of this folder in the reader library.
set(DIR_SOURCES
  memv_more.cpp
  memv.cpp
)
