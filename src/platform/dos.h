// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Interrupt 21h services the system uses, over the host's files and programs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/write_target.h"

namespace platform::dos {

// DOS error codes.
enum class [[nodiscard]] Error : std::uint16_t{
    kNone = 0,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidHandle = 6,
    kNotEnoughMemory = 8,
    kBadFormat = 11,
    kInvalidData = 13,
    kWriteFault = 29,
    kReadFault = 30,
    // The host's own: a write to a device that stopped taking bytes was given
    // up because a key was pressed meanwhile.
    kStoppedByKey = 0x100,
};

template <typename T>
struct [[nodiscard]] Result {
  T value{};
  Error error = Error::kNone;
  bool ok() const { return error == Error::kNone; }
};

using Handle = std::uint16_t;

enum class OpenMode : std::uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };
enum class SeekFrom : std::uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

// 30h: major and minor version.
std::pair<std::uint8_t, std::uint8_t> Version();
// 33h/01h.
void SetBreakChecking(bool on);
// 0Ch with AL = 0Bh: empties the type-ahead buffer.
void FlushKeyboard();
// The environment block of the running program (PSP:2Ch).
std::span<const std::uint8_t> EnvironmentBlock();
// Builds a block as DOS 3+ lays it out: each NAME=value with a NUL, a second
// NUL, the word 1 and the program's full path with its NUL.
std::vector<std::uint8_t> BuildEnvironmentBlock(const std::vector<std::string>& variables,
                                                std::string_view programPath);
// The command tail's arguments, as the host split them.
const std::vector<std::string>& Arguments();

// 3Dh, 3Ch, 3Fh, 40h, 42h, 3Eh, 41h over the host's files; names are host paths,
// matched to existing files and directories without regard to case, as on DOS.
// Opening never waits: a FIFO that nobody reads cannot be opened for writing.
Result<Handle> Open(std::string_view path, OpenMode mode);
Result<Handle> Create(std::string_view path);
// Opens a file for reading by its host path alone, as the host names it:
// no DOS device name, no matching of case, and only a regular file (a FIFO
// or a device node is refused, never waited on nor read).
Result<Handle> OpenRegularFile(std::string_view path);
// Whether only root can have put the file open on handle under this name,
// or changed it: the name, walked one component at a time from the root
// (every directory, every symbolic link and the place it leads to), is
// owned by root and writable by no one else, and leads to the very file
// open (the same device and inode), itself root's and writable by no one
// else.
bool OnlyRootWrites(std::string_view path, Handle handle);
Result<std::uint16_t> Read(Handle handle, std::span<std::uint8_t> buffer);
// A short count without an error is a full disk. Writing no bytes cuts a file
// at its position, as on DOS. A pipe or device that stops taking bytes is
// waited for until a key is pressed (kStoppedByKey, the key left in the
// buffer); after that, writes to the handle no longer wait.
Result<std::uint16_t> Write(Handle handle, std::span<const std::uint8_t> bytes);
Result<std::uint32_t> Seek(Handle handle, std::int32_t offset, SeekFrom from);
Error Close(Handle handle);
Error Delete(std::string_view path);

// Opens what FindWriteTarget found for writing, as it was found: the
// spooler found is started; the directory must be the one found (the same
// directory, not another reached by a link put in meanwhile), the file's own
// name no symbolic link, an existing file the same file and a missing one
// new (it is made then, and created says so). Anything else fails.
Result<Handle> OpenWriteTarget(const WriteTarget& target, bool& created);
// What opens a print's target: the opening above, unless a test puts a
// recorder in (nullptr puts the opening back).
using TargetOpener = Result<Handle> (*)(const WriteTarget& target, bool& created);
void SetTargetOpener(TargetOpener opener);
// Removes the file at path when it is still the file the handle has open
// (one a print made), then closes the handle.
Error CloseAndDelete(Handle handle, const std::string& path);
// Closes every file still open (the run time's exit procedure).
void CloseAll();

// 4Bh/00h: runs a program (a DOS name, matched to the host's files as Open
// does) with these arguments and waits for it; name is its argument 0 (the
// program's own path when empty). The error says why it could not
// be loaded; else the value is its termination word (4Dh): the termination
// type in the high byte (1 for a child a signal ended, with the signal for
// its code), the exit code in the low one. The child has the terminal in its
// normal mode meanwhile, every signal at its default, and the variables of
// the environment block for its environment; the wait is child_watch.h's
// (stops continued, three Ctrl-C end it).
Result<std::uint16_t> Execute(std::string_view program, const std::vector<std::string>& arguments,
                              std::string_view name = {});

// 48h and 49h: a block of memory, its pages made resident at once (one call
// instead of a fault per page when it is first written); null when refused.
void* AllocateMemory(std::size_t bytes);
void FreeMemory(void* block, std::size_t bytes);

// 2Fh/1680h: gives the processor back until something happens (input).
void ReleaseTimeSlice();

// 4Ch.
[[noreturn]] void Terminate(std::uint8_t code);

// Once per process, before any write: a write to a pipe whose reader has
// gone, or past the file size limit, fails instead of ending the process.
void CatchWriteSignals();

}  // namespace platform::dos
