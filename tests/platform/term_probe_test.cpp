// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Asking the terminal what it is, against scripted terminals that answer as
// xterm 379 and tmux 3.3a do (their replies byte for byte) or stay silent,
// on a virtual clock; and the choices made from the answers.
#include "platform/term_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace platform::term {
namespace {

enum class Kind { kXterm, kTmux, kSilent, kAttributesOnly };

// A terminal at the other end of the line: what it sends back for what it
// is sent, a little later, in pieces of a few bytes.
class ScriptedTerminal final : public TerminalLine {
 public:
  static constexpr std::uint64_t kLatencyNs = 2'000'000;
  static constexpr std::size_t kPiece = 7;

  explicit ScriptedTerminal(Kind kind) : kind_(kind) {}

  void Write(std::string_view bytes) override {
    written_ += bytes;
    std::string answer;
    for (const auto& [query, reply] : Replies()) {
      if (bytes.find(query) != std::string_view::npos) answer += reply;
    }
    if (!answer.empty()) Arrive(answer, latencyNs_);
  }

  std::string ReadUntil(std::uint64_t deadlineNs) override {
    if (incoming_.empty() || arrivesNs_ >= deadlineNs) {
      nowNs_ = std::max(nowNs_, deadlineNs);
      return {};
    }
    nowNs_ = std::max(nowNs_, arrivesNs_);
    const std::string piece = incoming_.substr(0, kPiece);
    incoming_.erase(0, piece.size());
    return piece;
  }

  std::uint64_t NowNs() override { return nowNs_; }

  // Bytes the user types, arriving after delayNs.
  void Arrive(std::string_view bytes, std::uint64_t delayNs) {
    incoming_ += bytes;
    arrivesNs_ = nowNs_ + delayNs;
  }
  void SetCursor(int row, int column) {
    cursor_ = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
  }
  void SetLatency(std::uint64_t ns) { latencyNs_ = ns; }
  const std::string& Written() const { return written_; }

 private:
  std::vector<std::pair<std::string, std::string>> Replies() const {
    const std::string attributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
    switch (kind_) {
      case Kind::kXterm:
        return {{"\x1bP$qm\x1b\\", "\x1bP1$r0;48:2::1:2:3m\x1b\\"},
                {"\x1b[>0q", "\x1bP>|XTerm(379)\x1b\\"},
                {"\x1b[?1036$p", "\x1b[?1036;1$y"},
                {"\x1b[?69$p", "\x1b[?69;2$y"},
                {"\x1b[?67$p", "\x1b[?67;2$y"},
                {"\x1b[6n", cursor_},
                {"\x1b[c", attributes}};
      case Kind::kTmux:
        return {
            {"\x1b[>0q", "\x1bP>|tmux 3.3a\x1b\\"}, {"\x1b[6n", cursor_}, {"\x1b[c", "\x1b[?1;2c"}};
      case Kind::kAttributesOnly:
        return {{"\x1b[c", "\x1b[?6c"}};
      case Kind::kSilent:
        break;
    }
    return {};
  }

