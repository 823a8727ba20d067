// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// libFuzzer target over reading: the whole reader runs on the scripted host
// over a document the input makes, and the input's keys and clicks drive it:
// chapter loads (OpenChapter), rendering (RenderLine), the scrolling keys,
// link selection (SelectLink, by Tab, Shift-Tab, Backspace and clicks) and
// following (FollowLink, by Enter and clicks), Back, the previous and next
// chapters. It must never crash, leave a buffer or loop without waiting.
// Built by bench/fuzz_viewer.sh. With VIEWER_FUZZ_SHOW set, each run prints
// the screen after the events and how the run ended (to replay an input).
//
// Input: byte 0 switches (bit 0 show marks, bit 1 black and white, bit 2
// "Cible" is a note, bit 3 a background for "Introduction"), byte 1 the
// heap's capacity (0: the default), bytes 2 and 3 the link marks, bytes 4 to 7
// the frame of "Introduction" (top, bottom, left, right), byte 8 the number of
// events (up to 63), byte 9 where the second body starts (in 256ths of the
// rest); then three bytes per event (which, column, row); the rest is the
// bodies: the first for "Introduction" and "Fond001", the second for
// "Sommaire" and "Cible".
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"
#include "document/format.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/scripted_host.h"
#include "shell/txpshow.h"

