// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The structure made for the writer once every chapter is known: @previous
// and @next of the text chapters in the order of the source (@sequence
// source), and the list of links to them each @contents stands for.
#pragma once

#include <string_view>

#include "authoring/diagnostics.h"
#include "authoring/source_parser.h"

namespace texopal {

// "Fond" and three digits: a chapter drawn under others, no page of its own.
bool IsBackgroundName(std::string_view name);

// The text chapters a reader pages through: not notes, scripts or backgrounds.
bool IsReadingPage(const ChapterSource& chapter);

void MakeStructure(DocumentSource& document, Diagnostics& diagnostics);

}  // namespace texopal
