// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/term_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string_view>

#include "platform/bios_keyboard.h"
#include "platform/bios_video.h"
#include "platform/dos.h"
#include "platform/mouse_driver.h"
#include "platform/term_probe.h"
#include "platform/term_tty.h"
#include "platform/terminfo.h"

namespace platform::term {
namespace {

// Long work still shows its progress this often.
constexpr std::uint64_t kProgressFrameNs = 20'000'000;
constexpr std::uint64_t kNsPerMs = 1'000'000;
constexpr std::size_t kReadChunk = 4096;
constexpr int kHangupExit = 128 + SIGHUP;
constexpr int kInterruptExit = 128 + SIGINT;  // what a shell reports for Ctrl-C
constexpr std::uint8_t kCtrlC = 0x03;
constexpr char kResizeRequest[] = "\x1b[8;25;80t";

std::uint64_t MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

int PollTimeoutMs(std::optional<std::uint64_t> untilNs, std::uint64_t nowNs) {
  if (!untilNs) return -1;  // input alone ends the wait
  const std::uint64_t ms = (*untilNs - nowNs + kNsPerMs - 1) / kNsPerMs;
  return static_cast<int>(std::min<std::uint64_t>(ms, INT_MAX));
}

std::optional<std::uint64_t> Earliest(std::optional<std::uint64_t> a,
                                      std::optional<std::uint64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

bool IsCtrlC(const InputEvent& event) {
  return event.kind == InputEvent::Kind::kKey && (event.word & 0xFF) == kCtrlC;
}

// Columns a UTF-8 text takes: one a character.
int Width(std::string_view utf8) {
  return static_cast<int>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Short lines, centred, so that even a narrow window shows them whole.
std::string SizeMessage(const tty::Size& size) {
  const std::string lines[] = {
      "Fenêtre trop petite : " + std::to_string(size.columns) + " x " + std::to_string(size.rows),
      "Il faut au moins 80 x 25.",
      "",
      "Agrandissez-la pour lire,",
      "ou tapez Ctrl-C pour quitter.",
  };
  const int count = static_cast<int>(std::size(lines));
  const int top = std::max((size.rows - count) / 2, 0) + 1;
  std::string out = "\x1b[0m\x1b[2J";
  for (int i = 0; i < count; ++i) {
    const int column = std::max((size.columns - Width(lines[i])) / 2, 0) + 1;
    out += "\x1b[" + std::to_string(top + i) + ";" + std::to_string(column) + "H" + lines[i];
  }
  return out;
}

std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The process's terminal, read and written directly while the host waits
// for its answers; times on the host's clock.
class TtyLine final : public TerminalLine {
 public:
  explicit TtyLine(std::uint64_t startNs) : startNs_(startNs) {}
  void Write(std::string_view bytes) override { tty::Write(bytes); }
  std::string ReadUntil(std::uint64_t deadlineNs) override {
    const std::uint64_t now = NowNs();
    if (now >= deadlineNs) return {};
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, PollTimeoutMs(deadlineNs, now)) <= 0) return {};
    std::array<char, kReadChunk> buffer{};
    const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n <= 0) return {};  // a hang-up is noticed once the host reads again
    return std::string(buffer.data(), static_cast<std::size_t>(n));
  }
  std::uint64_t NowNs() override { return MonotonicNs() - startNs_; }

 private:
  std::uint64_t startNs_;
};

}  // namespace

TerminalHost::TerminalHost() : startNs_(MonotonicNs()) {}

void TerminalHost::Start() {
  tty::Install();
  tty::Take();
  LearnTerminal();
  CheckSize();
}

void TerminalHost::LearnTerminal() {
  const std::string_view term = Variable("TERM");
  tty::SetLinuxConsole(term.starts_with("linux"));
  TerminalAnswers answers;
  std::vector<InputEvent> typed;
  if (TakesQueries(term)) {
    TtyLine line(startNs_);
    answers = AskTerminal(line, decoder_, typed);
  }
  const TerminfoCapabilities terminfo = ReadTerminfo(term);
  const ColourSigns signs{Variable("PAGIRANT_COLOURS"), Variable("COLORTERM"), term,
                          terminfo.directColour};
  presenter_ = Presenter(ChoosePalette(signs, answers), ChooseFeatures(terminfo, answers));
  tty::KeepBackspaceMode(answers.backspaceSendsBs);
  keepsCursor_ = answers.cursor.has_value();
  if (answers.cursor) tty::KeepCursorToRestore(answers.cursor->row, answers.cursor->column);
  decoder_.DecodeEightBitAlt(EightBitAltKeys(term, answers));
  Queue(typed);
}

void TerminalHost::KeepCursor() {
  TtyLine line(startNs_);
  std::vector<InputEvent> typed;
  if (const std::optional<CellPosition> at = AskCursor(line, decoder_, typed))
    tty::KeepCursorToRestore(at->row, at->column);
  Queue(typed);
}

void TerminalHost::FollowChildCursor() {
  TtyLine line(startNs_);
  std::vector<InputEvent> typed;
  if (const std::optional<CellPosition> at = AskCursor(line, decoder_, typed)) {
    // Where the next program writes, as on DOS, where programs move the BIOS cursor.
    bios::SetCursorPosition(0, static_cast<std::uint8_t>(std::clamp(at->row, 0, kRows - 1)),
                            static_cast<std::uint8_t>(std::clamp(at->column, 0, kColumns - 1)));
  }
  Queue(typed);
}

