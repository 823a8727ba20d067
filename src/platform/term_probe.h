// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// What the terminal is, asked rather than guessed: a few queries sent at once
// and their answers read within a short time (the device attributes, which
// every terminal answers, are asked last, so their answer ends the wait), the
// cursor's place read back, and the choices made from the answers and the
// environment (the palette, the form of Alt keys).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/term_event.h"
#include "platform/term_keys.h"
#include "platform/term_present.h"
#include "platform/terminfo.h"

namespace platform::term {

// The terminal as the host writes to it and reads from it; tests script one.
class TerminalLine {
 public:
  virtual ~TerminalLine() = default;
  virtual void Write(std::string_view bytes) = 0;
  // What arrives before deadlineNs (on NowNs's clock); empty when nothing did.
  virtual std::string ReadUntil(std::uint64_t deadlineNs) = 0;
  virtual std::uint64_t NowNs() = 0;
};

// A terminal that answers nothing is waited for this long.
inline constexpr std::uint64_t kAnswerTimeoutNs = 100'000'000;

struct CellPosition {
  int row = 0;  // 0-based
  int column = 0;
  bool operator==(const CellPosition&) const = default;
};

// What the terminal said of itself.
struct TerminalAnswers {
  bool answered = false;      // its device attributes came, so every other answer did
  bool directColour = false;  // a 24-bit colour set came back as it was set
  std::string version;        // its name and version: "XTerm(379)", "tmux 3.3a"
  bool altSendsEsc = false;   // Alt with a key comes as Esc and the key (mode 1036 is on)
  bool sideMargins = false;   // it has side margins' mode (DECLRMM, 69), and it is off
  std::optional<bool> backspaceSendsBs;  // Backspace sends BS, not DEL (DECBKM, 67), changeably
  std::optional<CellPosition> cursor;    // where its cursor was as the screen was taken
};

// Sends the queries (after the reader asked for Alt keys as an Esc prefix)
// and reads their answers; keys typed meanwhile are added to typed.
TerminalAnswers AskTerminal(TerminalLine& line, InputDecoder& decoder,
                            std::vector<InputEvent>& typed);

// Where the terminal's cursor is; nothing when the terminal does not say in
// time. Keys typed meanwhile are added to typed; an answer that comes later
// is still taken as one, never as a key.
std::optional<CellPosition> AskCursor(TerminalLine& line, InputDecoder& decoder,
                                      std::vector<InputEvent>& typed);

// A terminal that answers, slowed down, may answer after the wait is over:
// before the terminal goes to a program (which would see the answers, and
// whose terminal would echo them), they are waited for this long at most.
inline constexpr std::uint64_t kLateAnswerTimeoutNs = 1'000'000'000;

// Reads what a terminal known to answer still owes the decoder, up to
// kLateAnswerTimeoutNs; keys typed meanwhile are added to typed.
void SettleAnswers(TerminalLine& line, InputDecoder& decoder, std::vector<InputEvent>& typed);

// Whether to ask at all: the Linux console takes Esc P for its palette
// command and would show the rest of a query.
bool TakesQueries(std::string_view term);

// What the environment says of colours.
struct ColourSigns {
  std::string_view forced;      // PAGIRANT_COLOURS: "16" or "vga"
  std::string_view colourTerm;  // COLORTERM
  std::string_view term;        // TERM
  bool terminfoDirect = false;  // TERM's terminfo entry has RGB or Tc
};

// PAGIRANT_COLOURS forces either palette; the Linux console, whose own
// palette is the VGA's, keeps its 16 colours; any sign of 24-bit colour
// (the terminal's answers, COLORTERM, terminfo) gives the VGA's values;
// without a sign, the terminal's 16 colours.
Palette ChoosePalette(const ColourSigns& signs, const TerminalAnswers& answers);

// What the presenter may use: the repeat sequence where terminfo says so;
// erasing in colour where terminfo says so or the terminal names itself as
// one that does (tmux, whose entries leave bce out); side margins where the
// terminal said it has them; the saved cursor where it said where its
// cursor was (so that what its alternate screen's end restores is put back).
TerminalFeatures ChooseFeatures(const TerminfoCapabilities& terminfo,
                                const TerminalAnswers& answers);

// Whether a letter + 80h is taken as Alt with the letter: unless the
// terminal said its Alt keys send Esc (or is the Linux console, whose do).
bool EightBitAltKeys(std::string_view term, const TerminalAnswers& answers);

}  // namespace platform::term
