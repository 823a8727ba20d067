// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The terminal's answer to the primary device attributes query (CSI c).
#pragma once

#include <string_view>
#include <vector>

namespace picstub {

// The parameters of the last "ESC [ ? ... c" answer found in the bytes read.
std::vector<int> ParseDeviceAttributes(std::string_view answer);

// Whether the listed attributes include sixel graphics (4).
bool SupportsSixel(const std::vector<int>& attributes);

// Whether the bytes read so far end a complete answer.
bool AnswerComplete(std::string_view answer);

}  // namespace picstub
