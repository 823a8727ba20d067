// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// texopal html on small documents: each page's grid holds, cell for cell,
// the screen the reader shows for its chapter on the scripted host; links
// are looked up as following them looks them up; file names are safe and
// unique.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "../viewer/reading_fixture.h"
#include "authoring/html_export.h"
#include "authoring/html_site.h"
#include "authoring/reader_view.h"

namespace {

using reading::Link;
using texopal::Screen;
using texopal::ScreenCell;

constexpr std::uint8_t kEnterKey = '\r';

// A page whose frame's box is rows top..bottom, columns left..right.
authoring::ChapterEntry Boxed(const std::string& name, char kind, std::uint16_t top,
                              std::uint16_t left, std::uint16_t bottom, std::uint16_t right) {
  authoring::ChapterEntry entry = reading::Page(name, kind);
  entry.frameTop = top;
  entry.frameLeft = left;
  entry.frameBottom = bottom;
  entry.frameRight = right;
  return entry;
}

std::vector<authoring::Chapter> Document(const std::vector<std::string>& moreHomeLines = {}) {
  authoring::Chapter home(reading::Page("Sommaire"));
  home.Tag("AL1", "Prix==Deux")
      .Text("Bienvenue")
      .Text(Link("Deux"))
      .Text(Link("Par ici", "Deux") + " et " + Link("Prix"))
      .Text(Link("Nulle part") + " " + Link("La note", "Note"));
  for (const std::string& line : moreHomeLines)
    home.Text(line);
  home.End();
  std::vector<std::string> lines = reading::Numbered(30);
  lines.push_back(Link("Sommaire"));
  authoring::ChapterEntry noteEntry = Boxed("Note", 'N', 8, 20, 12, 60);
  noteEntry.frameShadow = 1;
  return {home, reading::TextPage("Deux", lines), reading::WithLines(noteEntry, {"Une note"})};
}

Screen ScreenOf(const platform::ScriptedHost& host) {
  Screen screen{};
  for (int r = 1; r <= texopal::kScreenRows; ++r) {
    for (int c = 1; c <= texopal::kScreenColumns; ++c)
      texopal::CellOf(screen, r, c) = {host.Character(r, c), host.Attribute(r, c)};
  }
  return screen;
}

std::string Decoded(std::string text) {
  for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at))
      text.replace(at, entity.size(), c);
  }
  return text;
}

