// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/scripted_host.h"

#include "platform/bios_keyboard.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/mouse_driver.h"

namespace platform {

// Runs a program on a second thread against queued input and a virtual clock, the two threads
// passing a turn flag back and forth under one mutex. Start and Run give the program the turn and
// block until it returns, either because an untimed Wait found nothing to deliver or because the
// program ended. Input goes from queue_ through Take into arrived_, and Pump and Wait deliver it
// from there. The queue, clock and counters have no lock of their own: the handover of the turn
// orders access to them.
ScriptedHost::ScriptedHost() : ScriptedHost(Options{}) {}

ScriptedHost::ScriptedHost(const Options& options) : pumpCostNs_(options.pumpCostNs) {
  InstallHost(*this, options.startMode);
  Machine& machine = pc();
  machine.mouse.installed = options.mouse;
  machine.dos.programPath = options.programPath;
  machine.dos.arguments = options.arguments;
  machine.dos.environment = dos::BuildEnvironmentBlock(options.environment, options.programPath);
  if (options.serialPorts) machine.dos.serialPorts = *options.serialPorts;
}

ScriptedHost::~ScriptedHost() {
  // A program still parked wakes with stopping_ set, so its wait throws and its stack unwinds
  // before the join. The host is uninstalled only after that.
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      turn_ = Turn::kProgram;
    }
    turnChanged_.notify_all();
    thread_.join();
  }
  UninstallHost(*this);
}

void ScriptedHost::Start(std::function<int()> program) {
  thread_ = std::thread([this, program = std::move(program)] {
    {
      std::unique_lock lock(mutex_);
      // Run may hand over the turn before this thread gets here; the predicate is checked first,
      // so that wake-up is not lost.
      turnChanged_.wait(lock, [this] { return turn_ == Turn::kProgram; });
    }
    int code = -1;
    try {
      if (!stopping_) code = program();
    } catch (const ProgramEnd& exit) {
      code = exit.code;
      screenKept_ = exit.keepScreen;
    }
    // The results are stored before the turn goes back, so the test sees them once Run returns.
    exitCode_ = code;
    ended_ = true;
    HandTo(Turn::kTest);
  });
  Run();
}

void ScriptedHost::Run() {
  // An ended program can never hand the turn back, so waiting here would block for good.
  if (ended_) return;
  HandTo(Turn::kProgram);
  std::unique_lock lock(mutex_);
  turnChanged_.wait(lock, [this] { return turn_ == Turn::kTest; });
}

void ScriptedHost::HandTo(Turn turn) {
  {
    std::lock_guard lock(mutex_);
    turn_ = turn;
  }
  turnChanged_.notify_all();
}

void ScriptedHost::ParkUntilResumed() {
  HandTo(Turn::kTest);
  std::unique_lock lock(mutex_);
  turnChanged_.wait(lock, [this] { return turn_ == Turn::kProgram; });
  if (stopping_) throw ProgramEnd{-1, false};  // the test is over
}

void ScriptedHost::Queue(const term::InputEvent& input, std::uint64_t delayNs) {
  Event e;
  e.input = input;
  // A delay of 0 leaves the field empty, which means no due time rather than due at once: at the
  // head of the queue, such an event is taken only by an untimed wait.
  if (delayNs != 0) e.delayNs = delayNs;
  queue_.push_back(e);
}

void ScriptedHost::Key(std::uint16_t word, std::uint8_t shiftFlags, std::uint64_t delayNs) {
  term::InputEvent key;
  key.word = word;
  key.shiftFlags = shiftFlags;
  Queue(key, delayNs);
}

void ScriptedHost::Char(std::uint8_t ascii, std::uint64_t delayNs) {
  Key(KeyWordForCharacter(ascii), 0, delayNs);
}

void ScriptedHost::Type(std::string_view cp437) {
  for (char c : cp437)
    Char(static_cast<std::uint8_t>(c));
}

void ScriptedHost::Paste(std::string_view cp437) {
  InOneRead([&] {
    for (char c : cp437) {
      const auto code = static_cast<std::uint8_t>(c);
      if (code < 0x20 || code == 0x7F) continue;  // a terminal's paste is text alone here
      term::InputEvent key;
      key.word = KeyWordForCharacter(code);
      key.pasted = true;
      Queue(key, 0);
    }
  });
}

void ScriptedHost::Extended(std::uint8_t scan, std::uint8_t shiftFlags) {
  Key(ExtendedKeyWord(scan), shiftFlags);
}

void ScriptedHost::Mouse(int column, int row, std::uint16_t buttons, std::uint8_t shiftFlags,
                         std::uint64_t delayNs) {
  term::InputEvent mouse;
  mouse.kind = term::InputEvent::Kind::kMouse;
  mouse.column = column - 1;
  mouse.row = row - 1;
  mouse.buttons = buttons;
  mouse.shiftFlags = shiftFlags;
  queuedButtons_ = buttons;
  Queue(mouse, delayNs);
}

