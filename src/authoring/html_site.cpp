// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/html_site.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <span>

#include "authoring/html_assets.h"
#include "document/format.h"
#include "document/memv_vars.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "viewer/memv_more.h"

namespace texopal {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHomeName = MemvVars::kHomeChapterName;
constexpr std::string_view kHelpName = "Aide/Help";
constexpr std::size_t kMaxStem = 48;
constexpr char kTextPage = DocFormat::kTextChapter;
constexpr char kNotePage = DocFormat::kNoteChapter;
constexpr char kScriptPage = DocFormat::kScriptChapter;

// The VGA palette: the 16 colours of the text screen's attributes.
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
constexpr std::uint8_t kForeground = 0x0F, kBackgroundShift = 4, kBackground = 0x07;

std::string Hex2(unsigned value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02x", value & 0xFF);
  return text;
}

std::string ClassOf(std::uint8_t attr) {
  return "c" + Hex2(attr);
}

// The VGA colours, whose levels are 00, 55, AA and FF, in CSS's three digits.
std::string ShortColour(std::size_t index) {
  const char* const colour = kPalette[index];
  return {'#', colour[1], colour[3], colour[5]};
}

std::string Colours(std::uint8_t a) {
  return "{color:" + ShortColour(a & kForeground) +
         ";background:" + ShortColour((a >> kBackgroundShift) & kBackground) + "}\n";
}

void AppendEscaped(std::string& out, std::string_view utf8) {
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

std::string Escaped(std::string_view utf8) {
  std::string out;
  AppendEscaped(out, utf8);
  return out;
}

std::string Html(std::string_view cp437) {
  return Escaped(platform::Utf8FromCp437(cp437));
}

// The letter an accented CP437 letter is written without its accent.
char PlainLetter(std::uint8_t code) {
  static const std::string_view kAccented =
      "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F\x90\x91\x92\x93\x94\x95"
      "\x96\x97\x98\x99\x9A\xA0\xA1\xA2\xA3\xA4\xA5";
  static const std::string_view kPlain = "cueaaaaceeeiiiaaeeeooouuyouaiouun";
  const std::size_t at = kAccented.find(static_cast<char>(code));
  if (at != std::string_view::npos) return kPlain[at];
  if (std::isalnum(code)) return static_cast<char>(std::tolower(code));
  return '-';
}

std::string Stem(std::string_view name) {
  std::string stem;
  for (char c : name) {
    const char plain = PlainLetter(static_cast<std::uint8_t>(c));
    if (plain == '-' && (stem.empty() || stem.back() == '-')) continue;
    stem += plain;
  }
  while (!stem.empty() && stem.back() == '-')
    stem.pop_back();
  if (stem.size() > kMaxStem) stem.resize(kMaxStem);
  return stem.empty() ? "page" : stem;
}

// A character in its own background colour shows nothing (the reader
// erases text so): it is a blank, as the terminal shows it, and out of
// copied text. A blank shows its background only.
bool Hidden(std::uint8_t attr) {
  return (attr & kForeground) == ((attr >> kBackgroundShift) & kBackground);
}

std::uint8_t BackgroundOf(std::uint8_t attr) {
  return (attr >> kBackgroundShift) & kBackground;
}

bool IsBlank(const ScreenCell& cell) {
  return cell.character == ' ' || cell.character == 0 || Hidden(cell.attribute);
}

// Whether the attribute's colours show the cell as it is.
bool ShowsIn(std::uint8_t attr, const ScreenCell& cell) {
  return IsBlank(cell) ? BackgroundOf(attr) == BackgroundOf(cell.attribute)
                       : attr == cell.attribute;
}

// The attribute that shows the most cells: the container's own colours,
// in which text needs no element of its own.
std::uint8_t BaseOf(const std::vector<std::vector<ScreenCell>>& rows) {
  std::array<int, 256> text{};      // non-blank cells, by attribute
  std::array<int, 8> blanks{};      // blanks, by background
  std::array<bool, 256> present{};  // attributes that appear
  for (const auto& row : rows) {
    for (const ScreenCell& cell : row) {
      present[cell.attribute] = true;
      if (IsBlank(cell)) {
        ++blanks[BackgroundOf(cell.attribute)];
      } else {
        ++text[cell.attribute];
      }
    }
  }
  int best = -1;
  std::uint8_t base = 0;
  for (int a = 0; a < 256; ++a) {
    const auto attr = static_cast<std::uint8_t>(a);
    const int shown = present[attr] ? text[attr] + blanks[BackgroundOf(attr)] : -1;
    if (shown > best) {
      best = shown;
      base = attr;
    }
  }
  return base;
}

// A run of cells of one look: its attribute and its text.
struct Run {
  std::uint8_t attr = 0;
  std::string text;
};

// The cells as runs of one look: a blank joins the run it follows when its
// background is the run's (text in another colour with the same background
// takes it over), else starts one in the base colours where they show it.
std::vector<Run> RunsOf(std::span<const ScreenCell> cells, std::uint8_t base) {
  std::vector<Run> runs;
  bool blanksOnly = false;  // the last run holds blanks only so far
  for (const ScreenCell& cell : cells) {
    const bool blank = IsBlank(cell);
    Run* const last = runs.empty() ? nullptr : &runs.back();
    const bool sameBackground =
        last != nullptr && BackgroundOf(last->attr) == BackgroundOf(cell.attribute);
    if (last != nullptr && blank && sameBackground) {
      // A blank joins the run it follows.
    } else if (last != nullptr && !blank && cell.attribute == last->attr) {
      blanksOnly = false;
    } else if (last != nullptr && !blank && blanksOnly && sameBackground) {
      last->attr = cell.attribute;  // blanks of its background, then its text
      blanksOnly = false;
    } else {
      runs.push_back({blank && ShowsIn(base, cell) ? base : cell.attribute, {}});
      blanksOnly = blank;
    }
    platform::AppendGlyphUtf8(runs.back().text, blank ? ' ' : cell.character);
  }
  return runs;
}

void AppendRuns(std::string& out, const std::vector<Run>& runs, std::uint8_t base) {
  for (const Run& run : runs) {
    if (run.attr != base) out += "<span class=\"" + ClassOf(run.attr) + "\">";
    AppendEscaped(out, run.text);
    if (run.attr != base) out += "</span>";
  }
}

struct Anchor {
  std::size_t first = 0, last = 0;
  std::string open;  // the tag that opens it, without its closing ">"
  bool selected = false;
  std::string close = "</a>";
};
// Anchors by screen row, their columns 0-based on the screen.
using RowAnchors = std::map<int, std::vector<Anchor>>;

// One row: cells in the base colours as bare text, others in elements of
// their colours, the anchors (sorted, not overlapping) around theirs; the
// blanks that end it in the base colours left out, the container's colour
// shows there.
void AppendRow(std::string& out, std::vector<ScreenCell> cells, const std::vector<Anchor>& anchors,
               std::uint8_t base, std::uint8_t linkAttr) {
  std::size_t end = cells.size();
  while (end > 0 && IsBlank(cells[end - 1]) && ShowsIn(base, cells[end - 1]))
    --end;
  std::size_t at = 0;
  for (const Anchor& a : anchors) {
    if (a.first >= cells.size() || a.first < at) continue;
    const std::size_t last = std::min(a.last, cells.size() - 1);
    AppendRuns(out, RunsOf(std::span(cells).subspan(at, a.first - at), base), base);
    // The selection is the anchor's class: its cells keep the link's colour.
    if (a.selected) {
      for (std::size_t c = a.first; c <= last; ++c)
        cells[c].attribute = linkAttr;
    }
    const std::vector<Run> runs =
        RunsOf(std::span(cells).subspan(a.first, last - a.first + 1), base);
    // One run in other colours: the anchor carries them.
    const bool one = runs.size() == 1 && runs[0].attr != base;
    std::string classes = a.selected ? "sel" : "";
    if (one) classes += (classes.empty() ? "" : " ") + ClassOf(runs[0].attr);
    out += a.open;
    if (!classes.empty()) out += " class=\"" + classes + "\"";
    out += ">";
    if (one) {
      AppendEscaped(out, runs[0].text);
    } else {
      AppendRuns(out, runs, base);
    }
    out += a.close;
    at = last + 1;
  }
  if (at < end) AppendRuns(out, RunsOf(std::span(cells).subspan(at, end - at), base), base);
}

std::string Area(int rowFrom, int columnFrom, int rowTo, int columnTo) {
  return "grid-area:" + std::to_string(rowFrom) + "/" + std::to_string(columnFrom) + "/" +
         std::to_string(rowTo + 1) + "/" + std::to_string(columnTo + 1);
}

std::vector<ScreenCell> Cells(const ScreenRow& row, int first, int last) {
  return {row.begin() + (first - 1), row.begin() + last};
}

// The anchors of a screen row that fall in columns first..last, counted
// from first.
std::vector<Anchor> AnchorsIn(const RowAnchors& marks, int row, int first, int last) {
  std::vector<Anchor> anchors;
  const auto it = marks.find(row);
  if (it == marks.end()) return anchors;
  const auto from = static_cast<std::size_t>(first - 1), to = static_cast<std::size_t>(last - 1);
  for (Anchor a : it->second) {
    if (a.first < from || a.last > to) continue;
    a.first -= from;
    a.last -= from;
    anchors.push_back(a);
  }
  return anchors;
}

// Rows of cells as one element of the base colours, a line of text each.
void AppendLines(std::string& out, const std::vector<std::vector<ScreenCell>>& rows,
                 const std::vector<std::vector<Anchor>>& anchors, std::uint8_t base) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) out += "\n";
    AppendRow(out, rows[r], r < anchors.size() ? anchors[r] : std::vector<Anchor>{}, base, 0);
  }
}

