// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/preview.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "authoring/executable_file.h"
#include "authoring/markdown_sources.h"
#include "authoring/scratch.h"
#include "document/format.h"
#include "platform/cp437.h"
#include "platform/page_report.h"

extern char** environ;

namespace texopal {
namespace {

namespace fs = std::filesystem;

constexpr int kSourceErrors = 1;
constexpr int kNothingShown = 2;
constexpr int kSignalled = 128;  // + the signal, as shells say it
// The reader's end of the socket it tells its pages through.
constexpr int kReportDescriptor = 3;
constexpr int kAboveStandard = 10;  // where our ends are kept, clear of it
// Editors write a file in several steps: a build waits for this quiet.
constexpr int kSettleMs = 150;
constexpr std::size_t kLongestName = 256;  // a page's name, reported
constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

void Say(const std::string& text) {
  std::fprintf(stderr, "texopal: %s\n", text.c_str());
  std::fflush(stderr);
}

// The ending signals and the children's ends, read by the loop from a
// descriptor instead of breaking into it.
class SignalReader {
 public:
  SignalReader() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kEndingSignals)
      sigaddset(&set, s);
    sigaddset(&set, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
    fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  }
  ~SignalReader() {
    if (fd_ >= 0) ::close(fd_);
    ::sigprocmask(SIG_SETMASK, &old_, nullptr);
  }
  SignalReader(const SignalReader&) = delete;
  SignalReader& operator=(const SignalReader&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The next signal come, or nothing.
  std::optional<int> Next() {
    signalfd_siginfo info{};
    if (::read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return std::nullopt;
    return static_cast<int>(info.ssi_signo);
  }

 private:
  sigset_t old_{};
  int fd_ = -1;
};

bool Ending(int signal) {
  return signal != SIGCHLD;
}

// The directories of the files a build read, watched for a change to one of
// them (written, replaced, made or removed).
class FileWatch {
 public:
  explicit FileWatch(const std::vector<std::string>& files) {
    fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd_ < 0) return;
    constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM |
                                      IN_CREATE | IN_DELETE | IN_ATTRIB;
    std::error_code error;
    for (const std::string& file : files) {
      fs::path path = fs::absolute(file, error).lexically_normal();
      if (error) continue;
      if (fs::is_directory(path, error)) {
        // A folder of Markdown: a file of it made, renamed or removed.
        if (!path.has_filename()) path = path.parent_path();
        const int wd = ::inotify_add_watch(fd_, path.c_str(), kEvents);
        if (wd >= 0) folders_[wd] = file;
        continue;
      }
      const int wd = ::inotify_add_watch(fd_, path.parent_path().c_str(), kEvents);
      if (wd >= 0) names_[wd][path.filename().string()] = file;
    }
  }
  ~FileWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  int fd() const { return fd_; }
  // Reads the events come; the file read that one concerns, if any.
  std::optional<std::string> Changed() {
    std::optional<std::string> changed;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) return changed;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const auto names = names_.find(event->wd);
        if (names != names_.end() && event->len > 0 && !changed) {
          const auto file = names->second.find(event->name);
          if (file != names->second.end()) changed = file->second;
        }
        const auto folder = folders_.find(event->wd);
        if (folder != folders_.end() && event->len > 0 && !changed &&
            (IsMarkdownFile(event->name) || (event->mask & IN_ISDIR) != 0))
          changed = (fs::path(folder->second) / event->name).string();
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  // Waits until the files have been quiet a moment.
  void Settle() {
    pollfd quiet{fd_, POLLIN, 0};
    while (::poll(&quiet, 1, kSettleMs) > 0)
      static_cast<void>(Changed());
  }

 private:
  int fd_ = -1;
  std::map<int, std::map<std::string, std::string>> names_;  // by watch: name -> file
  std::map<int, std::string> folders_;                       // by watch: a folder read
};

int StatusOf(int wait) {
  if (WIFEXITED(wait)) return WEXITSTATUS(wait);
  if (WIFSIGNALED(wait)) return kSignalled + WTERMSIG(wait);
  return kNothingShown;
}

// Our end of the socket the reader tells its pages through, and its end.
struct ReportSockets {
  int ours = -1, theirs = -1;
  ~ReportSockets() {
    for (const int fd : {ours, theirs})
      if (fd >= 0) ::close(fd);
  }
};

// Each end moved clear of the standard descriptors and the reader's number.
bool MakeReportSockets(ReportSockets& sockets) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  sockets.ours = ::fcntl(pair[0], F_DUPFD_CLOEXEC, kAboveStandard);
  sockets.theirs = ::fcntl(pair[1], F_DUPFD_CLOEXEC, kAboveStandard);
  ::close(pair[0]);
  ::close(pair[1]);
  if (sockets.ours < 0 || sockets.theirs < 0) return false;
  ::fcntl(sockets.ours, F_SETFL, O_NONBLOCK);
  ::shutdown(sockets.ours, SHUT_WR);
  return true;
}

class ReaderRun {
 public:
  ReaderRun() = default;
  ReaderRun(const ReaderRun&) = delete;
  ReaderRun& operator=(const ReaderRun&) = delete;

