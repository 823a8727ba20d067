// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// libFuzzer target over the chapter loader and the renderer: whatever body
// the document holds and whatever its entry says, opening the chapter and
// rendering every stored line must end, stay inside every buffer and never
// crash. Built by bench/fuzz_loader.sh.
//
// Input: byte 0 switches (show marks, black and white, snow, a background,
// the kind), byte 1 the heap's capacity (0: the default), bytes 2 and 3 the
// link marks, bytes 4 to 7 the frame, byte 8 the start line; the rest is the
// body, used for the chapter and its background alike.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"
#include "console/qvideo.h"
#include "console/souris.h"
#include "console/ticker.h"
#include "document/container.h"
#include "document/directory.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "platform/dos.h"
#include "platform/scripted_host.h"
#include "viewer/chapter_screen.h"

namespace {

constexpr std::size_t kHeader = 9;
constexpr std::size_t kImage = 64;
constexpr std::size_t kCapacityStep = 64;
constexpr std::size_t kMostRendered = 2000;
constexpr char kKinds[] = {'T', 'N', 'E', 'T'};

struct Refused {};

void Refuse(std::uint16_t) {
  throw Refused{};
}

const std::string& Path() {
  static const std::string path = "/tmp/pagirant-loader-fuzz-" + std::to_string(getpid()) + ".exe";
  return path;
}

void WriteDocument(const std::uint8_t* data, std::size_t size) {
  authoring::ChapterEntry entry;
  entry.name = "Fuzz";
  entry.kind = kKinds[(data[0] >> 4) & 3];
  entry.backgroundNo = (data[0] & 8) != 0 ? 1 : 0;
  entry.showMarks = data[0] & 1;
  entry.linkOpen = data[2];
  entry.linkClose = data[3];
  entry.frameTop = data[4];
  entry.frameBottom = data[5];
  entry.frameLeft = data[6];
  entry.frameRight = data[7];
  const std::string body(reinterpret_cast<const char*>(data) + kHeader, size - kHeader);
  authoring::Chapter chapter(entry);
  chapter.Raw(body, false);
  authoring::ChapterEntry backgroundEntry = entry;
  backgroundEntry.name = "Fond001";
  backgroundEntry.backgroundNo = 0;
  authoring::Chapter background(backgroundEntry);
  background.Raw(body, false);
  const auto file = authoring::AppendDocument(authoring::MzImage(kImage), {chapter, background});
  std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// Every stored line through the renderer, on every row, and the window out.
void RenderAll(std::uint16_t scroll) {
  std::uint16_t row = 0;
  std::size_t rendered = 0;
  for (MemvVars::LineNode* n = MemvVars::lineStore.first; n != nullptr && rendered < kMostRendered;
       n = n->next, ++rendered) {
    MemvVars::lineStore.current = n;
    Virtual::RenderLine(row, false);
    row = static_cast<std::uint16_t>((row + 1) % MemvVars::kPageRows);
  }
  Virtual::ScrollPage(scroll, MemvVars::chapter.textAttr, (scroll & 1) != 0);
  Virtual::ShowWindow();
}

void Load(const std::uint8_t* data) {
  MemvVars::monochrome = (data[0] & 2) != 0;
  MemvVars::cgaSnow = (data[0] & 4) != 0;
  if (data[1] != 0) Virtual::SetHeapCapacity(data[1] * kCapacityStep);
  Document::OpenDocument(Path());
  std::uint32_t ref = 0;
  if (!Document::FindChapter("Fuzz", false, ref)) return;
  MemvVars::lineStore.topLine = data[8];
  ChapterScreen::OpenChapter(ref);
  RenderAll(data[8]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  WriteDocument(data, size);
  {
    platform::ScriptedHost::Options options;
    options.programPath = Path();
    platform::ScriptedHost host(options);
    for (int i = 0; i < 4; ++i)
      host.Char('\r');  // for the boxes a load may show
    host.Start([data] {
      SOURIS::Init();
      Ticker::Init();
      Qvideo::Init();
      MemvVars::Init();
      ChapterScreen::InstallLoaderHooks();
      Document::SetFatalErrorRoutine(Refuse);
      try {
        Load(data);
      } catch (const Refused&) {
      }
      return 0;
    });
  }
  Virtual::FreeLines();
  Virtual::ResetLineStore();
  Virtual::SetHeapCapacity(Virtual::kDefaultHeapCapacity);
  if (Virtual::HeapInUse() != 0) __builtin_trap();  // a node was lost
  platform::dos::CloseAll();
  return 0;
}
