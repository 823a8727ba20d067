// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/scratch.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace authoring {
namespace {

// The signals that end a run from the terminal or the system.
constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSlots = 8;

// Read by the handler: set and cleared with the signals blocked.
struct Slot {
  char path[PATH_MAX];
  SignalRemoval::Kind kind;
  // Set last when a slot is filled and cleared first when it is freed, so a handler that finds it
  // nonzero can rely on the path and kind beside it.
  volatile std::sig_atomic_t used;
};
Slot slots[kSlots];
// Slots in use: the handlers go in when this leaves 0 and the earlier actions come back when it
// returns to 0.
std::size_t holders = 0;
std::array<struct sigaction, kEndingSignals.size()> previous{};

// Runs inside signal handlers, so it keeps to unlink and rmdir on paths stored beforehand and
// allocates nothing. The kinds are separate passes because rmdir fails on a directory that still
// holds files: callers remove files first.
void RemoveAll(SignalRemoval::Kind kind) {
  for (const Slot& slot : slots) {
    if (slot.used == 0 || slot.kind != kind) continue;
    if (kind == SignalRemoval::Kind::kFile) {
      ::unlink(slot.path);
    } else {
      ::rmdir(slot.path);
    }
  }
}

// The mappings a fault may end the process for.
struct MappedSlot {
  const char* begin;
  std::size_t size;  // to the end of its last page, which is mapped whole
  // Composed before any fault, as the handler can only write out bytes that are ready.
  char message[PATH_MAX + 128];
  std::size_t length;
  int status;
  volatile std::sig_atomic_t used;
};
constexpr std::size_t kMappedSlots = 4;
MappedSlot mapped[kMappedSlots];
std::size_t mappedHolders = 0;
struct sigaction previousBus {};

extern "C" void RemoveAndEnd(int signal) {
  RemoveAll(SignalRemoval::Kind::kFile);
  RemoveAll(SignalRemoval::Kind::kDirectory);
  // Raised again with its default action, the signal ends the process as it
  // would have, once this returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

extern "C" void EndOnMappedFault(int, siginfo_t* info, void*) {
  const auto* const at = static_cast<const char*>(info->si_addr);
  for (const MappedSlot& slot : mapped) {
    // The range is half-open: an address equal to begin + size belongs to the next page and is not
    // claimed.
    if (slot.used == 0 || at < slot.begin || at >= slot.begin + slot.size) continue;
    RemoveAll(SignalRemoval::Kind::kFile);
    RemoveAll(SignalRemoval::Kind::kDirectory);
    if (::write(STDERR_FILENO, slot.message, slot.length) < 0) {
      // Nothing more can be said; the status still tells.
    }
    ::_exit(slot.status);
  }
  // Not a mapping of ours: once this returns, the fault comes again and
  // takes its default action.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(SIGBUS, &fallback, nullptr);
}

void InstallHandler() {
  struct sigaction action {};
  action.sa_handler = RemoveAndEnd;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &previous[i]);
    // A signal that was already ignored, as under nohup, stays ignored.
    if (previous[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &action, nullptr);
  }
}

void RestoreHandlers() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
    ::sigaction(kEndingSignals[i], &previous[i], nullptr);
}

}  // namespace

// Guards nest: each puts back the mask it found, so the one inside SignalRemoval's constructor
// leaves the signals blocked while ScratchDirectory's constructor still holds its own.
EndingSignalsBlocked::EndingSignalsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kEndingSignals)
    sigaddset(&set, s);
  ::sigprocmask(SIG_BLOCK, &set, &old_);
}

EndingSignalsBlocked::~EndingSignalsBlocked() {
  ::sigprocmask(SIG_SETMASK, &old_, nullptr);
}

SignalRemoval::SignalRemoval(const std::string& path, Kind kind) {
  // The terminating null must fit too. A path this long, or one that finds all slots taken, gets
  // no slot, and a signal then leaves it in place.
  if (path.size() >= PATH_MAX) return;
  const EndingSignalsBlocked blocked;
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (slots[i].used != 0) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].kind = kind;
    slots[i].used = 1;
    slot_ = static_cast<int>(i);
    if (holders++ == 0) InstallHandler();
    return;
  }
}

SignalRemoval::~SignalRemoval() {
  if (slot_ < 0) return;
  // A signal arriving from here on waits until the guard ends, then meets whichever action is
  // installed by that time.
  const EndingSignalsBlocked blocked;
  slots[slot_].used = 0;
  if (--holders == 0) RestoreHandlers();
}

MappedFault::MappedFault(const void* begin, std::size_t size, std::string_view message,
                         int status) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  for (std::size_t i = 0; i < kMappedSlots; ++i) {
    MappedSlot& slot = mapped[i];
    if (slot.used != 0) continue;
    slot.begin = static_cast<const char*>(begin);
    // Rounded up to whole pages: with 4096-byte pages, 5000 bytes give 9095 / 4096 = 2 pages, so
    // 8192.
    slot.size = (size + page - 1) / page * page;
    slot.length = std::min(message.size(), sizeof slot.message);
    std::memcpy(slot.message, message.data(), slot.length);
    slot.status = status;
    slot.used = 1;
    slot_ = static_cast<int>(i);
    if (mappedHolders++ == 0) {
      struct sigaction action {};
      action.sa_sigaction = EndOnMappedFault;
      action.sa_flags = SA_SIGINFO;
      sigemptyset(&action.sa_mask);
      ::sigaction(SIGBUS, &action, &previousBus);
    }
    return;
  }
}

MappedFault::~MappedFault() {
  if (slot_ < 0) return;
  mapped[slot_].used = 0;
  if (--mappedHolders == 0) ::sigaction(SIGBUS, &previousBus, nullptr);
}

ScratchDirectory::ScratchDirectory(std::string_view prefix) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
  const EndingSignalsBlocked blocked;  // made and held at once
  // On failure path_ stays empty, and the destructor then removes nothing.
  if (::mkdtemp(pattern.data()) == nullptr) return;
  path_ = pattern;
  removal_ = std::make_unique<SignalRemoval>(path_, SignalRemoval::Kind::kDirectory);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The members are destroyed after this body, so the slots still cover the files and the
  // directory if a signal interrupts the removal.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::File(std::string_view name) {
  const std::string file = (std::filesystem::path(path_) / name).string();
  // Registered before the caller creates the file; unlinking a name that does not exist yet merely
  // fails. Each call takes one of the kSlots slots until the directory object goes.
  files_.push_back(std::make_unique<SignalRemoval>(file, SignalRemoval::Kind::kFile));
  return file;
}

}  // namespace authoring
