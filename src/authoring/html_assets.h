// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The site's style sheet and key script (src/authoring/html), built in.
#pragma once

#include <string_view>

namespace texopal {

extern const std::string_view kStyleSheet;
extern const std::string_view kKeyScript;

}  // namespace texopal
