// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The checks across chapters: names given twice, the home chapter, every
// name a link, a tag, an alias, a background or a script command looks up,
// the help key, and the script lines as the interpreter will read them.
#pragma once

#include "authoring/diagnostics.h"
#include "authoring/source_parser.h"

namespace texopal {

void CheckDocument(const DocumentSource& document, Diagnostics& diagnostics);

}  // namespace texopal
