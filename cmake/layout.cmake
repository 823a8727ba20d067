# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Where things go under the install prefix, for cmake/install.cmake that puts
# them there and for the programs that look for them from their own
# directory (the reader its books and the guide, texopal its reader image).
# Books and picture copies are programs (of this machine's architecture), so
# they live under lib/, as Debian wants its packages' private programs; the
# data files (a bare book, a source) under share/.
set(PAGIRANT_DATADIR ${CMAKE_INSTALL_DATADIR}/pagirant)
set(PAGIRANT_BOOKDIR lib/pagirant)
set(PAGIRANT_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/pagirant)
set(PAGIRANT_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/pagirant)
# Where bash-completion looks for a command's completion.
set(PAGIRANT_COMPLETIONDIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# Installed, a program finds its prefix from its own directory by this path.
file(RELATIVE_PATH PAGIRANT_PREFIX_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX})
