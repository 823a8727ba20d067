# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# The reader's layers, one library per folder, each over the one below:
# console <- document <- viewer <- script (<- shell, in its own folder).
# Each folder lists its files in sources.cmake.
set(PAGIRANT_BELOW pagirant_console)
foreach(dir document viewer script)
  set(DIR_SOURCES)
  include(${CMAKE_CURRENT_LIST_DIR}/${dir}/sources.cmake)
  list(TRANSFORM DIR_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/${dir}/)
  add_library(pagirant_${dir} STATIC ${DIR_SOURCES})
  target_link_libraries(pagirant_${dir} PUBLIC ${PAGIRANT_BELOW})
  set(PAGIRANT_BELOW pagirant_${dir})
endforeach()
