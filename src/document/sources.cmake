# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Files of this folder's library.
set(DIR_SOURCES
  memv_vars.cpp
  convert.cpp
  container.cpp
  directory.cpp
  loader_hooks.cpp
  line_store.cpp
  virtual.cpp
  lectmr3.cpp
)