std::uint64_t TerminalHost::NowNs() {
  return MonotonicNs() - startNs_;
}

TerminalHost::Stamp TerminalHost::CurrentStamp() {
  const VideoState& video = pc().video;
  return {video.writes,       video.mode,        video.cursorRow,
          video.cursorColumn, video.cursorStart, video.cursorEnd};
}

void TerminalHost::Present() {
  lastFrameNs_ = NowNs();
  if (tooSmall_) return;
  const Stamp stamp = CurrentStamp();
  if (shown_ == stamp) return;
  tty::Write(presenter_.Present(CaptureFrame()));
  pc().video.written.reset();
  pc().video.wiped = false;
  shown_ = stamp;
}

void TerminalHost::Redraw() {
  presenter_.Invalidate();
  shown_.reset();
}

void TerminalHost::CheckSize() {
  const std::optional<tty::Size> size = tty::CurrentSize();
  if (size) presenter_.SetWindow(size->columns, size->rows);
  const bool small = size && (size->columns < kColumns || size->rows < kRows);
  if (!small) {
    tooSmall_ = false;
    resizeAsked_ = false;
    return;
  }
  // Many terminals open at 80 x 24 and grow when asked; the message shows
  // until one does, or the user makes it larger.
  if (!resizeAsked_) tty::Write(kResizeRequest);
  resizeAsked_ = true;
  tooSmall_ = true;
  tty::Write(SizeMessage(*size));
}

void TerminalHost::HandleWake() {
  const unsigned reasons = tty::TakeWakeReasons();
  if (reasons == 0) return;
  // Taken again after a stop, the terminal's saved cursor holds the shell's.
  if ((reasons & tty::kContinued) != 0 && keepsCursor_) KeepCursor();
  // A resize may reflow or cut what the terminal shows: draw it all again.
  Redraw();
  CheckSize();
  Present();
}

bool TerminalHost::DeliverToWaiter(bool force) {
  return !tooSmall_ && arrived_.DeliverToWaiter(force);
}

void TerminalHost::Queue(const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) {
    if (IsUserAction(event, buttons_)) NoteInput(NowNs());
    // While the screen cannot be shown, input would act blindly: only
    // Ctrl-C, the way out the message names, counts.
    if (!tooSmall_) {
      arrived_.Push(event);
    } else if (IsCtrlC(event)) {
      Exit(kInterruptExit, false);
    }
  }
}

void TerminalHost::ReadInput() {
  std::array<char, kReadChunk> buffer{};
  const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) Exit(kHangupExit, false);  // nothing can come any more
  Queue(decoder_.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), NowNs()));
  decoder_.TakeReplies();  // answers that came too late: neither keys nor news
}

void TerminalHost::Pump(InputDevice device) {
  std::array<pollfd, 2> fds = {{{STDIN_FILENO, POLLIN, 0}, {tty::WakeDescriptor(), POLLIN, 0}}};
  if (::poll(fds.data(), fds.size(), 0) > 0) {
    if (fds[1].revents != 0) HandleWake();
    if (fds[0].revents != 0) ReadInput();
  }
  Queue(decoder_.Expire(NowNs()));
  if (!tooSmall_) arrived_.Deliver(device);
  if (NowNs() - lastFrameNs_ >= kProgressFrameNs) Present();
}

void TerminalHost::Wait(std::optional<std::uint64_t> deadlineNs) {
  Present();
  for (;;) {
    const std::uint64_t now = NowNs();
    Queue(decoder_.Expire(now));
    // A pause takes only what the program can tell apart.
    if (DeliverToWaiter(!deadlineNs)) return;
    if (deadlineNs && now >= *deadlineNs) return;
    std::array<pollfd, 2> fds = {{{STDIN_FILENO, POLLIN, 0}, {tty::WakeDescriptor(), POLLIN, 0}}};
    const int timeout = PollTimeoutMs(Earliest(deadlineNs, decoder_.Deadline()), now);
    if (::poll(fds.data(), fds.size(), timeout) <= 0) continue;  // timeout or a signal
    if (fds[1].revents != 0) HandleWake();
    if (fds[0].revents != 0) ReadInput();
  }
}

void TerminalHost::LeaveScreen() {
  Present();
  TtyLine line(startNs_);
  std::vector<InputEvent> typed;
  SettleAnswers(line, decoder_, typed);
  Queue(typed);
  const VideoState& video = pc().video;
  tty::Lend(video.cursorRow, video.cursorColumn);  // where a DOS program would write
}

void TerminalHost::RetakeScreen() {
  tty::AnswerMode();
  FollowChildCursor();  // before the resets move it
  const VideoState& video = pc().video;
  tty::TakeBack(video.cursorRow, video.cursorColumn);
  presenter_.ResumeAfterChild();
  // What the child wrote beside or below the screen goes now; over the
  // screen, it stays until the machine draws there.
  CheckSize();
  tty::Write(presenter_.ClearBeyond());
  shown_.reset();
  Present();
}

void TerminalHost::RepaintScreen() {
  Redraw();
}

void TerminalHost::Finish(int code, bool keepScreen) {
  const Frame last = CaptureFrame();
  tty::Release();
  if (keepScreen) tty::Write(KeptRows(last, presenter_.palette()));
  if (!ExitNote().empty()) std::fprintf(stderr, "%s\n", ExitNote().c_str());
  std::exit(code);
}

}  // namespace platform::term