// The cells of one line of a page: bare text in its container's colours,
// the rest in its elements' (a span's class, or a link's), a selected
// link's in the selection's colours.
std::vector<ScreenCell> LineCells(const std::string& content, std::uint8_t base,
                                  std::uint8_t selectedAttr) {
  const std::regex token(R"re(<(a|span)([^>]*)>|</(a|span)>|([^<]+))re");
  const std::regex colour(R"re(class="([^"]*\b)?c([0-9a-f]{2})\b)re");
  const std::regex selection(R"re(class="([^"]*\s)?sel[\s"])re");
  std::vector<std::uint8_t> colours = {base};
  bool selected = false;
  std::vector<ScreenCell> cells;
  for (auto t = std::sregex_iterator(content.begin(), content.end(), token);
       t != std::sregex_iterator(); ++t) {
    if ((*t)[1].matched) {
      const std::string attributes = (*t)[2];
      std::smatch found;
      colours.push_back(std::regex_search(attributes, found, colour)
                            ? static_cast<std::uint8_t>(std::stoi(found[2], nullptr, 16))
                            : colours.back());
      if ((*t)[1] == "a") selected = std::regex_search(attributes, selection);
    } else if ((*t)[3].matched) {
      if (colours.size() > 1) colours.pop_back();
      if ((*t)[3] == "a") selected = false;
    } else {
      const std::string text = Decoded((*t)[4]);
      for (std::size_t at = 0; at < text.size();) {
        const auto code = platform::Cp437FromUnicode(platform::DecodeUtf8(text, at).value_or(0));
        cells.push_back({code.value_or(0), selected ? selectedAttr : colours.back()});
      }
    }
  }
  return cells;
}

std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t to; (to = text.find(at, from)) != std::string::npos; from = to + 1)
    parts.push_back(text.substr(from, to - from));
  parts.push_back(text.substr(from));
  return parts;
}

// The lines of a block (its text lines) or of the window (its elements),
// from the end of its opening tag.
std::vector<std::string> LinesOf(const std::string& html, std::size_t from, bool window) {
  if (!window) {
    const std::size_t end = html.find("</div>", from);
    return Split(html.substr(from, end - from), '\n');
  }
  std::vector<std::string> lines;
  const std::regex row(R"(<div>(.*?)</div>)");
  const std::size_t end = html.find("</div>\n", from);
  const std::string rows = html.substr(from, end + 6 - from);
  for (auto it = std::sregex_iterator(rows.begin(), rows.end(), row); it != std::sregex_iterator();
       ++it)
    lines.push_back((*it)[1]);
  return lines;
}

// The screen a page's grid shows: its blocks placed by their grid areas,
// each cell a block's lines leave out in its own colours; the window's
// first rows.
Screen GridOf(const std::string& html, std::uint8_t selectedAttr) {
  Screen screen{};
  const std::regex block(
      R"re(<div class="(block|window) c([0-9a-f]{2})"[^>]*style="grid-area:(\d+)/(\d+)/(\d+)/(\d+)">)re");
  for (auto b = std::sregex_iterator(html.begin(), html.end(), block); b != std::sregex_iterator();
       ++b) {
    const auto base = static_cast<std::uint8_t>(std::stoi((*b)[2], nullptr, 16));
    const int top = std::stoi((*b)[3]), left = std::stoi((*b)[4]);
    const int bottom = std::stoi((*b)[5]) - 1, right = std::stoi((*b)[6]) - 1;
    const auto from = static_cast<std::size_t>((*b).position() + (*b).length());
    const std::vector<std::string> lines = LinesOf(html, from, (*b)[1] == "window");
    for (int r = top; r <= bottom; ++r) {
      const std::size_t i = static_cast<std::size_t>(r - top);
      const std::vector<ScreenCell> cells =
          i < lines.size() ? LineCells(lines[i], base, selectedAttr) : std::vector<ScreenCell>{};
      // What lies right of the block is hidden until it scrolls there.
      for (int c = left; c <= right; ++c) {
        const auto at = static_cast<std::size_t>(c - left);
        texopal::CellOf(screen, r, c) = at < cells.size() ? cells[at] : ScreenCell{' ', base};
      }
    }
  }
  return screen;
}

// The rows of a note's dialog, each cell its lines leave out in its colours.
std::vector<std::vector<ScreenCell>> DialogOf(const std::string& html, const std::string& id,
                                              std::size_t width) {
  const std::regex open("<dialog class=\"note c([0-9a-f]{2})\" id=\"" + id + "\">");
  std::smatch found;
  if (!std::regex_search(html, found, open)) return {};
  const auto base = static_cast<std::uint8_t>(std::stoi(found[1], nullptr, 16));
  const auto from = static_cast<std::size_t>(found.position() + found.length());
  const std::string dialog = html.substr(from, html.find("</dialog>", from) - from);
  std::vector<std::vector<ScreenCell>> rows;
  for (const std::string& line : Split(dialog, '\n')) {
    rows.push_back(LineCells(line, base, 0));
    rows.back().resize(width, ScreenCell{' ', base});
  }
  return rows;
}

// A cell as it looks: a character in its own background colour is a blank,
// and a blank shows its background only.
ScreenCell Look(ScreenCell cell) {
  if ((cell.attribute & 0x0F) == ((cell.attribute >> 4) & 0x07)) cell.character = ' ';
  if (cell.character == ' ' || cell.character == 0)
    cell = {' ', static_cast<std::uint8_t>(cell.attribute & 0x70)};
  return cell;
}

// The screen as a terminal shows it.
Screen Shown(Screen screen) {
  for (texopal::ScreenRow& row : screen) {
    for (ScreenCell& cell : row)
      cell = Look(cell);
  }
  return screen;
}

void ExpectSameCells(const Screen& expected, const Screen& actual) {
  for (int r = 1; r <= texopal::kScreenRows; ++r) {
    std::string want, got;
    for (const ScreenCell& cell : texopal::RowOf(expected, r))
      want += platform::Utf8FromCp437(std::string(1, static_cast<char>(cell.character))) + "/" +
              std::to_string(cell.attribute) + " ";
    for (const ScreenCell& cell : texopal::RowOf(actual, r))
      got += platform::Utf8FromCp437(std::string(1, static_cast<char>(cell.character))) + "/" +
             std::to_string(cell.attribute) + " ";
    EXPECT_EQ(want, got) << "row " << r;
  }
}

class HtmlExport : public reading::Reading {
 protected:
  // The reader's screen for the home page, and after the keys.
  Screen ReaderScreen(const std::vector<std::uint8_t>& keys,
                      const std::vector<authoring::Chapter>& chapters = Document()) {
    platform::ScriptedHost::Options options;
    options.mouse = false;
    Read(chapters, options);
    for (std::uint8_t key : keys) {
      host_->Char(key);
      host_->Run();
    }
    return ScreenOf(*host_);
  }

  // The reader's book, closed, exported as a web site; its directory, or
  // nothing when the export fails (said).
  std::filesystem::path ExportedSite() {
    const std::string book = path_;
    host_.reset();
    platform::dos::CloseAll();
    const std::filesystem::path dir = testimages::OwnTempDir() / "site";
    const texopal::SiteExport site = texopal::ExportSite(book, dir.string());
    EXPECT_TRUE(site.ok) << site.problem;
    return site.ok ? dir : std::filesystem::path();
  }

  std::string Page(const texopal::ChapterView& view, std::vector<std::string>& warnings) {
    const auto files = texopal::PageFileNames({"Sommaire", "Deux", "Note"});
    std::map<std::string, texopal::ChapterView> notes;
    return texopal::ChapterPage(view, files, notes, warnings);
  }
};

TEST_F(HtmlExport, EachPageHoldsTheReadersScreenCellForCell) {
  struct Case {
    std::string chapter;
    std::vector<std::uint8_t> keys;  // from the home page to it
  };
  for (const Case& c : {Case{"Sommaire", {}}, Case{"Deux", {kEnterKey}}}) {
    SCOPED_TRACE(c.chapter);
    const Screen reader = ReaderScreen(c.keys);
    const std::string book = path_;
    host_.reset();
    platform::dos::CloseAll();
    const texopal::ChapterView view = texopal::ViewChapter(book, c.chapter);
    ASSERT_TRUE(view.opened);
    ExpectSameCells(reader, view.screen);
    std::vector<std::string> warnings;
    ExpectSameCells(Shown(reader), Shown(GridOf(Page(view, warnings), view.selectedAttr)));
  }
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A page without a frame draws its window only: around it, and where its
// frame would be, the page that links to it stays, its link to it selected.
// The site shows the same, for a text page and for a note opened over the
// page.
TEST_F(HtmlExport, WhatAPageDoesNotDrawShowsThePageThatLinksIt) {
  authoring::ChapterEntry bare = Boxed("Sans cadre", 'T', 6, 10, 18, 70);
  bare.frameStyle = 0;
  authoring::ChapterEntry bareNote = Boxed("Note nue", 'N', 4, 4, 8, 40);
  bareNote.frameStyle = 0;
  std::vector<authoring::Chapter> chapters =
      Document({Link("Sans cadre") + " " + Link("Note nue")});
  chapters.push_back(reading::WithLines(bare, {"Sans cadre", Link("Sommaire")}));
  chapters.push_back(reading::WithLines(bareNote, {"Note sans cadre"}));
  constexpr std::uint8_t kTab = '\t';
  const Screen page = ReaderScreen({kTab, kTab, kTab, kTab, kTab, kEnterKey}, chapters);
  const Screen note = ReaderScreen({kTab, kTab, kTab, kTab, kTab, kTab, kEnterKey}, chapters);
  const std::string book = path_;
  const std::filesystem::path dir = ExportedSite();
  ASSERT_FALSE(dir.empty());

  const texopal::ChapterView view = texopal::ViewChapter(book, "Sans cadre");
  ExpectSameCells(Shown(page), Shown(GridOf(ReadText(dir / "sans-cadre.html"), view.selectedAttr)));

  // The dialog covers the note's frame and its shadow's place: rows 4 to 9,
  // columns 4 to 42.
  const auto dialog = DialogOf(ReadText(dir / "index.html"), "note-note-nue", 39);
  ASSERT_EQ(dialog.size(), 6u);
  const Screen shown = Shown(note);
  for (int r = 4; r <= 9; ++r) {
    const texopal::ScreenRow& row = texopal::RowOf(shown, r);
    std::vector<ScreenCell> looks;
    for (const ScreenCell& cell : dialog[static_cast<std::size_t>(r - 4)])
      looks.push_back(Look(cell));
    EXPECT_EQ(looks, std::vector<ScreenCell>(row.begin() + 3, row.begin() + 42)) << "row " << r;
  }
}

// Two pages without frames one after the other: the second's page shows the
// first's window around its own, the first's link to it selected, and the
// home page around both, as the reader does.
TEST_F(HtmlExport, WhatTwoPagesDoNotDrawShowsTheRoadBeforeThem) {
  authoring::ChapterEntry first = Boxed("Sans cadre", 'T', 6, 10, 18, 70);
  first.frameStyle = 0;
  authoring::ChapterEntry second = Boxed("Petit", 'T', 2, 2, 4, 30);
  second.frameStyle = 0;
  std::vector<authoring::Chapter> chapters = Document({Link("Sans cadre")});
  chapters.push_back(reading::WithLines(first, {Link("Petit"), "Sans cadre"}));
  chapters.push_back(reading::WithLines(second, {"Petit", Link("Sommaire")}));
  constexpr std::uint8_t kTab = '\t';
  const Screen page = ReaderScreen({kTab, kTab, kTab, kTab, kTab, kEnterKey, kEnterKey}, chapters);
  const std::string book = path_;
  const std::filesystem::path dir = ExportedSite();
  ASSERT_FALSE(dir.empty());
  const texopal::ChapterView view = texopal::ViewChapter(book, "Petit");
  ExpectSameCells(Shown(page), Shown(GridOf(ReadText(dir / "petit.html"), view.selectedAttr)));
}

// A road is followed from where what its pages paint is painted again after.
TEST(HtmlRoads, StartWhereThePagesBeforeArePaintedOver) {
  texopal::PaintedCells all, top, bottom, none;
  all.set();
  for (std::size_t i = 0; i < all.size() / 2; ++i)
    top.set(i);
  bottom = ~top;
  const std::map<std::string, texopal::PaintedCells> painted = {
      {"Plein", all}, {"Haut", top}, {"Bas", bottom}, {"Rien", none}};
  struct Case {
    texopal::Road road;
    std::string name;
    texopal::Road shortened;
  };
  const std::vector<Case> cases = {
      {{"Plein", "Haut"}, "Plein", {}},
      {{"Plein", "Haut"}, "Haut", {"Plein", "Haut"}},
      {{"Plein", "Haut", "Bas"}, "Haut", {"Bas"}},
      {{"Plein", "Haut", "Haut"}, "Bas", {"Haut"}},
      {{"Plein", "Bas", "Rien"}, "Haut", {"Bas", "Rien"}},
      {{"Haut", "Plein", "Rien"}, "Rien", {"Plein", "Rien"}},
      {{"Plein", "Inconnu", "Plein"}, "Rien", {"Plein"}},
      {{"Plein", "Inconnu", "Haut"}, "Bas", {"Haut"}},
      {{"Plein", "Inconnu", "Haut"}, "Haut", {"Plein", "Inconnu", "Haut"}},
      {{}, "Haut", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(texopal::ShortRoad(c.road, c.name, painted), c.shortened) << c.name;
}

TEST_F(HtmlExport, LinesBelowTheWindowAreTheRowsTheReaderScrollsTo) {
  ReaderScreen({kEnterKey});
  for (int i = 0; i < 3; ++i) {  // to the chapter's end
    host_->Extended(platform::kScanPgDn);
    host_->Run();
  }
  const Screen reader = ScreenOf(*host_);
  const std::string book = path_;
  host_.reset();
  platform::dos::CloseAll();
  const texopal::ChapterView view = texopal::ViewChapter(book, "Deux");
  ASSERT_EQ(view.lines.size(), 31u);
  // Each line below the first window is one of the window's rows now, in
  // its characters and colours (the last, its link selected, is left out).
  for (std::size_t i = 21; i < 30; ++i) {
    bool shown = false;
    for (int r = view.top; r <= view.bottom; ++r) {
      const auto& row = texopal::RowOf(reader, r);
      shown = shown ||
              std::equal(view.lines[i].begin(), view.lines[i].end(), row.begin() + view.left - 1);
    }
    EXPECT_TRUE(shown) << "line " << i + 1;
  }
  std::vector<std::string> warnings;
  const std::string html = Page(view, warnings);
  EXPECT_NE(html.find("Ligne 30"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"index.html\""), std::string::npos);
}

TEST_F(HtmlExport, LinksLeadWhereFollowingThemLeads) {
  const std::string book = testimages::WriteFile(
      "links.exe", authoring::AppendDocument(authoring::MzImage(kImage), Document()));
  const texopal::ChapterView view = texopal::ViewChapter(book, "Sommaire");
  struct Expected {
    std::string looksUp, chapter;
  };
  const std::vector<Expected> expected = {
      {"Deux", "Deux"}, {"Deux", "Deux"}, {"Prix", "Deux"}, {"Nulle part", ""}, {"Note", "Note"}};
  ASSERT_EQ(view.links.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(view.links[i].looksUp, expected[i].looksUp) << i;
    EXPECT_EQ(view.links[i].chapter, expected[i].chapter) << i;
  }
  ASSERT_TRUE(view.selected.has_value());
  EXPECT_EQ(*view.selected, 0u);

  const std::string dir = (testimages::OwnTempDir() / "site").string();
  const texopal::SiteExport site = texopal::ExportSite(book, dir);
  ASSERT_TRUE(site.ok) << site.problem;
  ASSERT_EQ(site.warnings.size(), 1u);
  EXPECT_NE(site.warnings[0].find("Nulle part"), std::string::npos);
  std::ifstream in(std::filesystem::path(dir) / "index.html");
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t from = html.find("id=\"window\"");
  const std::string window = html.substr(from, html.find("</div>\n", from) - from);
  const std::regex anchor(R"re(<a href="([^"]*)"[^>]*>(.*?)</a>)re");
  std::vector<std::string> hrefs;
  for (auto it = std::sregex_iterator(window.begin(), window.end(), anchor);
       it != std::sregex_iterator(); ++it) {
    hrefs.push_back((*it)[1]);
    EXPECT_EQ((*it)[2].str().find("Nulle part"), std::string::npos);
  }
  EXPECT_EQ(hrefs, (std::vector<std::string>{"deux.html", "deux.html", "deux.html", "note.html"}));
  // The missing target stays text; the note opens over the page.
  EXPECT_NE(window.find("Nulle part"), std::string::npos);
  EXPECT_TRUE(
      std::regex_search(html, std::regex("<dialog class=\"note c[0-9a-f]{2}\" id=\"note-note\">")));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / "deux.html"));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / texopal::kKeywordFile));
}

// Every file of the site a bare document makes is the same as the one the same
// document behind a copy makes.
TEST_F(HtmlExport, ABareDocumentGivesTheSiteOfItsCopy) {
  namespace fs = std::filesystem;
  const std::string copy = testimages::WriteFile(
      "copy.exe", authoring::AppendDocument(authoring::MzImage(kImage), Document()));
  const std::string bare =
      testimages::WriteFile("bare.txp", authoring::BuildDocument(Document(), 0));
  const fs::path copySite = testimages::OwnTempDir() / "copy-site";
  const fs::path bareSite = testimages::OwnTempDir() / "bare-site";
  ASSERT_TRUE(texopal::ExportSite(copy, copySite.string()).ok);
  const texopal::SiteExport site = texopal::ExportSite(bare, bareSite.string());
  ASSERT_TRUE(site.ok) << site.problem;
  auto text = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::size_t files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(copySite)) {
    ++files;
    EXPECT_EQ(text(bareSite / entry.path().filename()), text(entry.path()))
        << entry.path().filename();
  }
  EXPECT_GT(files, 3u);
  EXPECT_EQ(static_cast<std::size_t>(
                std::distance(fs::directory_iterator(bareSite), fs::directory_iterator())),
            files);
}

TEST_F(HtmlExport, ScriptPagesNameTheirCallsAndPrintableChaptersTheirPrintout) {
  std::vector<authoring::Chapter> chapters = Document();
  authoring::Chapter script(reading::Page("Script", 'E'));
  script.Tag("AL1", "Ici==Deux")
      .Text("CLS 7")
      .Text("BOUTON Ici")
      .Text("IMPRIME Deux")
      .Text("CHARGE Nulle")
      .End();
  chapters.push_back(script);
  const std::string book = testimages::WriteFile(
      "script.exe", authoring::AppendDocument(authoring::MzImage(kImage), chapters));

  const texopal::ChapterView view = texopal::ViewChapter(book, "Script");
  ASSERT_TRUE(view.opened);
  struct Expected {
    std::string keyword, looksUp, chapter;
  };
  const std::vector<Expected> expected = {
      {"BOUTON", "Ici", "Deux"}, {"IMPRIME", "Deux", "Deux"}, {"CHARGE", "Nulle", ""}};
  ASSERT_EQ(view.calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(view.calls[i].keyword, expected[i].keyword) << i;
    EXPECT_EQ(view.calls[i].looksUp, expected[i].looksUp) << i;
    EXPECT_EQ(view.calls[i].chapter, expected[i].chapter) << i;
  }
  std::vector<std::string> warnings;
  const auto files = texopal::PageFileNames({"Sommaire", "Deux", "Note", "Script"});
  const std::string html = texopal::ChapterPage(view, files, {}, warnings);
  EXPECT_NE(html.find("<li>BOUTON <a href=\"deux.html\">Deux</a></li>"), std::string::npos);
  EXPECT_NE(html.find("<li>CHARGE Nulle</li>"), std::string::npos);
  ASSERT_EQ(warnings.size(), 1u);

  // The printout is the reader's: every text line, not the end line.
  const texopal::ChapterView deux = texopal::ViewChapter(book, "Deux");
  EXPECT_NE(deux.printout.find("Ligne 1\r\n"), std::string::npos);
  EXPECT_NE(deux.printout.find("Ligne 30\r\n"), std::string::npos);
  EXPECT_NE(texopal::ChapterPage(deux, files, {}, warnings).find("href=\"deux.txt\""),
            std::string::npos);
  EXPECT_EQ(texopal::PrintoutText("\x82t\xC9\r\n\f"), "\xC3\xA9t\xE2\x95\x94\r\n\f");
}

// The reader prints a chapter by appending to a file: the export has it
// print into a directory of its own, made in TMPDIR and removed after, so no
// name in the shared temporary directory is printed to.
TEST_F(HtmlExport, APrintoutIsMadeInADirectoryOfItsOwn) {
  namespace fs = std::filesystem;
  const std::string book = testimages::WriteFile(
      "printout.exe", authoring::AppendDocument(authoring::MzImage(kImage), Document()));
  const fs::path tmp = testimages::OwnTempDir() / "tmp";
  fs::create_directories(tmp);
  const char* kept = std::getenv("TMPDIR");
  const std::string keptValue = kept ? kept : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, tmp.c_str(), IN_CREATE | IN_DELETE), 0);
  const texopal::ChapterView deux = texopal::ViewChapter(book, "Deux");
  std::vector<std::pair<std::uint32_t, std::string>> events;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      events.emplace_back(event->mask, event->len > 0 ? event->name : "");
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  if (kept) {
    ::setenv("TMPDIR", keptValue.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_NE(deux.printout.find("Ligne 30\r\n"), std::string::npos);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first, IN_CREATE | IN_ISDIR);
  EXPECT_TRUE(std::regex_match(events[0].second, std::regex("texopal-[A-Za-z0-9]{6}")))
      << events[0].second;
  EXPECT_EQ(events[1],
            std::pair(static_cast<std::uint32_t>(IN_DELETE | IN_ISDIR), events[0].second));
  EXPECT_TRUE(fs::is_empty(tmp));
}

