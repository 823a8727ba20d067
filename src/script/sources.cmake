# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Files of this folder's library.
set(DIR_SOURCES
  language.cpp
  trust.cpp
)
