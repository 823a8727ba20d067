# The reader's modules: document, viewer and script call one another both
# ways, so they form one library. Each folder lists its files in sources.cmake.
set(PAGIRANT_READER_SOURCES)
foreach(dir document viewer script)
  set(DIR_SOURCES)
  include(${CMAKE_CURRENT_LIST_DIR}/${dir}/sources.cmake)
  foreach(f ${DIR_SOURCES})
    list(APPEND PAGIRANT_READER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/${dir}/${f})
  endforeach()
endforeach()
if(PAGIRANT_READER_SOURCES)
  add_library(pagirant_reader STATIC ${PAGIRANT_READER_SOURCES})
  target_link_libraries(pagirant_reader PUBLIC pagirant_console)
endif()