// Row 25's entries, each over the cells a click on the reader's bar takes
// its key from: the script's keys, and plain links where a page is the key's
// target. The counter's number is marked for the script to rewrite.
TEST_F(HtmlExport, TheKeyBarsEntriesAndTheCounterAreMarked) {
  const std::string book = testimages::WriteFile(
      "bar.exe", authoring::AppendDocument(authoring::MzImage(kImage), Document()));
  const texopal::ChapterView view = texopal::ViewChapter(book, "Sommaire");
  std::vector<std::string> warnings;
  const auto files = texopal::PageFileNames({"Sommaire", "Deux", "Note", "Aide/Help"});
  const std::string html = texopal::ChapterPage(view, files, {}, warnings);
  // A script's entry names its key, a link its page.
  const std::regex entry(R"re(<a data-key(="[^"]*")?( href="[^"]*")?[^>]*>(.*?)</a>)re");
  const std::regex span("<[^>]*>");
  std::vector<std::pair<std::string, std::string>> entries;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), entry);
       it != std::sregex_iterator(); ++it) {
    const std::string what =
        (*it)[2].matched ? (*it)[2].str().substr(1) : "data-key" + (*it)[1].str();
    entries.emplace_back(what, Decoded(std::regex_replace((*it)[3].str(), span, "")));
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"data-key=\"Home\"", " Home"},
      {"data-key=\"End\"", "Fin"},
      {"data-key=\"PageUp\"", "\xE2\x96\xB2"},
      {"data-key=\"PageDown\"", "\xE2\x96\xBC"},
      {"data-key=\"ArrowUp\"", "\xE2\x86\x91"},
      {"data-key=\"ArrowDown\"", "\xE2\x86\x93"},
      {"data-key=\"ArrowLeft\"", "\xE2\x86\x90"},
      {"data-key=\"ArrowRight\"", "\xE2\x86\x92"},
      {"data-key=\"Tab\"", "Tab+"},
      {"data-key=\"Shift+Tab\"", "Tab-"},
      {"data-key=\"Enter\"", "<\xE2\x94\x80\xE2\x94\x98"},
      {"data-key=\"Escape\"", "Esc"},
      {"href=\"motscles.html\"", "^PgDn"},
      {"href=\"index.html\"", "^Home"},
      {"href=\"aide-help.html\"", " Aide F1 "},
  };
  EXPECT_EQ(entries, expected);
  // In the title's colours (grey, 70h), not the row's.
  EXPECT_NE(html.find("<span id=\"counter\" class=\"c70\">     1</span>"), std::string::npos);
  // Without a help page, F1 has nothing to open.
  const std::string bare = Page(view, warnings);
  EXPECT_EQ(bare.find("<a data-key href=\"aide-help.html\""), std::string::npos);
  EXPECT_NE(bare.find("<a data-key href=\"index.html\""), std::string::npos);
}