namespace {

constexpr std::size_t kHeader = 10;
constexpr std::size_t kEventBytes = 3;
constexpr std::size_t kMostEvents = 63;
constexpr std::size_t kCapacityStep = 64;
constexpr std::uint8_t kShiftFlags = 0x03;  // both Shift keys
constexpr std::uint8_t kNoteBit = 4, kBackgroundBit = 8;

enum class Input : std::uint8_t { kKey, kShiftedKey, kClick, kShiftedClick, kRightClick };

struct Event {
  Input input;
  std::uint16_t word;
};

// Keys of reading; the clicks land on the cell the event names.
constexpr std::array<Event, 20> kEvents = {{
    {Input::kKey, platform::ExtendedKeyWord(platform::kScanDown)},
    {Input::kKey, platform::ExtendedKeyWord(platform::kScanUp)},
    {Input::kKey, platform::ExtendedKeyWord(platform::kScanPgDn)},
    {Input::kKey, platform::ExtendedKeyWord(platform::kScanPgUp)},
    {Input::kKey, platform::ExtendedKeyWord(platform::kScanHome)},
    {Input::kKey, platform::ExtendedKeyWord(platform::kScanEnd)},
    {Input::kKey, platform::ExtendedKeyWord(platform::kScanLeft)},
    {Input::kKey, platform::ExtendedKeyWord(platform::kScanRight)},
    {Input::kKey, platform::KeyWord(platform::kScanTab, '\t')},
    {Input::kKey, platform::ExtendedKeyWord(platform::kScanTab)},  // Shift-Tab
    {Input::kKey, platform::KeyWord(platform::kScanBackspace, '\b')},
    {Input::kKey, platform::KeyWord(platform::kScanEnter, '\r')},
    {Input::kKey, platform::KeyWord(platform::kScanEsc, 0x1B)},
    {Input::kShiftedKey, platform::ExtendedKeyWord(platform::kScanDown)},
    {Input::kShiftedKey, platform::ExtendedKeyWord(platform::kScanUp)},
    {Input::kKey, platform::ExtendedKeyWord(platform::kScanCtrlHome)},
    {Input::kClick, 0},
    {Input::kShiftedClick, 0},
    {Input::kRightClick, 0},
    {Input::kKey, platform::KeyWord(platform::kScanEnter, '\r')},
}};

const std::string& Path() {
  static const std::string path = "/tmp/pagirant-viewer-fuzz-" + std::to_string(getpid()) + ".exe";
  return path;
}

authoring::Chapter Body(authoring::ChapterEntry entry, const std::string& name,
                        const std::string& body) {
  entry.name = name;
  authoring::Chapter chapter(entry);
  chapter.Raw(body, false);
  return chapter;
}

void WriteDocument(const std::uint8_t* data, std::size_t size, std::size_t bodyStart) {
  authoring::ChapterEntry entry;
  entry.showMarks = data[0] & 1;
  entry.linkOpen = data[2];
  entry.linkClose = data[3];
  entry.counterRow = 1;
  entry.counterCol = 64;
  entry.titleRow = 1;
  entry.titleCol = 2;
  const std::string rest(reinterpret_cast<const char*>(data) + bodyStart, size - bodyStart);
  const std::size_t split = rest.size() * data[9] / 256;
  const std::string first = rest.substr(0, split), second = rest.substr(split);

  authoring::ChapterEntry intro = entry;
  intro.frameTop = data[4];
  intro.frameBottom = data[5];
  intro.frameLeft = data[6];
  intro.frameRight = data[7];
  intro.backgroundNo = (data[0] & kBackgroundBit) != 0 ? 1 : 0;
  authoring::ChapterEntry target = entry;
  if ((data[0] & kNoteBit) != 0) target.kind = DocFormat::kNoteChapter;
  const auto file = authoring::AppendDocument(
      authoring::MzImage(64), {Body(intro, "Introduction", first), Body(entry, "Fond001", first),
                               Body(entry, "Sommaire", second), Body(target, "Cible", second)});
  std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

void Queue(platform::ScriptedHost& host, const std::uint8_t* event) {
  const Event& e = kEvents[event[0] % kEvents.size()];
  const int column = event[1] % 80 + 1, row = event[2] % 25 + 1;
  switch (e.input) {
    case Input::kKey:
      host.Key(e.word);
      break;
    case Input::kShiftedKey:
      host.Key(e.word, kShiftFlags);
      break;
    case Input::kClick:
      host.Click(column, row);
      break;
    case Input::kShiftedClick:
      host.Click(column, row, 1, kShiftFlags);
      break;
    case Input::kRightClick:
      host.Click(column, row, 2);
      break;
  }
}

// Quits from wherever the events left the reader: Alt-X and O, with Esc and
// Enter first for a box or a note page in the way.
void QueueQuit(platform::ScriptedHost& host) {
  for (int i = 0; i < 2; ++i) {
    host.Key(platform::KeyWord(platform::kScanEsc, 0x1B));
    host.Key(platform::AltKeyWord('x'));
    host.Char('O');
    host.Char('\r');
  }
}

// Lines a run that did not end, or ended on a note page, still holds.
void FreeWhatIsLeft(bool ended) {
  if (!ended) Virtual::FreeLines();
  if (MemvVars::chapter.kind == DocFormat::kNoteChapter) {
    MemvVars::lineStore = MemvVars::savedLineStore;
    Virtual::FreeLines();
  }
  Virtual::ResetLineStore();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  const std::size_t events = std::min<std::size_t>(data[8] & kMostEvents, (size - kHeader) / 3);
  const std::size_t bodyStart = kHeader + events * kEventBytes;
  WriteDocument(data, size, bodyStart);
  if (data[1] != 0) Virtual::SetHeapCapacity(data[1] * kCapacityStep);
  bool ended = false;
  {
    platform::ScriptedHost::Options options;
    options.programPath = Path();
    if ((data[0] & 2) != 0) options.arguments = {"/NB"};
    platform::ScriptedHost host(options);
    const bool show = std::getenv("VIEWER_FUZZ_SHOW") != nullptr;
    if (show) {
      host.Start(TXPSHOW::Main);
      for (std::size_t k = 0; k < events && !host.Ended(); ++k) {
        Queue(host, data + kHeader + k * kEventBytes);
        host.Run();
        std::printf("event %zu (%zu): %s\n", k, data[kHeader + k * kEventBytes] % kEvents.size(),
                    host.Row(1).c_str());
      }
    } else {
      for (std::size_t k = 0; k < events; ++k)
        Queue(host, data + kHeader + k * kEventBytes);
      QueueQuit(host);
      host.Start(TXPSHOW::Main);
    }
    if (show) {
      for (const std::string& row : host.Screen())
        std::printf("|%s\n", row.c_str());
      QueueQuit(host);
      host.Run();
      std::printf("ended %d, exit code %d\n", host.Ended(), host.ExitCode());
    }
    ended = host.Ended();
  }
  FreeWhatIsLeft(ended);
  Virtual::SetHeapCapacity(Virtual::kDefaultHeapCapacity);
  platform::dos::CloseAll();
  return 0;
}
