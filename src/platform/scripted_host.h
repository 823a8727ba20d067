// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A host for tests: input comes from a queue the test fills, time is a
// virtual clock that moves on only while the program waits, and the screen is
// read back as text and attributes.
//
// The program runs on its own thread, but the two threads strictly take
// turns: the test's calls below run only while the program is parked in a
// wait with nothing queued (or has ended), so they never race with it.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/input_queue.h"
#include "platform/machine.h"

namespace platform {

class ScriptedHost final : public Host {
 public:
  struct Options {
    std::uint8_t startMode = kColourMode;
    bool mouse = true;
    std::string programPath = "/pagirant/PAGIRANT";
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    // Virtual time each Pump costs: it lets a key fall due while the program
    // works without waiting (a print run that a key interrupts).
    std::uint64_t pumpCostNs = 0;
    // The files COM1..COM4 stand for, when not the machine's own ports (a
    // test gives a FIFO or a pseudo-terminal).
    std::optional<std::array<std::string, 4>> serialPorts;
  };

  ScriptedHost();
  explicit ScriptedHost(const Options& options);
  ~ScriptedHost() override;

  // Starts the program and runs it until it waits for input with nothing
  // queued, or ends. The program's return value is its exit code.
  void Start(std::function<int()> program);
  // Lets the program go on until it waits again with nothing queued, or ends.
  void Run();
  bool Ended() const { return ended_; }
  int ExitCode() const { return exitCode_; }
  bool ScreenKept() const { return screenKept_; }

  // Input. An event with a delay is due that long after the previous event
  // was taken; one without is taken when the program next waits. Events
  // taken together reach the machine as a terminal's one read gives them.
  void Key(std::uint16_t word, std::uint8_t shiftFlags = 0, std::uint64_t delayNs = 0);
  void Char(std::uint8_t ascii, std::uint64_t delayNs = 0);
  void Type(std::string_view cp437);
  // A paste of CP437 text, taken in one read, as a terminal in bracketed
  // paste mode sends it: only its printable characters, marked pasted.
  void Paste(std::string_view cp437);
  void Extended(std::uint8_t scan, std::uint8_t shiftFlags = 0);
  // Mouse at a 1-based cell with the given buttons (bit 0 left, bit 1 right).
  void Mouse(int column, int row, std::uint16_t buttons, std::uint8_t shiftFlags = 0,
             std::uint64_t delayNs = 0);
  // Press and release at a 1-based cell, taken together, as a quick click
  // comes from a terminal.
  void Click(int column, int row, std::uint16_t buttons = 1, std::uint8_t shiftFlags = 0);
  // The wheel turned by notches (negative: up) with the pointer on a cell.
  void Wheel(int column, int row, int notches, std::uint8_t shiftFlags = 0);
  // An event as a terminal's decoder gives it, whatever its form.
  void Input(const term::InputEvent& event) { Queue(event, 0); }
  // The events that queue queues are taken together, in one read.
  void InOneRead(const std::function<void()>& queue);
  bool InputPending() const { return !queue_.empty() || !arrived_.Empty(); }

  // The screen as shown: 1-based rows and columns; glyphs as UTF-8.
  std::string Row(int row) const;
  std::uint8_t Character(int row, int column) const;
  std::uint8_t Attribute(int row, int column) const;
  std::vector<std::string> Screen() const;

  std::uint64_t NowNs() override { return clockNs_; }
  void Pump(InputDevice device) override;
  void DropTypeAhead() override { arrived_.DropTypeAhead(); }
  void Wait(std::optional<std::uint64_t> deadlineNs) override;
  void LeaveScreen() override { ++screenLeaves_; }
  void RetakeScreen() override { ++screenRetakes_; }
  void RepaintScreen() override { ++repaints_; }

  int ScreenLeaves() const { return screenLeaves_; }
  int ScreenRetakes() const { return screenRetakes_; }
  int Repaints() const { return repaints_; }
  // How many times the program gave the processor back (waits of any kind).
  std::uint64_t Waits() const { return waits_; }
  void AdvanceClock(std::uint64_t ns) { clockNs_ += ns; }

 private:
  struct Event {
    term::InputEvent input;
    std::optional<std::uint64_t> delayNs;
    bool withPrevious = false;  // taken in the same read as the event before
  };
  enum class Turn { kTest, kProgram };

  void Queue(const term::InputEvent& input, std::uint64_t delayNs);
  // Takes the next event, and those that come with it, into arrived_.
  void Take();
  std::optional<std::uint64_t> DueNs(const Event& event) const;
  void ParkUntilResumed();
  void HandTo(Turn turn);

  std::deque<Event> queue_;          // not typed yet
  std::uint16_t queuedButtons_ = 0;  // as the last mouse event queued leaves them
  std::uint16_t takenButtons_ = 0;   // as the last one taken left them
  InputQueue arrived_;               // typed, not yet in the machine
  std::uint64_t clockNs_ = 0;
  std::uint64_t pumpCostNs_ = 0;
  std::uint64_t lastTakenNs_ = 0;
  std::uint64_t waits_ = 0;
  int screenLeaves_ = 0;
  int screenRetakes_ = 0;
  int repaints_ = 0;

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable turnChanged_;
  Turn turn_ = Turn::kTest;
  bool stopping_ = false;
  bool ended_ = false;
  bool screenKept_ = false;
  int exitCode_ = -1;
};

}  // namespace platform
