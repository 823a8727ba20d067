// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Runs a program in a pseudo-terminal under libvterm and measures what it
// shows: the time from exec, or from a key, until the expected cells are on
// the screen; the bytes it writes for a key; its resident memory.
//
// The steps run once to learn each screen (waiting until the program has been
// quiet for the settle time), then --runs more times, timed. A time is taken
// when the read that completed the expected cells returned; the pty is polled
// in a tight loop meanwhile; a screen that is already there when its step is
// reached is timed at that step. Exec is the child's clock just before execve.
//
// usage: pty_probe [--runs N] [--settle MS] [--env NAME=VALUE]... STEP... -- PROGRAM [ARG...]
//   text:LABEL[:FIRST-LAST]  until rows FIRST..LAST (all by default) hold the text of screen LABEL
//   full:LABEL               until every cell, text and colours, is that of screen LABEL
//   gap:LABEL:FROM:TO        the time between two screens matched earlier in the run, labelled
//                            as text and full steps report them (start.text, start.full)
//   key:NAME                 sends a key: down, up, pgdn, pgup, enter, esc, tab, home, end, a
//                            character, alt-C or ctrl-C; later times and bytes count from it
//   bytes:LABEL[:MS]         waits until the program has been quiet MS ms (150), then counts the
//                            bytes it wrote since the key
//   quiet:MS                 reads until the program has been quiet MS ms
//   rss:LABEL                the program's resident memory (VmRSS, kB)
//   exit:LABEL[:MS]          waits up to MS ms (5000) for the program to end: its exit code,
//                            128 + the signal that ended it, or -1 while it still runs
//   dump:LABEL               prints the screen, and the bytes since the key, C-escaped, to
//                            stderr (to check the steps and see where the bytes go)
// Prints a line per label: LABEL median min max count (ms, bytes or kB).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 25, kColumns = 80;
constexpr int kDefaultQuietMs = 150;
constexpr int kDefaultSettleMs = 800;
constexpr int kDefaultExitMs = 5000;
constexpr std::int64_t kBoundNs = 30'000'000'000;  // only a hung program reaches it
constexpr std::int64_t kNsPerMs = 1'000'000;

std::int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// A key as libvterm types it, so that the bytes follow the modes the program
// set (application cursor keys, for one).
struct Key {
  VTermKey key = VTERM_KEY_NONE;  // or a character
  std::uint32_t character = 0;
  VTermModifier modifiers = VTERM_MOD_NONE;
};

struct NamedKey {
  const char* name;
  VTermKey key;
};
constexpr std::array<NamedKey, 9> kKeys = {{{"down", VTERM_KEY_DOWN},
                                            {"up", VTERM_KEY_UP},
                                            {"pgdn", VTERM_KEY_PAGEDOWN},
                                            {"pgup", VTERM_KEY_PAGEUP},
                                            {"enter", VTERM_KEY_ENTER},
                                            {"esc", VTERM_KEY_ESCAPE},
                                            {"tab", VTERM_KEY_TAB},
                                            {"home", VTERM_KEY_HOME},
                                            {"end", VTERM_KEY_END}}};

// down, pgdn, ..., a character, or alt-C and ctrl-C for a character C.
Key KeyFor(std::string name) {
  Key key;
  if (name.starts_with("alt-") && name.size() == 5) key.modifiers = VTERM_MOD_ALT;
  if (name.starts_with("ctrl-") && name.size() == 6) key.modifiers = VTERM_MOD_CTRL;
  if (key.modifiers != VTERM_MOD_NONE) name = name.substr(name.find('-') + 1);
  for (const NamedKey& named : kKeys)
    if (name == named.name) key.key = named.key;
  if (key.key == VTERM_KEY_NONE && name.size() == 1)
    key.character = static_cast<unsigned char>(name[0]);
  if (key.key == VTERM_KEY_NONE && key.character == 0)
    throw std::invalid_argument("unknown key " + name);
  return key;
}

enum class StepKind { kText, kFull, kGap, kKey, kBytes, kQuiet, kRss, kDump, kExit };

struct Step {
  StepKind kind = StepKind::kText;
  std::string label;
  std::string from, to;  // a gap's screens
  int first = 1, last = kRows;
  int ms = kDefaultQuietMs;
  Key key;
};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

