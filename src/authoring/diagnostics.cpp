// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/diagnostics.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/cp437.h"

namespace texopal {
namespace {

// Collects messages against a set of source texts and renders them as a compiler would. Messages
// are stored in the order reported; Format groups each error or warning with the notes after it,
// sorts the groups by place, then prints place, severity, message and excerpt. A source text is
// either an owned string or a private read-only mapping; both are read through view(), so quoting
// a line may fetch its pages from the file again. This array is indexed by the value of Severity
// and must keep that enum's order.
constexpr std::string_view kSeverityNames[] = {"error", "warning", "note"};
constexpr std::size_t kGutterWidth = 5;

std::string Place(const SourceFiles& files, const Location& where) {
  if (where.file == kNoFile) return "texopal";
  std::string place = files[where.file].path;
  if (where.line == 0) return place;
  place += ':' + std::to_string(where.line);
  if (where.column > 0) place += ':' + std::to_string(where.column);
  return place;
}

// The source line as shown under a message: tabs become one blank and each
// ill-formed UTF-8 sequence one replacement character, so the caret counts
// characters as the compiler does.
std::string Shown(std::string_view line) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string shown;
  for (std::size_t at = 0; at < line.size();) {
    const platform::Utf8Step step = platform::DecodeUtf8Step(line, at);
    if (step.fault != platform::Utf8Fault::kNone) {
      shown += kReplacement;
    } else if (line[at] == '\t') {
      shown += ' ';
    } else {
      shown += line.substr(at, step.length);
    }
    // A faulty sequence is stepped over by its own length too; the loop ends only because that
    // length is at least 1.
    at += step.length;
  }
  return shown;
}

std::string Gutter(std::string_view number) {
  // The sizes are unsigned, so the test keeps a number wider than the gutter from wrapping to a
  // huge count of blanks. "42" gets three blanks before it.
  std::string gutter(kGutterWidth > number.size() ? kGutterWidth - number.size() : 0, ' ');
  return gutter + std::string(number) + " | ";
}

void AppendExcerpt(std::string& out, const SourceFiles& files, const Location& where) {
  if (where.file == kNoFile || where.line == 0 || where.column == 0) return;
  const std::string_view line = files.Line(where.file, where.line);
  out += Gutter(std::to_string(where.line)) + Shown(line) + '\n';
  // Column 5 with length 3 gives four blanks, the caret and two tildes. Column 0 has returned
  // above, so the subtraction cannot wrap.
  out += Gutter("") + std::string(where.column - 1, ' ') + '^';
  if (where.length > 1) out += std::string(where.length - 1, '~');
  out += '\n';
}

void AppendIncludeChain(std::string& out, const SourceFiles& files, std::uint32_t file) {
  const char* lead = "In file included from ";
  // Walks outwards from the innermost include until a file that nothing included. Passing column 0
  // makes Place print just path and line.
  for (auto from = files[file].includedFrom; from; from = files[from->file].includedFrom) {
    out += lead + Place(files, Location{from->file, from->line, 0, 0}) + ":\n";
    lead = "                 from ";
  }
}

std::string Count(std::size_t n, std::string_view what) {
  return std::to_string(n) + ' ' + std::string(what) + (n == 1 ? "" : "s");
}

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the edit table is enough: after round i, row[j] is the distance between the first i
  // characters of a and the first j of b. "Tit" and "tot" come out 1 apart, since case is ignored.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saves the previous round's value before it is overwritten; the next column needs it as its
      // diagonal.
      const std::size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::optional<SourceText> SourceText::Map(int fd, std::size_t size, std::string_view cutShort,
                                          int status) {
  SourceText text;
  // mmap refuses a length of zero, so an empty file becomes an empty owned text.
  if (size == 0) return text;
  void* const at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (at == MAP_FAILED) return std::nullopt;
  // Set before the fault guard is made, so that the destructor unmaps the pages on the early
  // return below.
  text.mapped_ = static_cast<const char*>(at);
  text.size_ = size;
  text.fault_ = std::make_unique<authoring::MappedFault>(at, size, cutShort, status);
  if (!text.fault_->held()) return std::nullopt;  // unmapped as it goes
  ::madvise(at, size, MADV_SEQUENTIAL);           // read once, front to back
  return text;
}

// Nulling the other's pointer leaves a single owner; otherwise both destructors would unmap the
// same pages.
SourceText::SourceText(SourceText&& other) noexcept
    : owned_(std::move(other.owned_)),
      mapped_(std::exchange(other.mapped_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      fault_(std::move(other.fault_)) {}

SourceText& SourceText::operator=(SourceText&& other) noexcept {
  // Without this test, self-assignment would destroy the text and then move from the remains. The
  // move constructor is noexcept, so the rebuild cannot stop halfway.
  if (this != &other) {
    this->~SourceText();
    new (this) SourceText(std::move(other));
  }
  return *this;
}

SourceText::~SourceText() {
  if (mapped_ != nullptr) ::munmap(const_cast<char*>(mapped_), size_);
  fault_.reset();  // once nothing can be read there
}

void SourceText::Release(std::size_t end) const {
  if (mapped_ == nullptr) return;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Rounds down, keeping the page that end falls in: with 4096-byte pages, an end of 10000
  // releases 8192 bytes. The mapping itself stays, so views remain valid and reload from the file.
  const std::size_t whole = std::min(end, size_) / page * page;
  if (whole > 0) ::madvise(const_cast<char*>(mapped_), whole, MADV_DONTNEED);
}

// The index stays valid as more files are added, but a reference from operator[] may not, since
// the vector can move its elements.
std::uint32_t SourceFiles::Add(File file) {
  files_.push_back(std::move(file));
  return static_cast<std::uint32_t>(files_.size() - 1);
}

// Counts line ends from the start of the text, so the cost grows with the line number. A line past
// the end comes back empty.
std::string_view SourceFiles::Line(std::uint32_t file, std::uint32_t line) const {
  const std::string_view text = files_[file].text.view();
  std::size_t start = 0;
  for (std::uint32_t n = 1; n < line; ++n) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
  std::string_view rest = text.substr(start);
  // A last line without a newline works too: find gives npos and substr then takes all that is
  // left.
  rest = rest.substr(0, rest.find('\n'));
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  return rest;
}

void Diagnostics::Error(Location where, std::string message) {
  ++errors_;
  all_.push_back({Severity::kError, where, std::move(message)});
}

void Diagnostics::Warning(Location where, std::string message) {
  ++warnings_;
  all_.push_back({Severity::kWarning, where, std::move(message)});
}

// Not counted in the totals. A note is tied to its error or warning only by its place in all_, so
// it must be reported before the next one.
void Diagnostics::Note(Location where, std::string message) {
  all_.push_back({Severity::kNote, where, std::move(message)});
}

std::string Diagnostics::Format(const SourceFiles& files) const {
  // In the order of the sources, each error or warning with its notes;
  // what concerns a whole file after its lines.
  std::vector<std::vector<const Diagnostic*>> groups;
  for (const Diagnostic& d : all_) {
    // A note reported before any error or warning starts a group of its own, so front() below is
    // never called on an empty group.
    if (d.severity != Severity::kNote || groups.empty()) groups.emplace_back();
    groups.back().push_back(&d);
  }
  auto key = [](const std::vector<const Diagnostic*>& group) {
    const Location& w = group.front()->where;
    return std::tuple(w.file, w.line == 0 ? UINT32_MAX : w.line, w.column);
  };
  // Stable, so groups at the same place keep the order in which they were reported.
  std::stable_sort(groups.begin(), groups.end(),
                   [&](const auto& a, const auto& b) { return key(a) < key(b); });
  std::string out;
  std::uint32_t context = kNoFile;
  for (const auto& group : groups) {
    for (const Diagnostic* p : group) {
      const Diagnostic& d = *p;
      const std::uint32_t file = d.where.file;
      // Notes neither print an include chain nor change the context, so a note pointing into
      // another file does not make the chain appear again for the next error.
      if (d.severity != Severity::kNote && file != context) {
        if (file != kNoFile) AppendIncludeChain(out, files, file);
        context = file;
      }
      out += Place(files, d.where) + ": ";
      out += kSeverityNames[static_cast<std::size_t>(d.severity)];
      out += ": " + d.message + '\n';
      AppendExcerpt(out, files, d.where);
    }
  }
  if (errors_ + warnings_ > 0) {
    std::string count;
    if (errors_ > 0) count = Count(errors_, "error");
    if (warnings_ > 0) count += (count.empty() ? "" : " and ") + Count(warnings_, "warning");
    out += count + ".\n";
  }
  return out;
}

std::string Quoted(std::string_view cp437) {
  return '"' + platform::Utf8FromCp437(cp437) + '"';
}

}  // namespace texopal
