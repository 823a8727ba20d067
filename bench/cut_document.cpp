// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Cuts a reader's file at every byte offset of its appended document and runs
// the reader on each cut copy (on the scripted host, one child process per
// copy, killed after a bound): each must end in the damaged-file box (exit
// 102 after a key) or show what it could read and quit on Alt-X, O with exit
// 0, answering any box on the way with Enter. A crash, a sanitizer report (the
// child dies or exits otherwise), or a hang is reported with its offset.
//
// usage: cut_document [--first N] [--last N] [--step N] [--bound S] FILE
//        (with CUT_SHOW set, the first screen of every cut copy is printed)
//        cut_document --demo SOURCE FILE    compiles the demo source behind a small image
//        cut_document --image-length FILE   prints where the file's document starts
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "authoring/compiler.h"
#include "authoring/doc_writer.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/scripted_host.h"
#include "shell/txpshow.h"

namespace {

constexpr std::size_t kDemoImage = 4096;
constexpr int kRounds = 6;  // boxes answered before the reader must have ended
constexpr unsigned kDefaultBoundSeconds = 20;

// What a child reports through its exit code.
enum Outcome : int {
  kRead = 0,           // showed something, quit with exit 0
  kDamagedBox = 10,    // the 102 box, exit 102 after a key
  kWrongExit = 11,     // ended with another code
  kNeverEnded = 12,    // still running after every answer
  kEndedUnasked = 13,  // ended before any key, without a box
};

const char* OutcomeName(int outcome) {
  switch (outcome) {
    case kRead:
      return "shown, quit with 0";
    case kDamagedBox:
      return "damaged box, 102";
    case kWrongExit:
      return "FAIL: unexpected exit code";
    case kNeverEnded:
      return "FAIL: did not end after the answers";
    case kEndedUnasked:
      return "FAIL: ended without waiting";
    case 128 + SIGALRM:
      return "FAIL: hung (killed at the bound)";
    default:
      return "FAIL: died (crash or sanitizer report)";
  }
}

bool ScreenShows(const platform::ScriptedHost& host, const std::string& text) {
  for (const std::string& row : host.Screen())
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// Runs the reader on path and answers it; the outcome.
int Drive(const std::string& path) {
  platform::ScriptedHost::Options options;
  options.programPath = path;
  platform::ScriptedHost host(options);
  host.Start(TXPSHOW::Main);
  if (host.Ended()) return kEndedUnasked;
  if (std::getenv("CUT_SHOW") != nullptr) {
    for (const std::string& row : host.Screen())
      std::printf("|%s\n", row.c_str());
  }
  const bool damaged = ScreenShows(host, "Attention !!!");
  for (int round = 0; round < kRounds && !host.Ended(); ++round) {
    if (damaged) {
      host.Char('\r');
    } else if (ScreenShows(host, "Voulez-vous quitter")) {
      host.Char('O');
    } else if (round % 2 == 0) {
      host.Key(platform::AltKeyWord('x'));
    } else {
      host.Char('\r');  // a message box in the way
    }
    host.Run();
  }
  if (!host.Ended()) return kNeverEnded;
  const int wanted = damaged ? 102 : 0;
  if (host.ExitCode() != wanted) {
    std::fprintf(stderr, "exit code %d, expected %d\n", host.ExitCode(), wanted);
    return kWrongExit;
  }
  return damaged ? kDamagedBox : kRead;
}

std::vector<char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const char* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes, static_cast<std::streamsize>(size));
}

int WriteDemo(const std::string& source, const std::string& path) {
  const texopal::Compilation demo = texopal::Compile(source, {});
  if (!demo.ok()) {
    std::fputs(demo.diagnostics.Format(demo.files).c_str(), stderr);
    return 1;
  }
  const auto file = authoring::AppendDocument(authoring::MzImage(kDemoImage), demo.chapters);
  WriteFile(path, reinterpret_cast<const char*>(file.data()), file.size());
  std::printf("%s: %zu bytes, the document from offset %zu\n", path.c_str(), file.size(),
              kDemoImage);
  return 0;
}

// The outcome of one cut copy, run in a child process.
int RunCut(const std::string& path, unsigned boundSeconds) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(boundSeconds);
    const int outcome = Drive(path);
    std::fflush(stdout);
    std::_Exit(outcome);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

struct Range {
  std::size_t first = 0, last = 0, step = 1;
  unsigned boundSeconds = kDefaultBoundSeconds;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--demo") return WriteDemo(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == "--image-length") {
    const std::vector<char> image = ReadFile(argv[2]);
    std::printf("%llu\n",
                static_cast<unsigned long long>(authoring::ImageLength(
                    {reinterpret_cast<const std::uint8_t*>(image.data()), image.size()})));
    return 0;
  }
  Range range;
  bool lastGiven = false;
  int i = 1;
  for (; i + 2 < argc; i += 2) {
    const std::string option = argv[i];
    const auto value = std::strtoull(argv[i + 1], nullptr, 10);
    if (option == "--first") range.first = value;
    if (option == "--last") range.last = value, lastGiven = true;
    if (option == "--step") range.step = value > 0 ? value : 1;
    if (option == "--bound") range.boundSeconds = static_cast<unsigned>(value);
  }
  if (i + 1 != argc) {
    std::fprintf(stderr,
                 "usage: %s [--first N] [--last N] [--step N] [--bound S] FILE\n"
                 "       %s --demo SOURCE FILE | --image-length FILE\n",
                 argv[0], argv[0]);
    return 2;
  }
  const std::vector<char> file = ReadFile(argv[i]);
  if (file.empty()) return 2;
  if (range.first == 0) {
    range.first =
        authoring::ImageLength({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
  }
  if (!lastGiven || range.last > file.size()) range.last = file.size();

  const std::string cut = "/tmp/pagirant-cut-" + std::to_string(getpid());
  std::map<int, int> counts;
  int failures = 0;
  for (std::size_t length = range.first; length <= range.last; length += range.step) {
    WriteFile(cut, file.data(), length);
    const int outcome = RunCut(cut, range.boundSeconds);
    ++counts[outcome];
    if (outcome == kRead || outcome == kDamagedBox) continue;
    ++failures;
    std::printf("cut at %zu: %s (%d)\n", length, OutcomeName(outcome), outcome);
  }
  std::remove(cut.c_str());
  std::printf("cuts from %zu to %zu bytes, step %zu:\n", range.first, range.last, range.step);
  for (const auto& [outcome, count] : counts)
    std::printf("  %6d  %s\n", count, OutcomeName(outcome));
  return failures == 0 ? 0 : 1;
}
