# Files of this folder in the reader library.
set(DIR_SOURCES
  analexi.cpp
  fndisque.cpp
  language.cpp
)
