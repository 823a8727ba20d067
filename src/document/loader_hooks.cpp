// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "document/loader_hooks.h"

namespace LoaderHooks {
namespace {

// Its pointers are null until the first Install, so a report made before then does nothing; the
// four functions below read this one copy.
Hooks installed;

}  // namespace

void Install(const Hooks& hooks) {
  // Replaces the whole set at once: a hook left null in the new one goes silent even if set
  // before.
  installed = hooks;
}

void ReadingStarted() {
  if (installed.readingStarted != nullptr) installed.readingStarted(installed.user);
}

void LinesCounted(std::uint32_t count) {
  if (installed.linesCounted != nullptr) installed.linesCounted(installed.user, count);
}

void OutOfMemory() {
  if (installed.outOfMemory != nullptr) installed.outOfMemory(installed.user);
}

void MissingChapter(std::string_view message) {
  if (installed.missingChapter != nullptr) installed.missingChapter(installed.user, message);
}

}  // namespace LoaderHooks
