// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Times the load of a chapter of 100,000 lines (7 MB) or as many as asked,
// in this process on the scripted host, and reports the resident memory once
// it is loaded.
//
// usage: load_chapter make FILE [LINES]   writes a reader image with that chapter
//        load_chapter run FILE [N]        opens it N times (default 20)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_docs.h"
#include "console/qvideo.h"
#include "console/souris.h"
#include "console/ticker.h"
#include "document/container.h"
#include "document/directory.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "platform/scripted_host.h"
#include "viewer/chapter_screen.h"

namespace {

// Two commands share one file format and one chapter name: Make writes generated lines as the
// chapter kChapter behind an MZ image, and Measure finds that chapter by the same name and opens
// it again and again. Each pass empties the line store before its clocks start, and nothing
// empties it after the last pass, so the memory and text figures describe one loaded chapter.
// Times are gathered per load and reduced to medians at the end.
constexpr int kLines = 100000;
constexpr const char* kChapter = "Gros";
constexpr std::size_t kImage = 4096;

int Make(const char* path, int lines) {
  authoring::ChapterEntry entry;
  entry.name = kChapter;
  authoring::Chapter chapter(entry);
  chapter.Tag("TIT", "Un chapitre de " + std::to_string(lines) + " lignes");
  for (int i = 0; i < lines; ++i)
    chapter.Text(benchdocs::BigLine(i).coded);
  chapter.End();
  const auto file = authoring::AppendDocument(authoring::MzImage(kImage), {chapter});
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  std::printf("wrote %s: %zu bytes, chapter body %zu bytes\n", path, file.size(),
              chapter.body().size());
  return out ? 0 : 1;
}

// A field of /proc/self/status in kB.
long StatusKb(const std::string& key) {
  // Words are split on white space, so the key has to match with its colon attached, and the
  // number is the word after it. A field that is not found gives -1.
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == key + ":") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return -1;
}

// Megabytes of 10^6 bytes, as the text is counted.
double Mb(long kb) {
  // The kernel's kB is 1024 bytes: 1000 kB gives 1.024 MB.
  return static_cast<double>(kb) * 1024 / 1e6;
}

struct CpuMs {
  double user, system;
};

// Totals for the whole process since it began, so only the difference of two readings means
// anything. 1 s and 250,000 us become 1250 ms.
CpuMs Cpu() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return {ms(usage.ru_utime), ms(usage.ru_stime)};
}

// Counts one byte per line on top of its stored text, so 100,000 lines add 0.1 MB.
std::size_t StoredBytes() {
  std::size_t bytes = 0;
  for (const MemvVars::LineNode* n = MemvVars::lineStore.first; n != nullptr; n = n->next)
    bytes += Virtual::StoredText(*n).size() + 1;
  return bytes;
}

int Measure(const std::string& path, int loads) {
  platform::ScriptedHost::Options options;
  options.programPath = path;
  platform::ScriptedHost host(options);
  host.Start([&] {
    SOURIS::Init();
    Ticker::Init();
    Qvideo::Init();
    MemvVars::Init();
    ChapterScreen::InstallLoaderHooks();
    // Taken once the modules are set up but before the document is opened, so the growth includes
    // what opening it costs.
    const long baseKb = StatusKb("VmRSS");
    Document::OpenDocument(path);
    std::uint32_t ref = 0;
    if (!Document::FindChapter(kChapter, false, ref)) return 1;
    std::vector<double> ms, userMs, systemMs;
    for (int k = 0; k < loads; ++k) {
      // Dropping the previous load's lines stays outside the timed span; the first pass has none
      // to drop.
      Virtual::FreeLines();
      Virtual::ResetLineStore();
      MemvVars::lineStore.topLine = 1;
      // The processor readings enclose the steady clock's, which keeps their own cost out of the
      // elapsed time.
      const CpuMs before = Cpu();
      const auto start = std::chrono::steady_clock::now();
      ChapterScreen::OpenChapter(ref);
      const auto end = std::chrono::steady_clock::now();
      const CpuMs after = Cpu();
      ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
      userMs.push_back(after.user - before.user);
      systemMs.push_back(after.system - before.system);
    }
    // Read before StoredBytes walks the list, while the last load's lines are still held.
    const long rssKb = StatusKb("VmRSS");
    const long anonKb = StatusKb("RssAnon"), fileKb = StatusKb("RssFile");
    const double textMb = static_cast<double>(StoredBytes()) / 1e6;
    // Each list is sorted on its own, so the three medians may come from different loads.
    for (std::vector<double>* v : {&ms, &userMs, &systemMs})
      std::sort(v->begin(), v->end());
    std::printf("lines %u, text %.2f MB, heap %.2f MB\n", MemvVars::lineStore.totalLines, textMb,
                static_cast<double>(Virtual::HeapInUse()) / 1e6);
    // With 20 loads the median is element 10, the upper of the two middle values.
    std::printf("OpenChapter: median %.2f ms, best %.2f ms, worst %.2f ms (%d loads)\n",
                ms[ms.size() / 2], ms.front(), ms.back(), loads);
    std::printf("processor time, medians: %.2f ms in the program, %.2f ms in the system\n",
                userMs[userMs.size() / 2], systemMs[systemMs.size() / 2]);
    // The goal is only printed, never tested: 7 MB of text gives 2 + 1.15 x 7 = 10.05 MB.
    std::printf(
        "resident: %.2f MB before the load, %.2f MB loaded; goal 2 + 1.15 x %.2f = %.2f MB\n",
        Mb(baseKb), Mb(rssKb), textMb, 2 + 1.15 * textMb);
    std::printf("resident once loaded: %.2f MB anonymous, %.2f MB mapped files\n", Mb(anonKb),
                Mb(fileKb));
    return 0;
  });
  // 2 means the program had not ended when Start returned; 1 comes from a chapter that was not
  // found.
  return host.Ended() ? host.ExitCode() : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "make")
    return Make(argv[2], argc >= 4 ? std::max(1, std::atoi(argv[3])) : kLines);
  // atoi gives 0 for text that is not a number; raising it to 1 keeps the lists of times from
  // being empty.
  if (argc >= 3 && std::string(argv[1]) == "run")
    return Measure(argv[2], argc >= 4 ? std::max(1, std::atoi(argv[3])) : 20);
  std::fprintf(stderr, "usage: %s make FILE [lines] | run FILE [loads]\n", argv[0]);
  return 2;
}
