// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/term_probe.h"

#include <algorithm>
#include <array>

namespace platform::term {
namespace {

// A 24-bit colour set and asked back (DECRQSS), put back to normal; the
// terminal's name (XTVERSION); whether Alt keys now send Esc, whether it
// has side margins and what Backspace sends (DECRQM); where the cursor is;
// the device attributes last.
constexpr std::string_view kQueries =
    "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m"
    "\x1b[>0q"
    "\x1b[?1036$p"
    "\x1b[?69$p"
    "\x1b[?67$p"
    "\x1b[6n"
    "\x1b[c";
// The cursor's position, then the device attributes: a terminal that answers
// those alone has no answer for the first.
constexpr std::string_view kCursorQuery = "\x1b[6n\x1b[c";

// How terminals give back that background: xterm with the colour space's
// empty field, libvterm without it, others in the old form.
constexpr std::array<std::string_view, 3> kColourKept = {"48:2::1:2:3", "48:2:1:2:3", "48;2;1;2;3"};
// Terminals that name themselves so take 24-bit colour (tmux passes it on,
// or brings it to the closest colour its own terminal has).
constexpr std::array<std::string_view, 6> kDirectColourNames = {"tmux ", "XTerm(",   "kitty(",
                                                                "foot(", "WezTerm ", "iTerm2 "};

constexpr int kAltSendsEscMode = 1036;
constexpr int kSideMarginsMode = 69;
constexpr int kBackarrowMode = 67;
constexpr int kModeSet = 1, kModeReset = 2, kModePermanentlySet = 3;
// Terminals that erase in the current background though their entries do
// not say bce.
constexpr std::string_view kErasesInColourName = "tmux ";
constexpr std::string_view kLinuxConsole = "linux";

void Note(const TerminalReply& reply, TerminalAnswers& answers) {
  using Kind = TerminalReply::Kind;
  switch (reply.kind) {
    case Kind::kDeviceAttributes:
      answers.answered = true;
      break;
    case Kind::kStatusString:
      answers.directColour =
          reply.valid && std::any_of(kColourKept.begin(), kColourKept.end(), [&](auto kept) {
            return reply.text.find(kept) != std::string::npos;
          });
      break;
    case Kind::kVersion:
      answers.version = reply.text;
      break;
    case Kind::kModeReport:
      if (reply.first == kAltSendsEscMode)
        answers.altSendsEsc = reply.second == kModeSet || reply.second == kModePermanentlySet;
      // Only a mode now off is used: the presenter turns it on, the host off.
      if (reply.first == kSideMarginsMode) answers.sideMargins = reply.second == kModeReset;
      // Only a mode that may change is put back.
      if (reply.first == kBackarrowMode && (reply.second == kModeSet || reply.second == kModeReset))
        answers.backspaceSendsBs = reply.second == kModeSet;
      break;
    case Kind::kCursorPosition:
      answers.cursor = CellPosition{reply.first - 1, reply.second - 1};
      break;
  }
}

// Reads until done says so or the timeout passes, noting each reply.
template <typename Done, typename OnReply>
void ReadAnswers(TerminalLine& line, InputDecoder& decoder, std::vector<InputEvent>& typed,
                 Done done, OnReply onReply, std::uint64_t timeoutNs = kAnswerTimeoutNs) {
  const std::uint64_t deadline = line.NowNs() + timeoutNs;
  while (!done()) {
    const std::string bytes = line.ReadUntil(deadline);
    const std::uint64_t now = line.NowNs();
    if (bytes.empty()) {
      if (now >= deadline) return;
      continue;
    }
    const std::vector<InputEvent> keys = decoder.Feed(bytes, now);
    typed.insert(typed.end(), keys.begin(), keys.end());
    for (const TerminalReply& reply : decoder.TakeReplies())
      onReply(reply);
  }
}

}  // namespace

TerminalAnswers AskTerminal(TerminalLine& line, InputDecoder& decoder,
                            std::vector<InputEvent>& typed) {
  TerminalAnswers answers;
  const std::uint32_t query = decoder.ExpectAnswers(true, line.NowNs());
  line.Write(kQueries);
  ReadAnswers(
      line, decoder, typed, [&] { return answers.answered; },
      [&](const TerminalReply& reply) {
        const bool answersQuery = reply.kind != TerminalReply::Kind::kDeviceAttributes &&
                                  reply.kind != TerminalReply::Kind::kCursorPosition;
        if (answersQuery || reply.query == query) Note(reply, answers);
      });
  return answers;
}

std::optional<CellPosition> AskCursor(TerminalLine& line, InputDecoder& decoder,
                                      std::vector<InputEvent>& typed) {
  std::optional<CellPosition> position;
  bool attributes = false;
  const std::uint32_t query = decoder.ExpectAnswers(true, line.NowNs());
  line.Write(kCursorQuery);
  // An earlier query's answers that come late are swallowed, not taken.
  ReadAnswers(
      line, decoder, typed, [&] { return position || attributes; },
      [&](const TerminalReply& reply) {
        if (reply.query != query) return;
        if (reply.kind == TerminalReply::Kind::kCursorPosition) {
          position = CellPosition{reply.first - 1, reply.second - 1};
        } else if (reply.kind == TerminalReply::Kind::kDeviceAttributes) {
          attributes = true;
        }
      });
  return position;
}

void SettleAnswers(TerminalLine& line, InputDecoder& decoder, std::vector<InputEvent>& typed) {
  if (!decoder.HasAnswered()) return;  // a silent terminal owes nothing that will come
  ReadAnswers(
      line, decoder, typed, [&] { return !decoder.Owes(); }, [](const TerminalReply&) {},
      kLateAnswerTimeoutNs);
}

bool TakesQueries(std::string_view term) {
  return !term.starts_with(kLinuxConsole);
}

Palette ChoosePalette(const ColourSigns& signs, const TerminalAnswers& answers) {
  if (signs.forced == "16") return Palette::kSixteen;
  if (signs.forced == "vga") return Palette::kVga;
  if (signs.term.starts_with(kLinuxConsole)) return Palette::kSixteen;
  const bool namedDirect =
      std::any_of(kDirectColourNames.begin(), kDirectColourNames.end(),
                  [&](std::string_view name) { return answers.version.starts_with(name); });
  const bool direct = answers.directColour || signs.colourTerm == "truecolor" ||
                      signs.colourTerm == "24bit" || signs.terminfoDirect || namedDirect;
  return direct ? Palette::kVga : Palette::kSixteen;
}

TerminalFeatures ChooseFeatures(const TerminfoCapabilities& terminfo,
                                const TerminalAnswers& answers) {
  TerminalFeatures features;
  features.repeat = terminfo.repeat;
  features.backgroundErase =
      terminfo.backgroundErase || answers.version.starts_with(kErasesInColourName);
  features.sideMargins = answers.sideMargins;
  features.savedCursor = answers.cursor.has_value();
  return features;
}

bool EightBitAltKeys(std::string_view term, const TerminalAnswers& answers) {
  return !answers.altSendsEsc && !term.starts_with(kLinuxConsole);
}

}  // namespace platform::term