// Screen rows from..to as blocks, one for each stretch of rows whose own
// colours are the same (a frame's edges, a key bar).
void AppendBand(std::string& out, const Screen& screen, const RowAnchors& marks, int from, int to,
                int first = 1, int last = kScreenColumns) {
  if (first > last) return;
  for (int top = from; top <= to;) {
    std::vector<std::vector<ScreenCell>> rows = {Cells(RowOf(screen, top), first, last)};
    std::vector<std::vector<Anchor>> anchors = {AnchorsIn(marks, top, first, last)};
    const std::uint8_t base = BaseOf(rows);
    int bottom = top;
    while (bottom < to) {
      std::vector<std::vector<ScreenCell>> next = {Cells(RowOf(screen, bottom + 1), first, last)};
      if (BaseOf(next) != base) break;
      rows.push_back(std::move(next[0]));
      anchors.push_back(AnchorsIn(marks, ++bottom, first, last));
    }
    out += "<div class=\"block " + ClassOf(base) + "\" style=\"" + Area(top, first, bottom, last) +
           "\">";
    AppendLines(out, rows, anchors, base);
    out += "</div>\n";
    top = bottom + 1;
  }
}

std::string FileOf(const std::map<std::string, std::string>& files, const std::string& name) {
  const auto it = files.find(name);
  return it == files.end() ? std::string() : it->second;
}

