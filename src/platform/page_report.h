// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The name of the page on view, told to the program that started the reader
// and asked for it (texopal read --watch, which reopens the reader there):
// the variable names a socket of the reader's own that it holds the other
// end of. The reader only writes names there; a program a page script
// starts neither sees the variable nor inherits the socket.
#pragma once

#include <string_view>

namespace platform {

inline constexpr const char* kPageReportVariable = "PAGIRANT_REPORT_FD";

// Reads the variable and removes it from the environment; keeps the socket
// it names (close-on-exec, never waited on), or nothing when it names none.
void StartPageReport();
// The page now on view, by its name (CP437, blank-padded or not), written
// as a UTF-8 line when it differs from the one told last.
void ReportPage(std::string_view name);

}  // namespace platform
