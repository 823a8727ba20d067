# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# What `cmake --install` puts where (GNUInstallDirs paths under the prefix and
# DESTDIR), the CMake package authors' programs find the writer library by,
# and the Debian package CPack makes of it all (cpack -G DEB).
include(CMakePackageConfigHelpers)

# Where things go under the prefix: cmake/layout.cmake.
set(PAGIRANT_PAGES pagirant picstub keycheck texopal)
set(PAGIRANT_PROGRAMS pagirant keycheck picstub mkpicture texopal)

install(TARGETS ${PAGIRANT_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The stripped reader texopal makes its books from, where the installed
# texopal looks for it (src/authoring gives it the path from bin/).
get_directory_property(PAGIRANT_READER_IMAGE DIRECTORY src/authoring DEFINITION PAGIRANT_READER_IMAGE)
get_directory_property(PAGIRANT_DEMO_PCX DIRECTORY src/authoring DEFINITION DEMO_PCX)
install(PROGRAMS ${PAGIRANT_READER_IMAGE} DESTINATION ${PAGIRANT_LIBEXECDIR})

# The demo: its source, its picture (a copy of the installed picstub, so
# stripped as it is), the book and the same document bare (pagirant opens it
# as a file), compiled again as they are installed so that the script page
# names the picture where it is installed (DESTDIR aside).
install(FILES ${PROJECT_SOURCE_DIR}/demo/demo.txo DESTINATION ${PAGIRANT_DATADIR})
install(CODE "
  set(bookdir \"\${CMAKE_INSTALL_PREFIX}/${PAGIRANT_BOOKDIR}\")
  set(books \"\$ENV{DESTDIR}\${bookdir}\")
  set(data \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PAGIRANT_DATADIR}\")
  message(STATUS \"Installing: \${books}/pagirant-demo-picture, pagirant-demo\")
  message(STATUS \"Installing: \${data}/pagirant-demo.txp\")
  file(MAKE_DIRECTORY \${books})
  execute_process(COMMAND $<TARGET_FILE:mkpicture> ${PAGIRANT_DEMO_PCX}
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/picstub\"
      \${books}/pagirant-demo-picture
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND $<TARGET_FILE:texopal> build ${PROJECT_SOURCE_DIR}/demo/demo.txo
      -o \${books}/pagirant-demo --reader ${PAGIRANT_READER_IMAGE}
      -D picture=\${bookdir}/pagirant-demo-picture
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND $<TARGET_FILE:texopal> build --bare ${PROJECT_SOURCE_DIR}/demo/demo.txo
      -o \${data}/pagirant-demo.txp -D picture=\${bookdir}/pagirant-demo-picture
    COMMAND_ERROR_IS_FATAL ANY)")
# The shell's completion of the commands, where bash-completion finds it.
install(FILES ${PROJECT_SOURCE_DIR}/completion/pagirant ${PROJECT_SOURCE_DIR}/completion/texopal
        DESTINATION ${PAGIRANT_COMPLETIONDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/format.md
        ${PROJECT_SOURCE_DIR}/docs/authoring.md ${PROJECT_SOURCE_DIR}/docs/distributing.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The copies each program's code is handed out in, as installed: the notices
# a program carries are carried by them too.
set(PAGIRANT_COPIES_pagirant ${PAGIRANT_LIBEXECDIR}/pagirant-reader ${PAGIRANT_BOOKDIR}/pagirant-demo)
set(PAGIRANT_COPIES_picstub ${PAGIRANT_BOOKDIR}/pagirant-demo-picture)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)

# Manual pages, compressed as Debian ships them (-n: no time stamp, so the
# package is the same from one build to the next).
set(PAGIRANT_COMPRESSED_PAGES)
foreach(page ${PAGIRANT_PAGES})
  set(source ${PROJECT_SOURCE_DIR}/man/${page}.1)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9nc ${source} > ${compressed}
    DEPENDS ${source} VERBATIM)
  list(APPEND PAGIRANT_COMPRESSED_PAGES ${compressed})
endforeach()
add_custom_target(pagirant_man ALL DEPENDS ${PAGIRANT_COMPRESSED_PAGES})
# mkpicture is told of in picstub's page.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
file(CREATE_LINK picstub.1.gz ${CMAKE_BINARY_DIR}/man/mkpicture.1.gz SYMBOLIC)
install(FILES ${PAGIRANT_COMPRESSED_PAGES} ${CMAKE_BINARY_DIR}/man/mkpicture.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The writer library, its headers (under include/pagirant, as the build tree
# has them under src) and its CMake package.
install(TARGETS pagirant_authoring EXPORT pagirantTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# A stripped install (cpack's) strips the archive of our debugging information
# and compilers' names, as it does the programs.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND ${GNU_OBJCOPY} --strip-debug --remove-section=.comment
        --enable-deterministic-archives
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:pagirant_authoring>\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${PROJECT_SOURCE_DIR}/src/authoring/doc_writer.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pagirant/authoring)
install(FILES ${PROJECT_SOURCE_DIR}/src/document/format.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pagirant/document)
install(EXPORT pagirantTargets NAMESPACE pagirant:: DESTINATION ${PAGIRANT_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pagirantConfig.cmake.in
  ${CMAKE_BINARY_DIR}/pagirantConfig.cmake INSTALL_DESTINATION ${PAGIRANT_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/pagirantConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/pagirantConfig.cmake ${CMAKE_BINARY_DIR}/pagirantConfigVersion.cmake
        DESTINATION ${PAGIRANT_CMAKEDIR})

# The Debian package (its copyright, changelog and lintian overrides:
# cmake/debian.cmake). Only targets are stripped: stripping a book would cut
# off the document appended to it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pagirant)
set(CPACK_PACKAGE_VENDOR "PAGIRANT")
set(CPACK_PACKAGE_CONTACT "${PAGIRANT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PAGIRANT_DEBIAN_REVISION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hypertext reader for the 80 x 25 text screen")
set(CPACK_PACKAGE_DESCRIPTION "A self-contained hypertext reader with a French interface: a document
(named chapters of formatted text with links, frames, colours, note pages and
small page scripts) is appended to a copy of the reader, a book, which shows
it in the terminal on an 80 x 25 screen with the keyboard and the mouse.
The package holds the reader, the authoring tool texopal that compiles a
source (in its notation, or Markdown) into a book, its web export, the
picture stub picstub with mkpicture, the key check program, a demo book and
the document writer library.")
set(CPACK_STRIP_FILES ON)
# Staged under DESTDIR with the true prefix, which the demo book names.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Printing to PRN goes to lp or lpr.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client | lpr")
include(CPack)