Step ParseStep(const std::string& arg) {
  const std::vector<std::string> p = Split(arg, ':');
  if (p.size() < 2) throw std::invalid_argument("bad step " + arg);
  Step step;
  step.label = p[1];
  if (p[0] == "text") {
    if (p.size() > 2) {
      const std::vector<std::string> rows = Split(p[2], '-');
      step.first = std::stoi(rows[0]);
      step.last = std::stoi(rows.back());
    }
  } else if (p[0] == "full") {
    step.kind = StepKind::kFull;
  } else if (p[0] == "gap" && p.size() == 4) {
    step.kind = StepKind::kGap;
    step.from = p[2];
    step.to = p[3];
  } else if (p[0] == "key") {
    step.kind = StepKind::kKey;
    step.key = KeyFor(p[1]);
  } else if (p[0] == "bytes") {
    step.kind = StepKind::kBytes;
    if (p.size() > 2) step.ms = std::stoi(p[2]);
  } else if (p[0] == "quiet") {
    step.kind = StepKind::kQuiet;
    step.ms = std::stoi(p[1]);
  } else if (p[0] == "rss") {
    step.kind = StepKind::kRss;
  } else if (p[0] == "dump") {
    step.kind = StepKind::kDump;
  } else if (p[0] == "exit") {
    step.kind = StepKind::kExit;
    step.ms = p.size() > 2 ? std::stoi(p[2]) : kDefaultExitMs;
  } else {
    throw std::invalid_argument("bad step " + arg);
  }
  return step;
}

using Screen = std::vector<VTermScreenCell>;

bool SameText(const VTermScreenCell& a, const VTermScreenCell& b) {
  const std::uint32_t ca = a.chars[0] == 0 ? ' ' : a.chars[0];
  const std::uint32_t cb = b.chars[0] == 0 ? ' ' : b.chars[0];
  return ca == cb;
}

bool IsBlank(const VTermScreenCell& cell) {
  return cell.chars[0] == 0 || cell.chars[0] == ' ';
}

// A blank shows only its background (the foreground, under reverse video).
VTermColor Shown(VTermScreenCell cell) {
  return cell.attrs.reverse ? cell.fg : cell.bg;
}

// Cells that look the same: a blank's foreground does not show.
bool SameCell(VTermScreenCell a, VTermScreenCell b) {
  if (IsBlank(a) && IsBlank(b)) {
    VTermColor shownA = Shown(a), shownB = Shown(b);
    return a.attrs.underline == b.attrs.underline && vterm_color_is_equal(&shownA, &shownB);
  }
  return SameText(a, b) && a.attrs.bold == b.attrs.bold && a.attrs.underline == b.attrs.underline &&
         a.attrs.blink == b.attrs.blink && a.attrs.reverse == b.attrs.reverse &&
         vterm_color_is_equal(&a.fg, &b.fg) && vterm_color_is_equal(&a.bg, &b.bg);
}

