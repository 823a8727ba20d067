# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# How each program is linked and what it answers to --licence: its licence
# (LICENSE) and the notices (notices/) of the libraries linked into it. The
# reader and picstub travel inside books and picture copies, so they carry the
# C++ run time and need only the C library of the machine they are started on
# (docs/distributing.md).

# binutils' objcopy: LLVM's (clang's CMAKE_OBJCOPY) refuses the sanitizer
# build's relocation sections.
find_program(GNU_OBJCOPY objcopy REQUIRED)

set(PAGIRANT_NOTICES ${PROJECT_SOURCE_DIR}/notices)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE PAGIRANT_LICENCE)
string(REGEX MATCH "^[^\n]*" PAGIRANT_LICENCE_NAME "${PAGIRANT_LICENCE}")
string(REGEX MATCH "\nCopyright [^\n]*" PAGIRANT_COPYRIGHT "${PAGIRANT_LICENCE}")
string(STRIP "${PAGIRANT_COPYRIGHT}" PAGIRANT_COPYRIGHT)

# The notice of a library as a person reads it: its first field's name and
# the paragraph marks of the copyright file's form dropped.
function(pagirant_notice_text notice out)
  set(file ${PAGIRANT_NOTICES}/${notice})
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  string(REGEX REPLACE "^Comment: " "" text "${text}")
  string(REGEX REPLACE "\n \\.\n" "\n\n" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# pagirant_program(TARGET [TRAVELS] [CARRIES NOTICE...] [NOTE TEXT])
# TRAVELS: the program is handed out (in books, in picture copies): the C++
# run time is linked in. CARRIES: the notices of the libraries the target
# links in itself. NOTE: a last paragraph of its --licence.
function(pagirant_program target)
  cmake_parse_arguments(ARG "TRAVELS" "NOTE" "CARRIES" ${ARGN})
  set(carries ${ARG_CARRIES})
  if(ARG_TRAVELS AND NOT PAGIRANT_SANITIZE)
    # GCC's run-time exception lets a program carry its run time on the
    # program's own terms. Sections nothing uses are dropped: the size, and
    # what would ask for a newer C library than the rest (std::random_device
    # calls arc4random, glibc 2.36).
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc LINKER:--gc-sections)
    list(PREPEND carries gcc-runtime)
    set(uses "the C library of the machine it runs on (the GNU C library,
under the GNU Lesser General Public License 2.1 or later)")
  else()
    set(uses "the C library and the C++ run time of the machine it runs on (the GNU C
library, under the GNU Lesser General Public License 2.1 or later; libstdc++
and libgcc, under the GNU General Public License 3 or later with the GCC
Runtime Library Exception)")
  endif()
  set(text "${PAGIRANT_LICENCE}")
  if(carries)
    string(APPEND text "\nIt carries, linked in:\n")
    foreach(notice ${carries})
      pagirant_notice_text(${notice} notice_text)
      string(APPEND text "\n${notice_text}")
    endforeach()
  endif()
  string(APPEND text "\nIt uses ${uses}, which it does not carry.\n")
  if(ARG_NOTE)
    string(APPEND text "\n${ARG_NOTE}\n")
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_licence.cpp)
  # Written only when it changes, so that a new configuration rebuilds nothing.
  file(WRITE ${source}.new
"// Made by the build (cmake/programs.cmake): what ${target} --version and --licence say.
extern const char kLicenceSummary[];
extern const char kLicenceText[];
const char kLicenceSummary[] = R\"licence(${PAGIRANT_COPYRIGHT}
${PAGIRANT_LICENCE_NAME}; --licence shows it, with the notices of what this program carries.
)licence\";
const char kLicenceText[] = R\"licence(${text})licence\";
")
  file(COPY_FILE ${source}.new ${source} ONLY_IF_DIFFERENT)
  target_sources(${target} PRIVATE ${source})
  set_property(TARGET ${target} PROPERTY PAGIRANT_CARRIES ${carries})
  # The compilers' names and versions (.comment) say nothing a user needs.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${GNU_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${target}>)
endfunction()