std::string NoteId(const std::string& file) {
  return "note-" + file.substr(0, file.find('.'));
}

// The window: every line of the chapter, the first screenful as the screen
// shows it, with its links; a row an element each, for the key script.
void AppendWindow(std::string& out, const ChapterView& v,
                  const std::map<std::string, std::string>& files,
                  const std::map<std::string, ChapterView>& notes,
                  std::vector<std::string>& warnings) {
  const std::size_t height = static_cast<std::size_t>(v.bottom - v.top + 1);
  const std::size_t count = std::max(height, v.lines.size());
  std::vector<std::vector<Anchor>> anchors(count);
  for (std::size_t i = 0; i < v.links.size(); ++i) {
    const ViewedLink& l = v.links[i];
    const std::string file = FileOf(files, l.chapter);
    if (file.empty()) {
      warnings.push_back(platform::Utf8FromCp437(v.name) + ": line " + std::to_string(l.line + 1) +
                         ": the link to \"" + platform::Utf8FromCp437(l.looksUp) +
                         "\" leads to no chapter; it stays text");
      continue;
    }
    Anchor a{l.first, l.last, "", v.selected == i};
    a.open = "<a href=\"" + file + "\"";
    if (notes.contains(l.chapter)) a.open += " data-note=\"" + NoteId(file) + "\"";
    anchors[l.line].push_back(a);
  }
  std::vector<std::vector<ScreenCell>> rows(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<ScreenCell>& cells = rows[i];
    if (i < v.lines.size()) cells = v.lines[i];
    // The first screenful is the screen's; what lies beyond the window's
    // right edge is there to scroll sideways to.
    if (i < height) {
      const std::vector<ScreenCell> shown =
          Cells(RowOf(v.screen, v.top + static_cast<int>(i)), v.left, v.right);
      if (cells.size() < shown.size()) cells.resize(shown.size());
      std::copy(shown.begin(), shown.end(), cells.begin());
    }
  }
  const std::uint8_t base = BaseOf(rows);
  const std::size_t width = static_cast<std::size_t>(v.right - v.left + 1);
  out += "<div class=\"window " + ClassOf(base) + "\" id=\"window\" data-width=\"" +
         std::to_string(width) + "\" style=\"" + Area(v.top, v.left, v.bottom, v.right) + "\">";
  for (std::size_t i = 0; i < count; ++i) {
    out += "<div>";
    AppendRow(out, rows[i], anchors[i], base, v.linkAttr);
    out += "</div>";
  }
  out += "</div>\n";
}

