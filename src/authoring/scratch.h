// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Nothing of a run of texopal left behind: paths removed if SIGINT, SIGTERM
// or SIGHUP ends the process while they are held (files first, then
// directories), or if a mapped file is cut short under it, and scratch
// directories of this user's alone in the temporary directory, removed with
// what they hold.
#pragma once

#include <signal.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace authoring {

// SIGINT, SIGTERM and SIGHUP blocked for the life of the object: what is
// made meanwhile is held for removal before a signal can come.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t old_{};
};

// Holds one path for removal by the ending signals; the handler is installed
// while any path is held (and left alone for a signal the process ignores,
// as under nohup), then the signal ends the process as it would have.
class SignalRemoval {
 public:
  enum class Kind : unsigned char { kFile, kDirectory };
  SignalRemoval(const std::string& path, Kind kind);
  ~SignalRemoval();
  SignalRemoval(const SignalRemoval&) = delete;
  SignalRemoval& operator=(const SignalRemoval&) = delete;

  // Held in a slot (a few are, and a path must fit PATH_MAX).
  bool held() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
};

// While held, a fault reading the mapped bytes (their file cut short by
// someone else meanwhile, which the system reports as SIGBUS) ends the
// process cleanly instead of killing it: the held paths are removed, message
// is written on standard error and the process exits with status. A fault
// anywhere else keeps its default action.
class MappedFault {
 public:
  MappedFault(const void* begin, std::size_t size, std::string_view message, int status);
  ~MappedFault();
  MappedFault(const MappedFault&) = delete;
  MappedFault& operator=(const MappedFault&) = delete;

  // Held in a slot (a few are; the message is cut to fit one).
  bool held() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
};

// A new directory (mode 0700) in TMPDIR, or /tmp, removed with what it holds
// when the object ends, or by the ending signals.
class ScratchDirectory {
 public:
  // prefix names it: "texopal-read" gives /tmp/texopal-read-XXXXXX.
  explicit ScratchDirectory(std::string_view prefix);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // The path of a file to be made in it, removed with it by the signals too.
  std::string File(std::string_view name);

 private:
  std::string path_;
  std::unique_ptr<SignalRemoval> removal_;
  std::vector<std::unique_ptr<SignalRemoval>> files_;
};

}  // namespace authoring