  // Starts the reader on the document at the chapter; the pages it shows are
  // told through the socket when report.
  bool Start(const std::string& reader, const std::string& document, const std::string& chapter,
             bool report) {
    std::vector<std::string> args = {reader, "--trust"};
    if (!chapter.empty()) {
      args.push_back("--chapter");
      args.push_back(chapter);
    }
    args.push_back(document);
    std::vector<std::string> environment;
    const std::string variable = std::string(platform::kPageReportVariable) + "=";
    for (char** e = environ; *e != nullptr; ++e)
      if (!std::string_view(*e).starts_with(variable)) environment.emplace_back(*e);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (report && MakeReportSockets(sockets_)) {
      environment.push_back(variable + std::to_string(kReportDescriptor));
      posix_spawn_file_actions_adddup2(&actions, sockets_.theirs, kReportDescriptor);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> argv, envp;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    const int error =
        ::posix_spawn(&pid_, reader.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (sockets_.theirs >= 0) {
      ::close(sockets_.theirs);
      sockets_.theirs = -1;
    }
    if (error != 0) {
      Say("cannot start the reader " + reader + ": " + std::strerror(error));
      pid_ = -1;
      return false;
    }
    return true;
  }

  pid_t pid() const { return pid_; }
  int report() const { return sockets_.ours; }
  const std::string& page() const { return page_; }

  // The names told so far: the last whole line is the page on view.
  void ReadReport() {
    char buffer[512];
    for (;;) {
      const ssize_t got = ::read(sockets_.ours, buffer, sizeof buffer);
      if (got <= 0) return;
      pending_.append(buffer, static_cast<std::size_t>(got));
      for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        if (end <= kLongestName) page_ = pending_.substr(0, end);
        pending_.erase(0, end + 1);
      }
      if (pending_.size() > kLongestName) pending_.clear();
    }
  }

  // Whether the reader has ended; its status then.
  std::optional<int> Ended() {
    int wait = 0;
    if (::waitpid(pid_, &wait, WNOHANG) != pid_) return std::nullopt;
    pid_ = -1;
    return StatusOf(wait);
  }

  // Ends the reader with signal and waits for it.
  void Stop(int signal) {
    if (pid_ < 0) return;
    ::kill(pid_, signal);
    int wait = 0;
    while (::waitpid(pid_, &wait, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (sockets_.ours >= 0) ReadReport();
  }

 private:
  pid_t pid_ = -1;
  ReportSockets sockets_;
  std::string pending_, page_;
};

enum class Turn : std::uint8_t { kQuit, kChanged, kSignal };

struct Outcome {
  Turn turn;
  int value = 0;     // the reader's status, or the signal
  std::string file;  // the file that changed
};

// Waits for the reader to end, a signal, or a change to a file read.
Outcome WhileReading(ReaderRun& reader, SignalReader& signals, FileWatch* watch) {
  for (;;) {
    std::array<pollfd, 3> fds = {{{signals.fd(), POLLIN, 0},
                                  {reader.report(), POLLIN, 0},
                                  {watch ? watch->fd() : -1, POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
      return {Turn::kSignal, SIGTERM, {}};
    if (fds[1].revents != 0) reader.ReadReport();
    while (const std::optional<int> signal = signals.Next()) {
      if (Ending(*signal)) {
        reader.Stop(*signal);
        return {Turn::kSignal, *signal, {}};
      }
      if (const std::optional<int> status = reader.Ended()) return {Turn::kQuit, *status, {}};
    }
    if (fds[2].revents == 0) continue;
    if (std::optional<std::string> file = watch->Changed()) {
      watch->Settle();
      reader.Stop(SIGTERM);
      return {Turn::kChanged, 0, std::move(*file)};
    }
  }
}

// Waits for a change to a file read, or a signal.
Outcome UntilChanged(SignalReader& signals, FileWatch& watch) {
  for (;;) {
    std::array<pollfd, 2> fds = {{{signals.fd(), POLLIN, 0}, {watch.fd(), POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
      return {Turn::kSignal, SIGTERM, {}};
    while (const std::optional<int> signal = signals.Next())
      if (Ending(*signal)) return {Turn::kSignal, *signal, {}};
    if (fds[1].revents == 0) continue;
    if (std::optional<std::string> file = watch.Changed()) {
      watch.Settle();
      return {Turn::kChanged, 0, std::move(*file)};
    }
  }
}

// A name as the reader looks it up: its first 20 characters, blank-padded.
std::string Key(std::string name) {
  name.resize(DocFormat::kNameSize, ' ');
  return name;
}

bool Holds(const std::vector<authoring::Chapter>& chapters, const std::string& utf8) {
  const std::string key = Key(platform::Cp437FromUtf8(utf8));
  for (const authoring::Chapter& chapter : chapters)
    if (Key(chapter.entry().name) == key) return true;
  return false;
}

// The whole run; signal is set when one ends it.
int Run(const PreviewRequest& request, const PreviewBuilder& build, int& signal) {
  SignalReader signals;
  if (!signals.ok()) {
    Say(std::string("cannot wait for signals: ") + std::strerror(errno));
    return kNothingShown;
  }
  authoring::ScratchDirectory scratch("texopal-read");
  if (!scratch.made()) {
    Say("cannot make a directory in the temporary directory (TMPDIR)");
    return kNothingShown;
  }
  const std::string document = scratch.File(fs::path(request.source).stem().string() + ".txp");
  std::string chapter = request.chapter;
  std::unique_ptr<FileWatch> watch;
  for (bool first = true;; first = false) {
    // The files of the last build stay watched while this one reads them: a
    // change meanwhile is not missed.
    const std::unique_ptr<FileWatch> during = std::move(watch);
    const PreviewBuild built = build();
    if (request.watch) watch = std::make_unique<FileWatch>(built.files);
    Outcome outcome{Turn::kQuit, kSourceErrors, {}};
    if (std::optional<std::string> file = during ? during->Changed() : std::nullopt) {
      watch->Settle();
      outcome = {Turn::kChanged, 0, std::move(*file)};
    } else if (!built.ok) {
      if (!request.watch) return kSourceErrors;
      Say("the reader opens again once " + request.source +
          " builds; waiting for a change (Ctrl-C ends)");
      outcome = UntilChanged(signals, *watch);
    } else {
      try {
        const authoring::WriteResult written =
            authoring::WriteDataFile(document, authoring::BuildDocument(built.chapters, 0));
        if (!written) {
          Say("cannot write the document: " + written.problem);
          return kNothingShown;
        }
      } catch (const authoring::WriteError& e) {
        Say(std::string("cannot write the document: ") + e.what());
        return kNothingShown;
      }
      if (!chapter.empty() && !Holds(built.chapters, chapter)) {
        if (first) {
          Say("no chapter of " + request.source + " is named \"" + chapter + "\"");
          return kSourceErrors;
        }
        Say("no chapter is named \"" + chapter + "\" now: the reader starts at its first page");
        chapter.clear();
      }
      ReaderRun reader;
      if (!reader.Start(request.reader, document, chapter, request.watch)) return kNothingShown;
      outcome = WhileReading(reader, signals, watch.get());
      if (!reader.page().empty()) chapter = reader.page();
    }
    switch (outcome.turn) {
      case Turn::kQuit:
        return outcome.value;
      case Turn::kSignal:
        signal = outcome.value;
        return kSignalled + outcome.value;
      case Turn::kChanged:
        Say(outcome.file + " changed: building " + request.source + " again");
        break;
    }
  }
}

}  // namespace

int Preview(const PreviewRequest& request, const PreviewBuilder& build) {
  int signal = 0;
  const int status = Run(request, build, signal);
  if (signal != 0) {
    // Everything is removed: the signal now ends texopal as it would have.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
  }
  return status;
}

}  // namespace texopal