void ScriptedHost::Click(int column, int row, std::uint16_t buttons, std::uint8_t shiftFlags) {
  InOneRead([&] {
    Mouse(column, row, buttons, shiftFlags);
    Mouse(column, row, 0, shiftFlags);
  });
}

void ScriptedHost::Wheel(int column, int row, int notches, std::uint8_t shiftFlags) {
  term::InputEvent wheel;
  wheel.kind = term::InputEvent::Kind::kMouse;
  wheel.shiftFlags = shiftFlags;
  wheel.column = column - 1;
  wheel.row = row - 1;
  wheel.buttons = queuedButtons_;  // the wheel turns with whatever is held
  wheel.wheel = notches;
  Queue(wheel, 0);
}

void ScriptedHost::InOneRead(const std::function<void()>& queue) {
  const std::size_t before = queue_.size();
  queue();
  // The first new event stays unmarked, since it opens the read. With 2 events queued before and 3
  // added, index 2 leads and 3 and 4 follow it, whatever delays they carry.
  for (std::size_t i = before + 1; i < queue_.size(); ++i)
    queue_[i].withPrevious = true;
}

std::optional<std::uint64_t> ScriptedHost::DueNs(const Event& event) const {
  if (!event.delayNs) return std::nullopt;
  return lastTakenNs_ + *event.delayNs;
}

void ScriptedHost::Take() {
  // The queue must not be empty here. The first event is taken unconditionally, then those marked
  // as coming with it.
  do {
    if (IsUserAction(queue_.front().input, takenButtons_)) NoteInput(clockNs_);
    arrived_.Push(queue_.front().input);
    queue_.pop_front();
  } while (!queue_.empty() && queue_.front().withPrevious);
  lastTakenNs_ = clockNs_;
}

void ScriptedHost::Pump(InputDevice device) {
  clockNs_ += pumpCostNs_;
  arrived_.Deliver(device);
  // Only events that fall due while the program works arrive unasked.
  while (!queue_.empty()) {
    const auto due = DueNs(queue_.front());
    // An event that is not due holds back those behind it, which keeps their order. From clock 0,
    // with a pump cost of 100 and a delay of 250, the third Pump takes the event, at 300.
    if (!due || *due > clockNs_) return;
    Take();
    arrived_.Deliver(device);
  }
}

void ScriptedHost::Wait(std::optional<std::uint64_t> deadlineNs) {
  ++waits_;
  // A pause takes only what the program can tell apart.
  const bool force = !deadlineNs;
  if (arrived_.DeliverToWaiter(force)) return;
  if (queue_.empty()) {
    if (deadlineNs) {
      clockNs_ = std::max(clockNs_, *deadlineNs);
      return;
    }
    // Nothing is delivered on resuming, even if the test has queued input meanwhile; a later call
    // picks it up.
    ParkUntilResumed();
    return;
  }
  const auto due = DueNs(queue_.front());
  // A timed wait takes only events that fall due before its end: keys the
  // user types at the next prompt must not land in a pause.
  if (deadlineNs && (!due || *due > *deadlineNs)) {
    clockNs_ = std::max(clockNs_, *deadlineNs);
    return;
  }
  // The clock jumps to the due time but never back. At clock 1000 with a deadline of 1500, a key
  // due at 1400 ends the wait at 1400.
  if (due) clockNs_ = std::max(clockNs_, *due);
  Take();
  arrived_.DeliverToWaiter(force);
}

std::uint8_t ScriptedHost::Character(int row, int column) const {
  const VideoMemory& memory = DisplayedMemory(pc().video);
  // Each cell is two bytes, character then attribute. With 80 columns, row 2, column 3 is cell 82,
  // so its character is at byte 164 and its attribute at 165.
  return memory[static_cast<std::size_t>((row - 1) * kColumns + (column - 1)) * 2];
}

std::uint8_t ScriptedHost::Attribute(int row, int column) const {
  const VideoMemory& memory = DisplayedMemory(pc().video);
  return memory[static_cast<std::size_t>((row - 1) * kColumns + (column - 1)) * 2 + 1];
}

std::string ScriptedHost::Row(int row) const {
  std::string text;
  for (int c = 1; c <= kColumns; ++c)
    AppendGlyphUtf8(text, Character(row, c));
  return text;
}

std::vector<std::string> ScriptedHost::Screen() const {
  std::vector<std::string> rows;
  for (int r = 1; r <= kRows; ++r)
    rows.push_back(Row(r));
  return rows;
}

}  // namespace platform
