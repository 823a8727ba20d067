# Files of this folder's library.
set(DIR_SOURCES
  language.cpp
  trust.cpp
)
