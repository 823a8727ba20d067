# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# What a Debian package holds beside the programs: the changelog
# (packaging/changelog, whose first entry gives the package's revision and its
# maintainer), the copyright file in the machine-readable form, made from
# LICENSE and the notices of what each program carries, and the lintian
# overrides with their reasons.
set(PAGIRANT_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PAGIRANT_CHANGELOG})
file(STRINGS ${PAGIRANT_CHANGELOG} PAGIRANT_CHANGELOG_TOP LIMIT_COUNT 1)
file(STRINGS ${PAGIRANT_CHANGELOG} PAGIRANT_CHANGELOG_SIGNED REGEX "^ -- " LIMIT_COUNT 1)
if(NOT PAGIRANT_CHANGELOG_TOP MATCHES "^pagirant \\(([^-)]+)-([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the first line names no version: ${PAGIRANT_CHANGELOG_TOP}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: its last entry is version ${CMAKE_MATCH_1}, the project ${PROJECT_VERSION}")
endif()
set(PAGIRANT_DEBIAN_REVISION ${CMAKE_MATCH_2})
string(REGEX REPLACE "^ -- (.*>)  .*" "\\1" PAGIRANT_MAINTAINER "${PAGIRANT_CHANGELOG_SIGNED}")

set(PAGIRANT_DEBIAN_DIR ${CMAKE_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${PAGIRANT_DEBIAN_DIR})
add_custom_command(OUTPUT ${PAGIRANT_DEBIAN_DIR}/changelog.Debian.gz
  COMMAND gzip -9nc ${PAGIRANT_CHANGELOG} > ${PAGIRANT_DEBIAN_DIR}/changelog.Debian.gz
  DEPENDS ${PAGIRANT_CHANGELOG} VERBATIM)
add_custom_target(pagirant_changelog ALL DEPENDS ${PAGIRANT_DEBIAN_DIR}/changelog.Debian.gz)
install(FILES ${PAGIRANT_DEBIAN_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pagirant)

# A text as the continuation lines of a field: one blank ahead, " ." for an
# empty line.
function(pagirant_field_lines text out)
  string(STRIP "${text}" text)
  string(REPLACE "\n" "\n " text " ${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Copyright lines after the first, under it.
string(REPEAT " " 11 kHoldersIndent)

# A notice's fields: its comment, its copyright lines (continuation lines
# kept), its licence's name and the licence's text.
function(pagirant_notice_fields notice)
  file(READ ${PAGIRANT_NOTICES}/${notice} text)
  string(REGEX MATCH "^Comment: [^\n]*(\n [^\n]*)*" comment "${text}")
  string(REGEX MATCH "\nCopyright: [^\n]*(\n [^\n]*)*" holders "${text}")
  string(REGEX MATCH "\nLicense: [^\n]*" name "${text}")
  string(FIND "${text}" "${name}" at)
  string(LENGTH "${name}" length)
  math(EXPR at "${at} + ${length} + 1")
  string(SUBSTRING "${text}" ${at} -1 terms)
  string(REGEX REPLACE "^Comment: " "" comment "${comment}")
  string(REGEX REPLACE "^\nCopyright: " "" holders "${holders}")
  string(REGEX REPLACE "\n +" "\n${kHoldersIndent}" holders "${holders}")
  string(REGEX REPLACE "^\nLicense: " "" name "${name}")
  set(notice_comment "${comment}" PARENT_SCOPE)
  set(notice_holders "${holders}" PARENT_SCOPE)
  set(notice_licence "${name}" PARENT_SCOPE)
  set(notice_terms "${terms}" PARENT_SCOPE)
endfunction()

# Our files, then each program that carries libraries with its copies: the
# copyright holders and licences of all that is in them. Paths are written
# from the prefix (<prefix>), which is known only when installing.
string(REGEX REPLACE "^Copyright \\(c\\) " "" holders "${PAGIRANT_COPYRIGHT}")
string(FIND "${PAGIRANT_LICENCE}" "${PAGIRANT_COPYRIGHT}" at)
string(LENGTH "${PAGIRANT_COPYRIGHT}" length)
math(EXPR at "${at} + ${length}")
string(SUBSTRING "${PAGIRANT_LICENCE}" ${at} -1 terms)
pagirant_field_lines("${terms}" terms)
set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: PAGIRANT
Upstream-Contact: ${PAGIRANT_MAINTAINER}
Comment: The reader is in every book (a copy of it with a document appended)
 and picstub in every picture copy, with the libraries linked into them.
 BOOK --licence shows their notices, and
 /<prefix>/${CMAKE_INSTALL_DOCDIR}/distributing.md says what they ask of
 whoever hands a book out.

Files: *
Copyright: ${holders}
License: Expat
")
set(licences Expat)
set(licence_texts "\nLicense: Expat\n${terms}\n")
foreach(program ${PAGIRANT_PROGRAMS})
  get_property(carries TARGET ${program} PROPERTY PAGIRANT_CARRIES)
  if(NOT carries)
    continue()
  endif()
  set(files ${CMAKE_INSTALL_BINDIR}/${program} ${PAGIRANT_COPIES_${program}})
  list(TRANSFORM files PREPEND "<prefix>/")
  list(JOIN files "\n " files)
  set(group_holders "${holders}")
  set(group_licences Expat)
  set(group_comment "${program}, and linked into it:")
  foreach(notice ${carries})
    pagirant_notice_fields(${notice})
    string(APPEND group_holders "\n${kHoldersIndent}${notice_holders}")
    string(APPEND group_comment "\n ${notice_comment}")
    if(NOT notice_licence IN_LIST group_licences)
      list(APPEND group_licences "${notice_licence}")
    endif()
    if(NOT notice_licence IN_LIST licences)
      list(APPEND licences "${notice_licence}")
      string(APPEND licence_texts "\nLicense: ${notice_licence}\n${notice_terms}")
    endif()
  endforeach()
  list(JOIN group_licences " and " group_licences)
  string(APPEND copyright "
Files: ${files}
Copyright: ${group_holders}
License: ${group_licences}
Comment: ${group_comment}
")
endforeach()
string(APPEND copyright "${licence_texts}")
file(WRITE ${PAGIRANT_DEBIAN_DIR}/copyright.in "${copyright}")
install(CODE "
  string(REGEX REPLACE \"^/\" \"\" prefix \"\${CMAKE_INSTALL_PREFIX}\")
  file(READ ${PAGIRANT_DEBIAN_DIR}/copyright.in copyright)
  string(REPLACE \"<prefix>\" \"\${prefix}\" copyright \"\${copyright}\")
  set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/copyright\")
  message(STATUS \"Installing: \${file}\")
  file(WRITE \${file} \"\${copyright}\")")