// What a key-bar entry does in the page: a link where one page is its
// target, else the key the script acts on.
struct BarEntry {
  bool extended;
  std::uint8_t code;
  std::string_view key;   // the key's name in the script
  std::string_view page;  // kHome, kIndex, kHelp: the page it opens
};
constexpr std::string_view kToHome = "home", kToIndex = "index", kToHelp = "help";
constexpr BarEntry kBarEntries[] = {
    {true, platform::kScanHome, "Home", ""},
    {true, platform::kScanEnd, "End", ""},
    {true, platform::kScanPgUp, "PageUp", ""},
    {true, platform::kScanPgDn, "PageDown", ""},
    {true, platform::kScanUp, "ArrowUp", ""},
    {true, platform::kScanDown, "ArrowDown", ""},
    {true, platform::kScanLeft, "ArrowLeft", ""},
    {true, platform::kScanRight, "ArrowRight", ""},
    {false, '\t', "Tab", ""},
    {true, platform::kScanTab, "Shift+Tab", ""},
    {false, '\r', "Enter", ""},
    {false, 0x1B, "Escape", ""},
    {true, platform::kScanCtrlPgDn, "", kToIndex},
    {true, platform::kScanCtrlHome, "", kToHome},
    {true, platform::kScanF1, "", kToHelp},
};

std::string BarTag(const MemvMore::BarKey& key, const std::map<std::string, std::string>& files) {
  for (const BarEntry& e : kBarEntries) {
    if (e.extended != key.extended || e.code != key.code) continue;
    if (e.page.empty()) return "<a data-key=\"" + std::string(e.key) + "\"";
    const std::string file = e.page == kToHome    ? std::string(kIndexFile)
                             : e.page == kToIndex ? std::string(kKeywordFile)
                                                  : FileOf(files, std::string(kHelpName));
    return file.empty() ? std::string() : "<a data-key href=\"" + file + "\"";
  }
  return {};
}

// The key bar's entries, each over the columns a click on the reader's bar
// gives its key from.
std::vector<Anchor> KeyBarAnchors(const std::map<std::string, std::string>& files) {
  std::vector<Anchor> anchors;
  for (int c = 1; c <= kScreenColumns;) {
    const std::optional<MemvMore::BarKey> key = MemvMore::StatusBarKey(c);
    int end = c;
    while (key && end < kScreenColumns) {
      const std::optional<MemvMore::BarKey> next = MemvMore::StatusBarKey(end + 1);
      if (!next || next->extended != key->extended || next->code != key->code) break;
      ++end;
    }
    const std::string tag = key ? BarTag(*key, files) : std::string();
    if (!tag.empty())
      anchors.push_back(
          {static_cast<std::size_t>(c - 1), static_cast<std::size_t>(end - 1), tag, false});
    c = end + 1;
  }
  return anchors;
}

// The counter's number, which the script rewrites as the window scrolls.
Anchor CounterAnchor(const ChapterView& v) {
  const auto first = static_cast<std::size_t>(v.counterColumn - 1);
  return {first, first + kCounterDigits - 1, "<span id=\"counter\"", false, "</span>"};
}

RowAnchors ScreenAnchors(const ChapterView& v, const std::map<std::string, std::string>& files) {
  RowAnchors marks;
  if (v.keyBar) marks[kScreenRows] = KeyBarAnchors(files);
  if (v.counterRow >= 1 && v.counterRow <= kScreenRows && v.counterColumn >= 1 &&
      v.counterColumn + kCounterDigits - 1 <= kScreenColumns)
    marks[v.counterRow].push_back(CounterAnchor(v));
  return marks;
}