// A line wider than the window is kept whole, to scroll sideways to; the
// first screenful is still the reader's, cell for cell.
TEST_F(HtmlExport, LinesWiderThanTheWindowAreKeptWhole) {
  const std::string wide = "Debut" + std::string(90, '.') + "Fin de ligne";
  std::vector<authoring::Chapter> chapters = Document();
  chapters[1] = reading::TextPage("Deux", {"Court", wide, Link("Sommaire")});
  const std::string book = testimages::WriteFile(
      "wide.exe", authoring::AppendDocument(authoring::MzImage(kImage), chapters));
  const texopal::ChapterView view = texopal::ViewChapter(book, "Deux");
  ASSERT_TRUE(view.opened);
  ASSERT_EQ(view.lines.size(), 3u);
  for (const auto& line : view.lines)
    EXPECT_EQ(line.size(), 132u);
  std::string second;
  for (const ScreenCell& cell : view.lines[1])
    second += static_cast<char>(cell.character);
  EXPECT_EQ(second.substr(0, wide.size()), wide);
  std::vector<std::string> warnings;
  const std::string html = Page(view, warnings);
  EXPECT_NE(html.find("Fin de ligne"), std::string::npos);
  EXPECT_NE(html.find("data-width=\"" + std::to_string(view.right - view.left + 1) + "\""),
            std::string::npos);
  ExpectSameCells(Shown(view.screen), Shown(GridOf(html, view.selectedAttr)));

  // Lines that all fit keep the window's width.
  const texopal::ChapterView narrow = texopal::ViewChapter(book, "Sommaire");
  for (const auto& line : narrow.lines)
    EXPECT_EQ(line.size(), static_cast<std::size_t>(narrow.right - narrow.left + 1));
}

TEST(HtmlFileNames, AreSafeAndUnique) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Sommaire", "index.html"},
      {"\x90t\x82", "ete.html"},  // CP437 "Été"
      {"\x82t\x82", "ete-2.html"},
      {"A/B", "a-b.html"},
      {"../x", "x.html"},
      {"???", "page.html"},
      {"motscles", "motscles-2.html"},
      {"index", "index-2.html"},
      {"Aide/Help", "aide-help.html"},
      {"aide help", "aide-help-2.html"},
  };
  std::vector<std::string> names;
  for (const auto& c : cases)
    names.push_back(c.first);
  const auto files = texopal::PageFileNames(names);
  std::set<std::string> seen;
  const std::regex safe("[a-z0-9-]+\\.html");
  for (const auto& [name, file] : cases) {
    EXPECT_EQ(files.at(name), file) << name;
    EXPECT_TRUE(std::regex_match(files.at(name), safe)) << name;
    EXPECT_TRUE(seen.insert(files.at(name)).second) << name;
  }
}

}  // namespace
