// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// What the loader and the directory report to the layer that shows them: the
// viewer installs a hooks struct with a user pointer handed back to every
// hook. A hook left empty, or no hooks at all, reports nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace LoaderHooks {

struct Hooks {
  void* user = nullptr;
  // A chapter's body is about to be read; the chapter record is still the
  // one on view.
  void (*readingStarted)(void* user) = nullptr;
  // Every hundredth text line stored, with the count so far.
  void (*linesCounted)(void* user, std::uint32_t count) = nullptr;
  // A line found no room: the chapter is left empty.
  void (*outOfMemory)(void* user) = nullptr;
  // A looked-up chapter is not in the directory; the message names it.
  void (*missingChapter)(void* user, std::string_view message) = nullptr;
};

// The hooks are copied; Install({}) removes them.
void Install(const Hooks& hooks);

void ReadingStarted();
void LinesCounted(std::uint32_t count);
void OutOfMemory();
void MissingChapter(std::string_view message);

}  // namespace LoaderHooks
