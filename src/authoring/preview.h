// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// texopal read: a source built into a bare document in a scratch directory
// of its own and shown by the reader, trusted, at a chapter; with watch, built
// again whenever a file it read changes, and the reader opened again at the
// page it showed. Nothing of it outlives the run, a signal included.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"

namespace texopal {

// One build of the source: its chapters, or none after errors (which the
// builder has said), and the files it read.
struct PreviewBuild {
  bool ok = false;
  std::vector<authoring::Chapter> chapters;
  std::vector<std::string> files;
};
using PreviewBuilder = std::function<PreviewBuild()>;

struct PreviewRequest {
  std::string source;   // as named on the command line
  std::string chapter;  // UTF-8: where the reader starts, or empty
  std::string reader;   // the reader program
  bool watch = false;
};

// The reader's exit status when it ends (1 when the first build has errors
// and nothing is watched, 2 when nothing can be shown); a signal that ends
// texopal ends the reader and then texopal by that signal.
int Preview(const PreviewRequest& request, const PreviewBuilder& build);

}  // namespace texopal
