// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Where a print to a DOS destination writes, found before anything is opened
// or started: the file after every symbolic link and ".." (the file a write
// reaches), the serial line's file, or the spooler's program. What was found
// is what is opened: the file's directory and the file are checked again as
// they are opened (the same file, no more names nor a mount that were not
// found), and no symbolic link is followed then.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::dos {

struct WriteTarget {
  enum class Kind : std::uint8_t {
    kNone,     // nothing can be written under that name (no such directory, a directory)
    kFile,     // a file, appended to (created when missing)
    kDevice,   // a serial line, a FIFO or a device node: written from its start
    kSpooler,  // the printer: this program started, the printout on its input
  };
  Kind kind = Kind::kNone;
  // kFile, kDevice: the absolute path written; kSpooler: the program's file
  // (every link followed), and the name it is found and started by (its
  // argument 0).
  std::string path;
  std::string startedAs;
  // The directory the file is in, its name there, and what both were when
  // found (a file that did not exist yet has no identity).
  std::string directory, name;
  dev_t directoryDevice = 0;
  ino_t directoryInode = 0;
  bool existed = false;
  dev_t fileDevice = 0;
  ino_t fileInode = 0;
  // The file has other names too (hard links): writing it changes them.
  bool moreNames = false;
  // The file is mounted there from elsewhere (a bind mount): the file
  // written is another place's.
  bool mountedHere = false;

  bool operator==(const WriteTarget&) const = default;
};

// The target of a print to destination: PRN and LPT..LPT2 the spooler (on
// PATH, as the path rule tries it), COM1..COM4 the serial lines' files, any
// other name a file (letters matched without regard to case, as on DOS).
// Only looked at: nothing is opened, created or started.
WriteTarget FindWriteTarget(std::string_view destination);

// Whether what path names (from the directory open, as fstatat's flags say)
// is the root of a mount: a file bind-mounted there is one.
bool IsMountRoot(int directory, const char* path, int flags);

}  // namespace platform::dos