void AppendScreen(std::string& out, const ChapterView& v,
                  const std::map<std::string, std::string>& files,
                  const std::map<std::string, ChapterView>& notes,
                  std::vector<std::string>& warnings) {
  const RowAnchors marks = ScreenAnchors(v, files);
  out += "<main class=\"screen\" id=\"screen\">\n";
  AppendBand(out, v.screen, marks, 1, v.top - 1);
  AppendBand(out, v.screen, marks, v.top, v.bottom, 1, v.left - 1);
  AppendWindow(out, v, files, notes, warnings);
  AppendBand(out, v.screen, marks, v.top, v.bottom, v.right + 1, kScreenColumns);
  AppendBand(out, v.screen, marks, v.bottom + 1, kScreenRows);
  out += "</main>\n";
}

// A note page as it opens: its frame, its shadow and its text, in a dialog.
void AppendNoteDialog(std::string& out, const std::string& file, const ChapterView& note) {
  const int top = std::max(1, note.top - 1), bottom = std::min(kScreenRows, note.bottom + 2);
  const int left = std::max(1, note.left - 1), right = std::min(kScreenColumns, note.right + 3);
  std::vector<std::vector<ScreenCell>> rows;
  for (int r = top; r <= bottom; ++r)
    rows.push_back(Cells(RowOf(note.screen, r), left, right));
  const std::uint8_t base = BaseOf(rows);
  out += "<dialog class=\"note " + ClassOf(base) + "\" id=\"" + NoteId(file) + "\">";
  AppendLines(out, rows, {}, base);
  out += "</dialog>\n";
}

std::string Head(const std::string& title, const std::string& extraCss) {
  return "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width\">\n<title>" +
         title + "</title>\n<link rel=\"stylesheet\" href=\"" + std::string(kStyleFile) + "\">\n" +
         (extraCss.empty() ? "" : "<style>\n" + extraCss + "</style>\n") + "</head>\n";
}

std::string BodyOpen(const std::map<std::string, std::string>& files) {
  std::string body = "<body data-home=\"" + std::string(kIndexFile) + "\" data-index=\"" +
                     std::string(kKeywordFile) + "\"";
  const std::string help = FileOf(files, std::string(kHelpName));
  if (!help.empty()) body += " data-help=\"" + help + "\"";
  return body + ">\n";
}

std::string Tail() {
  return "<script src=\"" + std::string(kScriptFile) + "\"></script>\n</body>\n</html>\n";
}

std::string InfoDialog(const ChapterView& v, const std::map<std::string, std::string>& files) {
  std::string info = "<dialog id=\"info\"><dl>";
  info += "<dt>Titre</dt><dd>" + Html(v.title) + "</dd>";
  info += "<dt>Auteur</dt><dd>" + Html(v.author) + "</dd>";
  info += "<dt>Date</dt><dd>" + Html(v.date) + "</dd>";
  info += "<dt>Lignes</dt><dd>" + std::to_string(v.totalLines) + "</dd>";
  info += std::string("<dt>Imprimable</dt><dd>") + (v.printable ? "oui" : "non") + "</dd>";
  info += "</dl>";
  const std::string more = FileOf(files, v.extraInfo);
  if (!more.empty())
    info += "<p><a href=\"" + more + "\">Informations suppl\xC3\xA9mentaires</a></p>";
  return info + "</dialog>\n";
}

std::string ScriptPage(const ChapterView& v, const std::map<std::string, std::string>& files,
                       std::vector<std::string>& warnings) {
  std::string body = BodyOpen(files);
  body += "<main class=\"script\"><h1>" + Html(v.name) +
          "</h1>\n<p>Cette page est un script : elle ne s'ex\xC3\xA9"
          "cute que dans le lecteur PAGIRANT.</p>\n";
  std::string list;
  for (const ViewedCall& call : v.calls) {
    const std::string file = FileOf(files, call.chapter);
    list += "<li>" + Escaped(call.keyword) + " ";
    if (file.empty()) {
      warnings.push_back(platform::Utf8FromCp437(v.name) + ": " + call.keyword + " names \"" +
                         platform::Utf8FromCp437(call.looksUp) + "\", which is no chapter");
      list += Html(call.looksUp);
    } else {
      list += "<a href=\"" + file + "\">" + Html(call.chapter) + "</a>";
    }
    list += "</li>\n";
  }
  if (!list.empty()) body += "<p>Elle m\xC3\xA8ne aux pages :</p>\n<ul>\n" + list + "</ul>\n";
  body += "<p><a href=\"" + std::string(kIndexFile) + "\">Sommaire</a></p>\n</main>\n";
  return Head(Html(v.name), "") + body + Tail();
}