class Session {
 public:
  Session(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
          bool spin)
      : spin_(spin) {
    vt_ = vterm_new(kRows, kColumns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &Session::Reply, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    Start(argv, environment);
  }
  ~Session() {
    if (!exitCode_) {
      kill(pid_, SIGKILL);
      while (Read(0)) {
      }
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    vterm_free(vt_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The emulator writes the key's bytes to the program through Reply.
  void Send(const Key& key) {
    originNs_ = NowNs();
    bytes_ = 0;
    output_.clear();
    if (key.key != VTERM_KEY_NONE) {
      vterm_keyboard_key(vt_, key.key, key.modifiers);
    } else {
      vterm_keyboard_unichar(vt_, key.character, key.modifiers);
    }
  }

  // Reads until the condition holds; the clock of the read that made it so,
  // or of this call when it already held.
  template <typename Condition>
  std::int64_t WaitFor(Condition condition) {
    std::int64_t arrivedNs = NowNs();
    const std::int64_t endNs = NowNs() + kBoundNs;
    while (!condition()) {
      if (closed_ || NowNs() > endNs) throw std::runtime_error("the expected screen never came");
      if (Read(spin_ ? 0 : 100)) arrivedNs = lastReadNs_;
    }
    return arrivedNs;
  }

  double MsSinceOrigin(std::int64_t ns) const {
    return static_cast<double>(ns - originNs_) / kNsPerMs;
  }

  void Quiet(int ms) {
    while (Read(ms)) {
    }
  }

  Screen Capture() const {
    Screen cells(kRows * kColumns);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c)
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &cells[At(r + 1, c + 1)]);
    return cells;
  }

  // Rows first..last as in the reference, the last row first: that one is drawn last.
  bool Matches(const Screen& reference, int first, int last, bool full) const {
    for (int r = last; r >= first; --r) {
      for (int c = kColumns; c >= 1; --c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
        const VTermScreenCell& want = reference[At(r, c)];
        if (full ? !SameCell(cell, want) : !SameText(cell, want)) return false;
      }
    }
    return true;
  }

  std::size_t Bytes() const { return bytes_; }

  // The exit code once the program has ended within ms, else -1.
  int WaitExit(int ms) {
    const std::int64_t endNs = NowNs() + ms * kNsPerMs;
    while (!exitCode_ && NowNs() < endNs) {
      Read(10);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_)
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return exitCode_.value_or(-1);
  }

  // The cells that differ from the reference, for a screen that never came.
  void ShowDifferences(const Screen& reference) const {
    const Screen now = Capture();
    int shown = 0;
    for (std::size_t i = 0; i < now.size() && shown < 20; ++i) {
      if (SameCell(now[i], reference[i])) continue;
      ++shown;
      const auto colour = [](const VTermColor& c) {
        return VTERM_COLOR_IS_INDEXED(&c) ? static_cast<int>(c.indexed.idx) : -1;
      };
      std::fprintf(stderr, "row %zu column %zu: U+%04X fg %d bg %d, expected U+%04X fg %d bg %d\n",
                   i / kColumns + 1, i % kColumns + 1, now[i].chars[0], colour(now[i].fg),
                   colour(now[i].bg), reference[i].chars[0], colour(reference[i].fg),
                   colour(reference[i].bg));
    }
  }

  void Dump(const std::string& label) const {
    std::fprintf(stderr, "-- %s (%zu bytes since the key)\n", label.c_str(), bytes_);
    for (int r = 0; r < kRows; ++r) {
      char row[kColumns * 4 + 1];
      VTermRect rect{r, r + 1, 0, kColumns};
      const std::size_t n = vterm_screen_get_text(screen_, row, sizeof row - 1, rect);
      row[n] = 0;
      std::fprintf(stderr, "%2d|%s\n", r + 1, row);
    }
    std::string escaped;
    for (const char c : output_) {
      const auto u = static_cast<unsigned char>(c);
      if (u == 0x1b) {
        escaped += "\\e";
      } else if (u < 0x20 || u == 0x7f) {
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02x", u);
        escaped += code;
      } else {
        escaped += c;
      }
    }
    std::fprintf(stderr, "bytes: %s\n", escaped.c_str());
  }

  long ResidentKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string word;
    while (status >> word) {
      if (word == "VmRSS:") {
        long kb = 0;
        status >> kb;
        return kb;
      }
    }
    return -1;
  }

 private:
  static std::size_t At(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kColumns + column - 1);
  }

  static void Reply(const char* bytes, std::size_t length, void* user) {
    auto* session = static_cast<Session*>(user);
    if (!session->closed_) (void)!write(session->master_, bytes, length);
  }

