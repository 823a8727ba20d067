// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Trust: whether the document on view may run programs and write files on its
// own, and the one question the reader asks the user before it lets a
// document that is not trusted start a program or write into a file or a
// device: the box shows exactly what would happen.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/loader.h"
#include "platform/write_target.h"

namespace Trust {

// Who vouches for the document on view: the user (the reader's own
// document, or a file he said to trust), root (a book of the catalogue,
// trusted while the file open and the name it was opened by are root's
// alone: checked on the open file whenever the book wants something), or
// no one. Only the user's own finds programs in PATH's relative
// directories; a root book, whose programs run unasked, not in the current
// directory either (one no one vouches for is asked about what it finds
// there, the box showing the file).
enum class Source : std::uint8_t { kNoOne, kRoot, kUser };
void SetSource(Source source);
// The user's own, or no one's.
void SetTrusted(bool trusted);
// Whether a program named so is looked for in the current directory first.
bool SearchesCurrentDirectory();

// What a script line starts: a program with its arguments, the command
// interpreter with a command's text (its arguments -c and the text), or
// the command interpreter alone, which waits for the user's commands.
enum class LaunchForm : std::uint8_t { kProgram, kCommandText, kInteractive };

// What the user said: yes, no, or no and that he wants to quit (Alt-X).
enum class Answer : std::uint8_t { kYes, kNo, kQuit };

// kYes when the document is trusted or the user answers O to "Ce document
// veut lancer :" over the program's absolute path and the arguments it gets.
// The question is drawn over the whole screen drawn again (nothing a program
// left shows around it), and takes only an answer the user gave once he had
// seen it (Fonction::AskChoiceOnceSeen). What does not fit the box whole is
// not asked about: the box says so, and it is a refusal. The screen is
// given back as it was.
[[nodiscard]] Answer MayRun(const Loader::Launch& launch, LaunchForm form);
// The same for a print's target: "Ce document veut écrire dans :" over the
// file or device written, "Ce document veut lancer :" over the spooler. A
// target that cannot be written is not asked about (nothing would be).
[[nodiscard]] Answer MayWrite(const platform::dos::WriteTarget& target);
// A print the user started, to the target found for the name he gave (or
// the document left): unasked when the document is trusted or the name
// leads where it says (the file of that name from the current directory,
// with no link, "..", other names nor a mount on the way); else the box
// "L'impression \x82crira dans :" over the file written, and only O lets
// it. For MEMV::SetPrintCheck.
bool MayPrintTo(const platform::dos::WriteTarget& target, std::string_view named);

}  // namespace Trust