bool WriteText(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return static_cast<bool>(out);
}

std::string PrintoutFile(const std::string& page) {
  return page.substr(0, page.rfind('.')) + ".txt";
}

}  // namespace

std::map<std::string, Road> Roads(const std::map<std::string, ChapterView>& views) {
  std::map<std::string, Road> roads;
  const std::string first(MemvVars::kFirstChapterName);
  const std::string start = views.contains(first) ? first : std::string(kHomeName);
  std::deque<std::string> next;
  if (views.contains(start)) {
    roads[start] = {};
    next.push_back(start);
  }
  // Breadth first: the first page to link a chapter, by the fewest links.
  while (!next.empty()) {
    const std::string name = next.front();
    next.pop_front();
    const ChapterView& v = views.at(name);
    if (v.kind != kTextPage) continue;  // only a text page's links are followed
    for (const ViewedLink& l : v.links) {
      const auto target = views.find(l.chapter);
      if (target == views.end() || target->second.kind == kScriptPage || roads.contains(l.chapter))
        continue;
      Road road = roads.at(name);
      road.push_back(name);
      roads.emplace(l.chapter, std::move(road));
      next.push_back(l.chapter);
    }
  }
  // What no link reaches (a key, the index) is opened from the first page.
  for (const auto& [name, v] : views) {
    if (!roads.contains(name)) roads[name] = roads.contains(start) ? Road{start} : Road{};
  }
  return roads;
}

Road ShortRoad(const Road& road, const std::string& name,
               const std::map<std::string, PaintedCells>& painted) {
  const auto cells = [&](const std::string& page, bool otherwise) {
    const auto it = painted.find(page);
    return it != painted.end() ? it->second : otherwise ? ~PaintedCells{} : PaintedCells{};
  };
  // before[j]: what the pages before step j paint; after: what step j on paints.
  std::vector<PaintedCells> before(road.size() + 1);
  for (std::size_t i = 0; i < road.size(); ++i)
    before[i + 1] = before[i] | cells(road[i], true);
  PaintedCells after = cells(name, false);
  std::size_t start = road.size();
  while (start > 0 && (before[start] & ~after).any())
    after |= cells(road[--start], false);
  return {road.begin() + static_cast<std::ptrdiff_t>(start), road.end()};
}

std::map<std::string, std::string> PageFileNames(const std::vector<std::string>& names) {
  std::map<std::string, std::string> files;
  std::set<std::string> taken = {std::string(kKeywordFile), std::string(kIndexFile)};
  for (const std::string& name : names) {
    if (name == kHomeName) files[name] = std::string(kIndexFile);
  }
  for (const std::string& name : names) {
    if (files.contains(name)) continue;
    const std::string stem = Stem(name);
    std::string file = stem + ".html";
    for (int n = 2; taken.contains(file); ++n)
      file = stem + "-" + std::to_string(n) + ".html";
    taken.insert(file);
    files[name] = file;
  }
  return files;
}

std::string ChapterPage(const ChapterView& v, const std::map<std::string, std::string>& files,
                        const std::map<std::string, ChapterView>& notes,
                        std::vector<std::string>& warnings) {
  if (v.kind == kScriptPage) return ScriptPage(v, files, warnings);
  std::string screen;
  AppendScreen(screen, v, files, notes, warnings);
  std::string dialogs;
  std::set<std::string> shown;
  for (const ViewedLink& l : v.links) {
    const auto note = notes.find(l.chapter);
    if (note == notes.end() || !shown.insert(l.chapter).second) continue;
    AppendNoteDialog(dialogs, FileOf(files, l.chapter), note->second);
  }
  std::string body = BodyOpen(files) + screen + dialogs + InfoDialog(v, files);
  const std::string file = FileOf(files, v.name);
  if (!v.printout.empty())
    body += "<p class=\"out\"><a href=\"" + PrintoutFile(file) + "\">Imprimer (texte)</a></p>\n";
  const std::string title = v.title.empty() ? Html(v.name) : Html(v.title);
  // The selected link's colours, which the key script moves with the selection.
  const std::string selection = v.links.empty() ? "" : "a.sel,a.sel span" + Colours(v.selectedAttr);
  return Head(title, selection) + body + Tail();
}

