// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The document appended to the reader's executable: finding the program
// file, the image length, the identification check and the directory bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "document/memv_vars.h"

namespace Document {

// Exit codes of the start-up failures.
enum FatalCode : std::uint16_t {
  kOldDos = 100,           // DOS before 3.00 and no PAGIRANT.EXE here
  kProgramNotFound = 101,  // the program file cannot be opened
  kDamaged = 102,          // the identification text does not match
};

// The main module's report of a start-up failure; it ends the process.
using FatalErrorRoutine = void (*)(std::uint16_t code);
void SetFatalErrorRoutine(FatalErrorRoutine routine);
// Ends the process through the installed report (or directly with code).
[[noreturn]] void FatalError(std::uint16_t code);

// The name the program must have under DOS 2, in the current directory.
inline constexpr std::string_view kDos2ProgramName = "PAGIRANT.EXE";
inline constexpr unsigned kFirstDosWithPath = 300;

// Fills programPath, or ends with 100 or 101.
void LocateProgramFile();
// The running program's full name from the environment block; path is left
// alone when the block holds none.
void GetOwnPath(MemvVars::HostPath& path);
// The document to read instead of the program's own: a reader copy or a bare
// document. The program's own path stays in programPath.
void ChooseDocument(std::string_view path);
bool ReadsOwnDocument();
// The chosen file, or programPath when none was chosen.
std::string_view DocumentPath();

// What opening a file as the document found.
enum class Opened : std::uint8_t {
  kDocument,         // documentFile is open on it, the directory bounds set
  kCannotOpen,       // the file cannot be opened for reading
  kDamaged,          // it begins as a document's identification text does, which does not match
  kForeign,          // something else where a document would begin
  kNothingAppended,  // an executable image with nothing behind it
};

// Opens documentFile (a copy of the reader, or a bare document with its
// header at offset 0) by its host path alone (never a device, a FIFO nor a
// DOS device name), checks the identification text, sets directoryStart
// and directoryEnd. Ends nothing: a file that is no document is closed again.
[[nodiscard]] Opened TryOpenDocument(std::string_view path);
// TryOpenDocument that ends with 101 when the file cannot be opened, 102
// when it holds no document or a damaged one.
void OpenDocument(std::string_view path);
// Closes documentFile, when it is open.
void CloseDocument();
// Whether only root can have put the document open under the name it was
// opened by, or changed it (platform::dos::OnlyRootWrites).
bool OnlyRootWrites();

// Reads from documentFile at position; returns the bytes delivered (0 when
// the file is not open or the position cannot be reached).
std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> bytes);

}  // namespace Document