  void Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    int clockPipe[2];
    if (pipe2(clockPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) {
      for (const std::string& pair : environment)
        putenv(const_cast<char*>(pair.c_str()));
      std::vector<char*> args;
      for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      const std::int64_t execNs = NowNs();
      (void)!write(clockPipe[1], &execNs, sizeof execNs);
      execvp(args[0], args.data());
      std::perror(args[0]);
      _exit(127);
    }
    close(clockPipe[1]);
    if (read(clockPipe[0], &originNs_, sizeof originNs_) != sizeof originNs_)
      throw std::runtime_error("no exec time");
    close(clockPipe[0]);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  // Waits up to timeoutMs for output, then takes all there is; false when
  // nothing came.
  bool Read(int timeoutMs) {
    if (closed_) return false;
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return false;
    bool got = false;
    std::array<char, 65536> buffer;
    for (;;) {
      const ssize_t n = read(master_, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      if (n <= 0) {  // EIO: the program has ended
        closed_ = true;
        break;
      }
      lastReadNs_ = NowNs();
      got = true;
      bytes_ += static_cast<std::size_t>(n);
      output_.append(buffer.data(), static_cast<std::size_t>(n));
      vterm_input_write(vt_, buffer.data(), static_cast<std::size_t>(n));
    }
    vterm_screen_flush_damage(screen_);
    return got;
  }

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  bool spin_ = true;
  bool closed_ = false;
  std::int64_t originNs_ = 0;
  std::int64_t lastReadNs_ = 0;
  std::size_t bytes_ = 0;
  std::string output_;  // since the key
  std::optional<int> exitCode_;
};

struct Options {
  int runs = 10;
  int settleMs = kDefaultSettleMs;
  bool spin = true;
  std::vector<std::string> environment;
  std::vector<Step> steps;
  std::vector<std::string> program;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--runs" && i + 1 < argc) {
      o.runs = std::atoi(argv[++i]);
    } else if (arg == "--settle" && i + 1 < argc) {
      o.settleMs = std::atoi(argv[++i]);
    } else if (arg == "--env" && i + 1 < argc) {
      o.environment.push_back(argv[++i]);
    } else if (arg == "--no-spin") {
      o.spin = false;
    } else {
      o.steps.push_back(ParseStep(arg));
    }
  }
  o.program.assign(argv + std::min(i + 1, argc), argv + argc);
  if (o.program.empty()) throw std::invalid_argument("no program after --");
  return o;
}

class Results {
 public:
  void Add(const std::string& label, double value) {
    if (values_.find(label) == values_.end()) order_.push_back(label);
    values_[label].push_back(value);
  }
  void Print() {
    for (const std::string& label : order_) {
      std::vector<double>& v = values_[label];
      std::sort(v.begin(), v.end());
      const std::size_t n = v.size();
      const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
      std::printf("%s %.3f %.3f %.3f %zu\n", label.c_str(), median, v.front(), v.back(), n);
    }
  }

 private:
  std::vector<std::string> order_;
  std::map<std::string, std::vector<double>> values_;
};

// One run of the steps; the first (learning) run fills the screens.
void Run(const Options& o, bool learning, std::map<std::string, Screen>& screens,
         Results& results) {
  Session session(o.program, o.environment, o.spin);
  std::map<std::string, std::int64_t> matchedNs;  // by result label
  for (const Step& step : o.steps) {
    switch (step.kind) {
      case StepKind::kText:
      case StepKind::kFull: {
        const bool full = step.kind == StepKind::kFull;
        if (learning) {
          session.Quiet(o.settleMs);
          if (screens.find(step.label) == screens.end()) screens[step.label] = session.Capture();
          break;
        }
        const Screen& reference = screens.at(step.label);
        const int first = full ? 1 : step.first, last = full ? kRows : step.last;
        std::int64_t ns = 0;
        try {
          ns = session.WaitFor([&] { return session.Matches(reference, first, last, full); });
        } catch (const std::runtime_error&) {
          session.Dump(step.label + ", never matched");
          session.ShowDifferences(reference);
          throw;
        }
        const std::string label = step.label + (full ? ".full" : ".text");
        matchedNs[label] = ns;
        results.Add(label, session.MsSinceOrigin(ns));
        break;
      }
      case StepKind::kGap:
        if (!learning) {
          results.Add(
              step.label,
              static_cast<double>(matchedNs.at(step.to) - matchedNs.at(step.from)) / kNsPerMs);
        }
        break;
      case StepKind::kKey:
        session.Send(step.key);
        break;
      case StepKind::kBytes:
        session.Quiet(step.ms);
        results.Add(step.label, static_cast<double>(session.Bytes()));
        break;
      case StepKind::kQuiet:
        session.Quiet(step.ms);
        break;
      case StepKind::kRss:
        results.Add(step.label, static_cast<double>(session.ResidentKb()));
        break;
      case StepKind::kExit:
        results.Add(step.label, session.WaitExit(step.ms));
        break;
      case StepKind::kDump:
        if (learning) session.Dump(step.label);
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = ParseOptions(argc, argv);
    std::map<std::string, Screen> screens;
    Results results;
    for (int run = 0; run <= o.runs; ++run)
      Run(o, run == 0, screens, results);
    results.Print();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pty_probe: %s\n", error.what());
    return 1;
  }
  return 0;
}