std::string KeywordPage(const Screen& screen, const std::map<std::string, std::string>& files) {
  std::string grid = "<main class=\"screen\" id=\"screen\">\n";
  AppendBand(grid, screen, {}, 1, kScreenRows);
  grid += "</main>\n<nav class=\"keywords\"><ul>\n";
  for (const auto& [name, file] : files)
    grid += "<li><a href=\"" + file + "\">" + Html(name) + "</a></li>\n";
  grid += "</ul></nav>\n";
  return Head("Index des mots-cl\xC3\xA9s", "") + BodyOpen(files) + grid + Tail();
}

std::string StyleSheet() {
  std::string css(kStyleSheet);
  css += "/* Each attribute's colours, shared by every page. */\n";
  for (int a = 0; a < 256; ++a)
    css += "." + ClassOf(static_cast<std::uint8_t>(a)) + Colours(static_cast<std::uint8_t>(a));
  return css;
}

std::string PrintoutText(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    const auto code = static_cast<std::uint8_t>(c);
    if (c == '\n' || c == '\r' || c == '\t' || c == '\f') {
      out += c;
    } else {
      platform::AppendGlyphUtf8(out, code);
    }
  }
  return out;
}

SiteResult WriteSite(const std::string& bookPath, const std::vector<std::string>& chapterNames,
                     const std::string& dir) {
  SiteResult result;
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) {
    result.problem = "cannot make " + dir + ": " + error.message();
    return result;
  }
  std::map<std::string, ChapterView> views;
  std::vector<std::string> pageNames;
  for (const std::string& name : chapterNames) {
    ChapterView v = ViewChapter(bookPath, name);
    if (!v.opened || (v.kind != kTextPage && v.kind != kNotePage && v.kind != kScriptPage))
      continue;
    pageNames.push_back(name);
    views[name] = std::move(v);
  }
  // Each page's screen as the reader leaves it at the end of its road, and
  // each note a page links to opened over that page. Only the end of a road
  // that paints what its start did is followed, so a page's screen takes a
  // few chapters to make however far it lies; one opened first is as seen.
  std::map<std::string, PaintedCells> painted;
  for (const auto& [name, v] : views) {
    if (v.kind != kScriptPage) painted.emplace(name, CellsPainted(bookPath, v));
  }
  const std::map<std::string, Road> roads = Roads(views);
  for (auto& [name, v] : views) {
    if (v.kind == kScriptPage) continue;
    const Road road = ShortRoad(roads.at(name), name, painted);
    if (!road.empty()) v.screen = ViewChapter(bookPath, name, road).screen;
  }
  std::map<std::string, std::map<std::string, ChapterView>> notesOver;
  for (const auto& [name, v] : views) {
    if (v.kind != kTextPage) continue;
    Road over = roads.at(name);
    over.push_back(name);
    for (const ViewedLink& l : v.links) {
      const auto note = views.find(l.chapter);
      if (note == views.end() || note->second.kind != kNotePage) continue;
      if (notesOver[name].contains(l.chapter)) continue;
      ChapterView opened = note->second;
      opened.screen = ViewChapter(bookPath, l.chapter, ShortRoad(over, l.chapter, painted)).screen;
      notesOver[name].emplace(l.chapter, std::move(opened));
    }
  }
  const std::map<std::string, std::string> files = PageFileNames(pageNames);
  auto write = [&](const std::string& file, std::string_view text) {
    if (!WriteText(fs::path(dir) / file, text)) {
      result.problem = "cannot write " + (fs::path(dir) / file).string();
      return false;
    }
    result.written.push_back(file);
    return true;
  };
  for (const auto& [name, v] : views) {
    const std::string& file = files.at(name);
    if (!write(file, ChapterPage(v, files, notesOver[name], result.warnings))) return result;
    if (!v.printout.empty() && !write(PrintoutFile(file), PrintoutText(v.printout))) return result;
  }
  if (const std::optional<Screen> index = ViewKeywordIndex(bookPath)) {
    if (!write(std::string(kKeywordFile), KeywordPage(*index, files))) return result;
  }
  if (!write(std::string(kStyleFile), StyleSheet()) || !write(std::string(kScriptFile), kKeyScript))
    return result;
  result.ok = true;
  return result;
}

}  // namespace texopal
