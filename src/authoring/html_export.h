// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// texopal html: the web site of a reader copy, or of a source compiled into
// a scratch copy, with what it could not link.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"
#include "authoring/scratch.h"

namespace texopal {

struct SiteExport {
  bool ok = false;
  int status = 0;  // the tool's exit status when not ok
  std::string problem;
  std::vector<std::string> warnings;
};

// Whether the file is a reader copy that carries a document.
bool IsBook(const std::string& path);
// The chapters behind a bare image, in a file of the scratch directory; its
// path.
std::optional<std::string> ScratchBook(const std::vector<authoring::Chapter>& chapters,
                                       authoring::ScratchDirectory& scratch);
SiteExport ExportSite(const std::string& bookPath, const std::string& dir);

}  // namespace texopal
