// Interrupt 21h services the system uses, over the host's files and programs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::dos {

// DOS error codes.
enum class Error : std::uint16_t {
  kNone = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,
  kBadFormat = 11,
  kWriteFault = 29,
  kReadFault = 30,
};

template <typename T>
struct Result {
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

// 3Dh, 3Ch, 3Fh, 40h, 42h, 3Eh over the host's files; names are host paths, matched
// to existing files and directories without regard to case, as on DOS.
Result<Handle> Open(std::string_view path, OpenMode mode);
Result<Handle> Create(std::string_view path);
Result<std::uint16_t> Read(Handle handle, std::span<std::uint8_t> buffer);
Result<std::uint16_t> Write(Handle handle, std::span<const std::uint8_t> bytes);
Result<std::uint32_t> Seek(Handle handle, std::int32_t offset, SeekFrom from);
Error Close(Handle handle);
// Closes every file still open (the run time's exit procedure).
void CloseAll();

// 4Bh/00h: runs a program with a command tail and waits for it; the value is
// its return code (4Dh). The terminal is handed to the child meanwhile.
Result<std::uint16_t> Execute(std::string_view program, const std::vector<std::string>& arguments);

// 48h and 49h: a block of memory, its pages made resident at once (one call
// instead of a fault per page when it is first written); null when refused.
void* AllocateMemory(std::size_t bytes);
void FreeMemory(void* block, std::size_t bytes);

// 2Fh/1680h: gives the processor back until something happens (input).
void ReleaseTimeSlice();

// 4Ch.
[[noreturn]] void Terminate(std::uint8_t code);

}  // namespace platform::dos