  Kind kind_;
  std::string written_;
  std::string incoming_;
  std::uint64_t arrivesNs_ = 0;
  std::uint64_t nowNs_ = 1'000'000'000;
  std::string cursor_ = "\x1b[1;1R";
  std::uint64_t latencyNs_ = kLatencyNs;
};

struct Asked {
  TerminalAnswers answers;
  std::vector<InputEvent> typed;
  std::uint64_t tookNs = 0;
};

Asked Ask(ScriptedTerminal& terminal, InputDecoder& decoder) {
  Asked asked;
  const std::uint64_t start = terminal.NowNs();
  asked.answers = AskTerminal(terminal, decoder, asked.typed);
  asked.tookNs = terminal.NowNs() - start;
  return asked;
}

// What each terminal says, and what the reader makes of it. xterm 379 puts
// TERM=xterm and no COLORTERM in its child's environment; tmux answers the
// version alone, and passes the eighth bit of xterm's Alt keys on; a silent
// terminal is waited for a short time only.
TEST(AskTerminal, EachTerminalAnswersAsItDoes) {
  struct Case {
    Kind kind;
    std::string_view term;
    bool answered, directColour;
    std::string version;
    bool altSendsEsc;
    std::uint64_t tookNs;
    Palette palette;
    bool sideMargins;
    std::optional<CellPosition> cursor;
    std::optional<bool> backspaceSendsBs;
  };
  const Case cases[] = {
      {Kind::kXterm, "xterm", true, true, "XTerm(379)", true, ScriptedTerminal::kLatencyNs,
       Palette::kVga, true, CellPosition{4, 6}, false},
      {Kind::kTmux, "tmux-256color", true, false, "tmux 3.3a", false, ScriptedTerminal::kLatencyNs,
       Palette::kVga, false, CellPosition{4, 6}, std::nullopt},
      {Kind::kSilent, "xterm", false, false, "", false, kAnswerTimeoutNs, Palette::kSixteen, false,
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    ScriptedTerminal terminal(c.kind);
    terminal.SetCursor(5, 7);
    InputDecoder decoder;
    const Asked asked = Ask(terminal, decoder);
    EXPECT_EQ(asked.answers.sideMargins, c.sideMargins);
    EXPECT_EQ(asked.answers.backspaceSendsBs, c.backspaceSendsBs);
    EXPECT_EQ(asked.answers.cursor, c.cursor);
    EXPECT_EQ(asked.answers.answered, c.answered);
    EXPECT_EQ(asked.answers.directColour, c.directColour);
    EXPECT_EQ(asked.answers.version, c.version);
    EXPECT_EQ(asked.answers.altSendsEsc, c.altSendsEsc);
    EXPECT_TRUE(asked.typed.empty());
    EXPECT_EQ(asked.tookNs, c.tookNs);  // the answers end the wait
    EXPECT_EQ(ChoosePalette({"", "", c.term, false}, asked.answers), c.palette);
    EXPECT_EQ(EightBitAltKeys(c.term, asked.answers), !c.altSendsEsc);
    // The colour asked back is put back to normal at once.
    EXPECT_NE(terminal.Written().find("\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m"), std::string::npos);
  }
}

TEST(AskTerminal, KeysTypedMeanwhileAreKeptAndAnswersNeverBecomeKeys) {
  ScriptedTerminal xterm(Kind::kXterm);
  xterm.Arrive("a", 1);
  InputDecoder decoder;
  const Asked asked = Ask(xterm, decoder);
  ASSERT_EQ(asked.typed.size(), 1u);
  EXPECT_EQ(asked.typed[0].word, 0x1E61);
  EXPECT_TRUE(asked.answers.directColour);
}

TEST(AskCursor, WhereTheTerminalSaysItsCursorIs) {
  for (const Kind kind : {Kind::kXterm, Kind::kTmux}) {
    ScriptedTerminal terminal(kind);
    terminal.SetCursor(12, 7);
    InputDecoder decoder;
    std::vector<InputEvent> typed;
    EXPECT_EQ(AskCursor(terminal, decoder, typed), (CellPosition{11, 6}));
    EXPECT_TRUE(typed.empty());
    // Once it has come, a Ctrl-F3 is a key again.
    EXPECT_EQ(decoder.Feed("\x1b[1;5R", terminal.NowNs()).size(), 1u);
  }
}

// Without the position: a silent terminal is waited for, and a position that
// comes later is still no key; one that answers the device attributes alone
// has none to come, and a Ctrl-F3 after it is a key.
TEST(AskCursor, NoPositionInTime) {
  struct Case {
    Kind kind;
    std::uint64_t tookNs;
    std::size_t keysAfter;
  };
  for (const Case& c : {Case{Kind::kSilent, kAnswerTimeoutNs, 0},
                        Case{Kind::kAttributesOnly, ScriptedTerminal::kLatencyNs, 1}}) {
    ScriptedTerminal terminal(c.kind);
    InputDecoder decoder;
    std::vector<InputEvent> typed;
    const std::uint64_t start = terminal.NowNs();
    EXPECT_EQ(AskCursor(terminal, decoder, typed), std::nullopt);
    EXPECT_EQ(terminal.NowNs() - start, c.tookNs);
    EXPECT_EQ(decoder.Feed("\x1b[1;5R", terminal.NowNs()).size(), c.keysAfter);
  }
}

// A terminal slowed down answers after the wait is over: those answers are
// the first query's, so the next query still gets its own position, and
// none becomes a key (a position taken for a key is F3, ending a PAUSE).
TEST(AskCursor, ALateAnswerBelongsToItsOwnQuery) {
  ScriptedTerminal terminal(Kind::kXterm);
  InputDecoder decoder;
  std::vector<InputEvent> typed;
  terminal.SetCursor(3, 18);
  terminal.SetLatency(2 * kAnswerTimeoutNs);
  EXPECT_EQ(AskCursor(terminal, decoder, typed), std::nullopt);
  terminal.SetCursor(4, 1);
  terminal.SetLatency(ScriptedTerminal::kLatencyNs);
  EXPECT_EQ(AskCursor(terminal, decoder, typed), (CellPosition{3, 0}));
  EXPECT_TRUE(typed.empty());
  // The rest of the answer (its device attributes) is no key either; after
  // it, a Ctrl-F3 is.
  for (std::string rest; !(rest = terminal.ReadUntil(terminal.NowNs() + kAnswerTimeoutNs)).empty();)
    EXPECT_TRUE(decoder.Feed(rest, terminal.NowNs()).empty());
  EXPECT_EQ(decoder.Feed("\x1b[1;5R", terminal.NowNs()).size(), 1u);
}

// Before a program takes the terminal, what a terminal that answers still
// owes is read (else the program would get it, and the terminal echo it);
// a terminal that never answered is not waited for.
TEST(SettleAnswers, ReadsWhatIsOwedBeforeAProgramRuns) {
  struct Case {
    Kind kind;
    std::uint64_t tookNs;
  };
  // The answers come twice the cursor's wait after the query: the settling
  // waits the rest of the way.
  for (const Case& c : {Case{Kind::kXterm, kAnswerTimeoutNs}, Case{Kind::kSilent, 0}}) {
    ScriptedTerminal terminal(c.kind);
    InputDecoder decoder;
    std::vector<InputEvent> typed;
    if (c.kind != Kind::kSilent) Ask(terminal, decoder);  // it has answered before
    terminal.SetLatency(2 * kAnswerTimeoutNs);
    EXPECT_EQ(AskCursor(terminal, decoder, typed), std::nullopt);
    const std::uint64_t start = terminal.NowNs();
    SettleAnswers(terminal, decoder, typed);
    EXPECT_EQ(terminal.NowNs() - start, c.tookNs);
    EXPECT_EQ(decoder.Owes(), c.kind == Kind::kSilent);
    EXPECT_TRUE(typed.empty());
  }
}

TEST(ChoosePalette, FromTheEnvironmentAndTheAnswers) {
  TerminalAnswers none;
  TerminalAnswers kept;
  kept.directColour = true;
  TerminalAnswers named;
  named.version = "kitty(0.26.5)";
  TerminalAnswers unknown;
  unknown.version = "mlterm(3.9.3)";
  struct Case {
    ColourSigns signs;
    const TerminalAnswers& answers;
    Palette palette;
  };
  const Case cases[] = {
      {{"", "", "xterm-256color", false}, none, Palette::kSixteen},
      {{"", "truecolor", "xterm-256color", false}, none, Palette::kVga},
      {{"", "24bit", "xterm-256color", false}, none, Palette::kVga},
      {{"", "yes", "xterm-256color", false}, none, Palette::kSixteen},
      {{"", "TRUECOLOR", "xterm-256color", false}, none, Palette::kSixteen},
      {{"16", "truecolor", "xterm-256color", false}, kept, Palette::kSixteen},
      {{"vga", "", "xterm", false}, none, Palette::kVga},
      {{"vga", "", "linux", false}, none, Palette::kVga},
      {{"256", "truecolor", "xterm", false}, none, Palette::kVga},
      {{"true", "", "xterm", false}, none, Palette::kSixteen},
      {{"", "", "xterm", false}, kept, Palette::kVga},
      {{"", "", "xterm-direct", true}, none, Palette::kVga},
      {{"", "", "xterm", false}, named, Palette::kVga},
      {{"", "", "xterm", false}, unknown, Palette::kSixteen},
      // The Linux console's own palette is the VGA's.
      {{"", "truecolor", "linux", true}, kept, Palette::kSixteen},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChoosePalette(c.signs, c.answers), c.palette)
        << "PAGIRANT_COLOURS=" << c.signs.forced << " COLORTERM=" << c.signs.colourTerm
        << " TERM=" << c.signs.term << " terminfo " << c.signs.terminfoDirect << " kept "
        << c.answers.directColour << " " << c.answers.version;
  }
}

// What the presenter is let use: terminfo's rep and bce (and bce where the
// terminal names itself tmux, whose entries leave it out), side margins
// where the terminal said it has their mode and it is off, the saved cursor
// where it said where its cursor was.
TEST(ChooseFeatures, FromTerminfoAndTheAnswers) {
  TerminalAnswers xterm;
  xterm.version = "XTerm(379)";
  xterm.sideMargins = true;
  xterm.cursor = CellPosition{3, 0};
  TerminalAnswers tmux;
  tmux.version = "tmux 3.3a";
  tmux.cursor = CellPosition{0, 0};
  const TerminalAnswers silent;
  struct Case {
    TerminfoCapabilities terminfo;
    const TerminalAnswers& answers;
    TerminalFeatures features;
  };
  const Case cases[] = {
      {{false, true, true}, xterm, {true, true, true, true}},
      {{false, false, false}, tmux, {false, true, false, true}},
      {{false, false, true}, silent, {false, true, false, false}},  // the Linux console
      {{false, false, false}, silent, {}},                          // GNU screen
      {{true, true, false}, silent, {true, false, false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseFeatures(c.terminfo, c.answers), c.features)
        << c.answers.version << " rep " << c.terminfo.repeat << " bce "
        << c.terminfo.backgroundErase;
  }
}

// Side margins' mode is used only where the terminal has it and it is off:
// the host turns it off on the way out.
TEST(AskTerminal, SideMarginsOnlyWhenTheirModeIsOff) {
  for (const auto& [reply, margins] :
       std::vector<std::pair<std::string, bool>>{{"\x1b[?69;2$y", true},
                                                 {"\x1b[?69;1$y", false},
                                                 {"\x1b[?69;0$y", false},
                                                 {"\x1b[?69;4$y", false}}) {
    ScriptedTerminal terminal(Kind::kAttributesOnly);
    terminal.Arrive(reply, 1);
    InputDecoder decoder;
    EXPECT_EQ(Ask(terminal, decoder).answers.sideMargins, margins) << reply.substr(1);
  }
}

TEST(TerminalQueries, NotOnTheLinuxConsole) {
  EXPECT_FALSE(TakesQueries("linux"));
  EXPECT_FALSE(EightBitAltKeys("linux", TerminalAnswers{}));
  EXPECT_TRUE(TakesQueries("xterm-256color"));
  EXPECT_TRUE(TakesQueries("screen"));
}

}  // namespace
}  // namespace platform::term
