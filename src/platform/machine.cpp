// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/machine.h"

#include <cstdlib>

#include "platform/dos.h"

namespace platform {
namespace {

// Holds the one emulated machine and a pointer to the host presenting it, which is not owned.
// InstallHost has to come before any call of host(), and the host must stay alive until it is
// uninstalled or replaced.
Machine theMachine;
Host* theHost = nullptr;

void FillBlank(VideoMemory& memory) {
  // Each cell is a character byte followed by its attribute byte.
  for (std::size_t i = 0; i < memory.size(); i += 2) {
    memory[i] = ' ';
    memory[i + 1] = 0x07;
  }
}

}  // namespace

VideoMemory& DisplayedMemory(VideoState& video) {
  return video.mode == kMonoMode ? video.mono : video.colour;
}

const VideoMemory& DisplayedMemory(const VideoState& video) {
  return video.mode == kMonoMode ? video.mono : video.colour;
}

Machine& pc() {
  return theMachine;
}

Host& host() {
  if (theHost == nullptr) std::abort();  // a service was called before any host existed
  return *theHost;
}

void InstallHost(Host& newHost, std::uint8_t startMode) {
  dos::CatchWriteSignals();
  theMachine = Machine{};
  theMachine.video.mode = startMode;
  if (startMode == kMonoMode) {
    theMachine.video.cursorStart = 11;
    theMachine.video.cursorEnd = 12;
  }
  FillBlank(theMachine.video.mono);
  FillBlank(theMachine.video.colour);
  theHost = &newHost;
}

void UninstallHost(Host& oldHost) {
  // A host that has already been replaced must not unhook its successor.
  if (theHost == &oldHost) theHost = nullptr;
}

}  // namespace platform
