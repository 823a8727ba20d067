// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// texopal on Markdown: snippets of every block and inline kind against the
// rows the reader's own renderer draws from the lines stored for them (and
// their colours and links); chapters from headings, their names fitted to 20
// bytes; a folder read in order with links across its files; what is wrong
// said at its Markdown place; the front matter and texopal.toml; pictures as
// note pages; and the notation a book is written in building the same book.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "authoring/compiler.h"
#include "authoring/doc_writer.h"
#include "document/container.h"
#include "document/directory.h"
#include "document/format.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "platform/cp437.h"
#include "reader_fixture.h"
#include "rendered_lines.h"
#include "test_images.h"
#include "viewer/chapter_screen.h"

namespace texopal {
namespace {

namespace fs = std::filesystem;

constexpr char kMain[] = "livre.md";
constexpr std::size_t kImage = 64;
// A window of 30 columns, so that the cases fill and cut on short lines.
constexpr std::string_view kNarrow = "---\nframe-box: 2 1 24 32\n---\n";

Compilation CompileMarkdown(const std::string& text, const MarkdownOptions& markdown = {}) {
  CompileOptions options;
  options.markdown = markdown;
  options.read = [text](const std::string& path, std::string& why) -> std::optional<std::string> {
    if (path == kMain) return text;
    why = "no such file";
    return std::nullopt;
  };
  return Compile(kMain, options);
}

Compilation CompileFolder(const std::string& dir, const MarkdownOptions& markdown = {}) {
  CompileOptions options;
  options.markdown = markdown;
  return Compile(dir, options);
}

const authoring::Chapter* Named(const Compilation& c, std::string_view name) {
  for (const authoring::Chapter& chapter : c.chapters)
    if (chapter.entry().name == name) return &chapter;
  return nullptr;
}

std::vector<std::string> Names(const Compilation& c) {
  std::vector<std::string> names;
  for (const authoring::Chapter& chapter : c.chapters)
    names.push_back(chapter.entry().name);
  return names;
}

// The stored text lines of a chapter's body (not its tags, nor its end).
std::vector<std::string> TextLines(const authoring::Chapter& chapter) {
  std::vector<std::string> lines;
  std::string line;
  const std::string& body = chapter.body();
  for (std::size_t i = 0; i < body.size(); ++i) {
    const bool attribute = i > 0 && body[i - 1] == '\x0D';
    if (body[i] != '\0' || attribute) {
      line += body[i];
      continue;
    }
    if (IsTextLine(line)) lines.push_back(line);
    line.clear();
  }
  return lines;
}

std::string TagOf(const authoring::Chapter& chapter, std::string_view tag) {
  const std::string& body = chapter.body();
  const std::string mark = "\xF0" + std::string(tag) + " ";
  const std::size_t at = body.find(mark);
  if (at == std::string::npos) return {};
  return body.substr(at + mark.size(), body.find('\0', at) - at - mark.size());
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A row as the reader draws it: the glyphs of its text cells (link marks as
// blanks), and each cell's attribute.
struct Drawn {
  std::string text;
  std::vector<std::uint8_t> attributes;
};

class MarkdownRead : public testimages::ReaderTest {
 protected:
  // The rows of the chapter's stored lines, rendered by the reader's renderer
  // as the loader opens the chapter from the book.
  std::vector<Drawn> Rows(const std::string& path, const std::string& name) {
    std::vector<Drawn> rows;
    TearDown();  // each chapter on a reader of its own
    auto& host = Run(WithProgram(path), [&] {
      Document::OpenDocument(path);
      std::uint32_t ref = 0;
      ASSERT_TRUE(Document::FindChapter(name, true, ref)) << name;
      ChapterScreen::OpenChapter(ref);
      testimages::ForEachRenderedLine(
          [&](const MemvVars::PageRow& row, const Virtual::TextCells& cells) {
            std::size_t width = 0;
            for (std::size_t k = 0; k < MemvVars::kPageColumns; ++k)
              if (cells[k]) width = k + 1;
            Drawn drawn;
            for (std::size_t k = 0; k < width; ++k) {
              platform::AppendGlyphUtf8(drawn.text, cells[k] ? row[k].character : ' ');
              drawn.attributes.push_back(row[k].attribute);
            }
            while (drawn.text.ends_with(' ')) {
              drawn.text.pop_back();
              drawn.attributes.pop_back();
            }
            rows.push_back(std::move(drawn));
          });
    });
    EXPECT_TRUE(host.Ended());
    return rows;
  }

  std::string Book(const Compilation& c, const std::string& name) {
    return testimages::WriteFile(name,
                                 authoring::AppendDocument(authoring::MzImage(kImage), c.chapters));
  }
};

struct Snippet {
  std::string markdown;
  std::vector<std::string> rows;  // as the reader draws them, blanks at the end dropped
};

// Each case is the chapter "Case N"; its heading's two rows and the empty
// row after them come first.
const std::vector<Snippet>& Snippets() {
  static const std::vector<Snippet> cases = {
      // 0: a paragraph filled to the window, its source lines joined.
      {"Un deux trois quatre cinq six\nsept huit neuf dix onze douze treize",
       {"Un deux trois quatre cinq six", "sept huit neuf dix onze douze", "treize"}},
      // 1: hard line breaks, by two blanks and by a backslash.
      {"ligne un  \nligne deux\\\nligne trois", {"ligne un", "ligne deux", "ligne trois"}},
      // 2: emphasis, strong, code and strikethrough (its marks kept).
      {"*em* **fort** `code` ~~barré~~", {"em fort code ~~barré~~"}},
      // 3: a deeper heading, coloured and underlined in its chapter.
      {"### Plus bas\n\ntexte", {"Plus bas", "────────", "", "texte"}},
      // 4: nested bullet lists, each depth its bullet.
      {"- un\n  - deux\n    - trois\n- quatre", {"• un", "  ∙ deux", "    • trois", "• quatre"}},
      // 5: a numbered list from its first number.
      {"3. trois\n4. quatre", {"3. trois", "4. quatre"}},
      // 6: an item's text hangs under its first word.
      {"- un élément de liste assez long pour se replier",
       {"• un élément de liste assez", "  long pour se replier"}},
      // 7: a loose list keeps its empty lines.
      {"- a\n\n- b", {"• a", "", "• b"}},
      // 8: a block quote, its bar on every line, nested.
      {"> une citation assez longue pour se replier\n>\n> > dedans",
       {"│ une citation assez longue", "│ pour se replier", "│", "│ │ dedans"}},
      // 9: code as written, tabs to the next column of four, a wide line whole.
      {"```c\nif (x)\n\treturn;\nune ligne de code bien plus large que la fenêtre\n```",
       {"if (x)", "    return;", "une ligne de code bien plus large que la fenêtre"}},
      // 10: indented code.
      {"    code indenté", {"code indenté"}},
      // 11: a thematic break: a rule across the window.
      {"***", {std::string("──────────────────────────────")}},
      // 12: a table sized to its content, aligned as its rule says.
      {"| a | bb |\n|---|---:|\n| ccc | d |",
       {"┌─────┬────┐", "│ a   │ bb │", "├─────┼────┤", "│ ccc │  d │", "└─────┴────┘"}},
      // 13: a table wider than the window: its widest columns narrowed, the
      // cut text marked.
      {"| un texte vraiment très long | court |\n|---|---|\n| x | y |",
       {"┌────────────────────┬───────┐", "│ un texte vraiment» │ court │",
        "├────────────────────┼───────┤", "│ x                  │ y     │",
        "└────────────────────┴───────┘"}},
      // 14: a link to a heading, an outside address shown after its text, an
      // autolink shown once.
      {"voir [la suite](#case-1) et [le web](https://exemple.org) et <https://exemple.org>",
       {"voir  la suite  et le web", "<https://exemple.org> et", "https://exemple.org"}},
      // 15: an image as its text.
      {"![un chat](chat.png) et ![](x.png)", {"[image: un chat] et [image]"}},
      // 16: an HTML block's text; a comment shows nothing.
      {"<p align=\"center\">au <b>centre</b><br>dessous</p>\n\n<!-- rien -->\n\nfin",
       {"au centre", "dessous", "", "fin"}},
      // 17: a reference-style link.
      {"[ref][r] fin\n\n[r]: #case-1", {" ref  fin"}},
      // 18: a character CP437 lacks, and typographic ones in their nearest forms.
      {"λ l’été… — 5 €", {"? l'été... -- 5 EUR"}},
  };
  return cases;
}

std::string SnippetBook() {
  std::string md(kNarrow);
  for (std::size_t i = 0; i < Snippets().size(); ++i)
    md += "# Case " + std::to_string(i) + "\n\n" + Snippets()[i].markdown + "\n\n";
  return md;
}

TEST_F(MarkdownRead, EveryBlockAsTheReaderDrawsItsStoredLines) {
  const Compilation c = CompileMarkdown(SnippetBook());
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files);
  const std::string path = Book(c, "snippets.exe");
  for (std::size_t i = 0; i < Snippets().size(); ++i) {
    const std::string name = "Case " + std::to_string(i);
    const std::vector<Drawn> drawn = Rows(path, name);
    ASSERT_GE(drawn.size(), 3u) << name;
    EXPECT_EQ(drawn[0].text, name);
    std::string underline;
    for (std::size_t k = 0; k < name.size(); ++k)
      underline += "═";
    EXPECT_EQ(drawn[1].text, underline);
    EXPECT_EQ(drawn[2].text, "");
    std::vector<std::string> rows;
    for (std::size_t k = 3; k < drawn.size(); ++k)
      rows.push_back(drawn[k].text);
    EXPECT_EQ(rows, Snippets()[i].rows) << Snippets()[i].markdown;
  }
}

TEST_F(MarkdownRead, ColoursOfTheInlinesAndTheBlocks) {
  const Compilation c = CompileMarkdown(SnippetBook());
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files);
  const std::string path = Book(c, "colours.exe");
  // Yellow on blue text; emphasis light magenta, strong white, code light
  // green; headings white; code blocks light grey on black.
  constexpr std::uint8_t kText = 0x1E, kEm = 0x1D, kStrong = 0x1F, kCode = 0x1A, kBlock = 0x07;
  const Drawn inlines = Rows(path, "Case 2")[3];
  const std::vector<std::uint8_t> expected = {
      kEm,   kEm,   kText, kStrong, kStrong, kStrong, kStrong, kText, kCode, kCode, kCode,
      kCode, kText, kText, kText,   kText,   kText,   kText,   kText, kText, kText, kText};
  EXPECT_EQ(inlines.attributes, expected) << inlines.text;
  const std::vector<Drawn> heading = Rows(path, "Case 3");
  EXPECT_EQ(heading[0].attributes, std::vector<std::uint8_t>(6, kStrong));
  EXPECT_EQ(heading[3].attributes, std::vector<std::uint8_t>(8, kStrong));
  const std::vector<Drawn> code = Rows(path, "Case 9");
  EXPECT_EQ(code[3].attributes, std::vector<std::uint8_t>(6, kBlock));
  // The table's header in strong, its frame in the text's colour.
  const Drawn header = Rows(path, "Case 12")[4];
  EXPECT_EQ(header.attributes[0], kText);
  EXPECT_EQ(header.attributes[2], kStrong);
  EXPECT_EQ(header.attributes[6], kText);
}

TEST(MarkdownText, LinksAndTheirHiddenTargets) {
  const Compilation c = CompileMarkdown(SnippetBook());
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files);
  // After the heading, its underline and an empty line.
  const std::vector<std::string> links = TextLines(*Named(c, "Case 14"));
  ASSERT_GT(links.size(), 3u);
  EXPECT_EQ(links[3],
            "voir \x10la suite\xF0"
            "Case 1\x11 et le web");
  EXPECT_EQ(TextLines(*Named(c, "Case 17"))[3],
            "\x10ref\xF0"
            "Case 1\x11 fin");
  // A line of code wider than the window is kept whole, and not warned about;
  // what has no form in CP437 is, once, at its place.
  const std::string said = c.diagnostics.Format(c.files);
  EXPECT_EQ(said.find("columns wide"), std::string::npos) << said;
  const std::string book = SnippetBook();
  const std::string line = std::to_string(
      1 +
      std::count(book.begin(), book.begin() + static_cast<std::ptrdiff_t>(book.find("λ")), '\n'));
  EXPECT_NE(said.find("livre.md:" + line +
                      ":1: warning: \"λ\" (U+03BB) has no form a page can show in CP437, and "
                      "is written \"?\""),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("livre.md:" + line + ":4: warning: \"’\""), std::string::npos) << said;
}

TEST(MarkdownChapters, HeadingsMakeChaptersNamedToFitTheDirectory) {
  const std::string md =
      "Avant le premier titre.\n\n"
      "# Un titre bien plus long que vingt octets\n\nun\n\n"
      "## Un titre bien plus long que vingt octets\n\ndeux\n\n"
      "### Plus bas\n\nreste dedans\n\n"
      "# Fond001\n\nun fond n'en est pas un\n\n"
      "# `Code` et *forme*\n\nfin\n";
  const Compilation c = CompileMarkdown(md);
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files);
  EXPECT_EQ(Names(c),
            (std::vector<std::string>{"Sommaire", "livre", "Un titre bien plus l",
                                      "Un titre bien plus 2", "Fond001 2", "Code et forme"}));
  const authoring::Chapter& second = *Named(c, "Un titre bien plus 2");
  EXPECT_EQ(TagOf(second, "TIT"), "Un titre bien plus long que vingt octets");
  EXPECT_EQ(TagOf(second, "PDT"), "Un titre bien plus l");
  EXPECT_NE(TextLines(second).back().find("reste dedans"), std::string::npos);
  // The home page: the title of the book, then its chapters.
  const std::vector<std::string> home = TextLines(*Named(c, "Sommaire"));
  ASSERT_GE(home.size(), 7u);
  EXPECT_EQ(home[0], "\x0D\x1Flivre");
  EXPECT_EQ(home[3], "\x07 \x10livre\x11");  // a link named as its chapter
  EXPECT_EQ(home[4],
            "\x07 \x10Un titre bien plus long que vingt octets\xF0Un titre bien plus l\x11");
  EXPECT_EQ(home[5],
            "  \x07 \x10Un titre bien plus long que vingt octets\xF0Un titre bien plus 2\x11");

  // --split-level 1: the "##" heading stays in its chapter.
  MarkdownOptions one;
  one.splitLevel = 1;
  const Compilation split = CompileMarkdown(md, one);
  ASSERT_TRUE(split.ok()) << split.diagnostics.Format(split.files);
  EXPECT_EQ(split.chapters.size(), 5u);
  // A heading called Sommaire is the home page: none is made.
  const Compilation own = CompileMarkdown("# Sommaire\n\nici\n\n# Suite\n\nlà\n");
  EXPECT_EQ(Names(own), (std::vector<std::string>{"Sommaire", "Suite"}));
}

TEST(MarkdownChapters, FrontMatterAndTheBookSettings) {
  const fs::path dir = testimages::OwnTempDir() / "livre";
  fs::remove_all(dir);
  WriteText(dir / "texopal.toml",
            "# the book's settings\ntitle = \"Le guide\"\ntext-colour = \"white on blue\"\n"
            "heading-colour = 'light-green'\nsplit-level = 1\n");
  WriteText(dir / "a.md",
            "---\nauthor: Jeanne\ndate: \"2026-01-02\"\nlayout: post\ntags:\n  - x\n"
            "---\n# Un\n\n## Deux\n");
  WriteText(dir / "b.md", "---\ntitle: Le second\nframe-shadow: yes\n---\ntexte\n");
  const Compilation c = CompileFolder(dir.string());
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files);
  EXPECT_EQ(Names(c), (std::vector<std::string>{"Sommaire", "Un", "Le second"}));
  const authoring::Chapter& home = *Named(c, "Sommaire");
  EXPECT_EQ(TagOf(home, "TIT"), "Le guide");
  EXPECT_EQ(TagOf(home, "AUT"), "Jeanne");
  EXPECT_EQ(TagOf(*Named(c, "Un"), "DAT"), "2026-01-02");
  EXPECT_EQ(home.entry().textAttr, 0x1F);
  EXPECT_EQ(TextLines(*Named(c, "Un"))[0],
            "\x0D\x1A"
            "Un");
  EXPECT_EQ(Named(c, "Le second")->entry().frameShadow, 1);
  EXPECT_EQ(Named(c, "Un")->entry().frameShadow, 0);
  EXPECT_EQ(TagOf(*Named(c, "Le second"), "TIT"), "Le second");
}

struct Problem {
  std::map<std::string, std::string> files;  // in a folder of the test's own
  std::string expected;                      // the start of a message, its place first
};

TEST(MarkdownChecks, WhatIsWrongIsSaidAtItsPlace) {
  const std::vector<Problem> cases = {
      {{{"README.md", "# A\n\nvoir [ici](absent.md).\n"}},
       "README.md:3:6: error: this link leads to \"absent.md\", and there is no absent.md in "
       "the book"},
      {{{"README.md", "# A\n\n## Deux parties\n\nvoir [ici](#deux-partie).\n"}},
       "README.md:5:6: error: this link leads to \"#deux-partie\", and no heading of this file "
       "has the anchor #deux-partie; did you mean #deux-parties?"},
      {{{"README.md", "# A\n\n[b](b.md#rien)\n"}, {"b.md", "# B\n"}},
       "README.md:3:1: error: this link leads to \"b.md#rien\", and no heading of b.md has the "
       "anchor #rien"},
      // Said at each place, though b.md is read after the link is written.
      {{{"README.md", "# A\n\n[b](b.md#rien) et [c](b.md#rien)\n"}, {"b.md", "# B\n"}},
       "README.md:3:19: error: this link leads to \"b.md#rien\""},
      {{{"README.md", "[x](image.png)\n"}},
       "README.md:1:1: error: this link leads to \"image.png\", and there is no image.png"},
      {{{"README.md", "x\n"}, {"texopal.toml", "colour = \"red\"\n"}},
       "texopal.toml:1:10: error: unknown setting \"colour\""},
      {{{"README.md", "x\n"}, {"texopal.toml", "[section]\n"}},
       "texopal.toml:1:1: error: texopal.toml holds \"key = value\" lines only"},
      {{{"README.md", "x\n"}, {"texopal.toml", "text-colour = white\n"}},
       "texopal.toml:1:15: error: write this value in quotes"},
      {{{"README.md", "---\nemphasis-colour: mauve\n---\nx\n"}},
       "README.md:2:18: error: \"mauve\" is not a colour"},
      {{{"README.md", "---\nframe-box: 2 1 24 90\n---\nx\n"}},
       "README.md:2:12: error: this frame is off the screen"},
      {{{"README.md", "---\nkind: note\n---\nx\n"}},
       "README.md:2:7: error: a Markdown book's pages are text pages"},
      {{{"README.md", "---\nsplit-level: 9\n---\nx\n"}},
       "README.md:2:14: error: split-level is the deepest heading"},
      {{{"README.md", "é \xC3 x\n"}}, "README.md:1:3: error: the byte C3 is not UTF-8"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const fs::path dir = testimages::OwnTempDir() / ("cas" + std::to_string(i));
    fs::remove_all(dir);
    for (const auto& [name, text] : cases[i].files)
      WriteText(dir / name, text);
    const Compilation c = CompileFolder(dir.string());
    const std::string said = c.diagnostics.Format(c.files);
    EXPECT_FALSE(c.ok()) << said;
    EXPECT_NE(said.find(dir.string() + "/" + cases[i].expected), std::string::npos)
        << "expected: " << cases[i].expected << "\n"
        << said;
  }
}

TEST(MarkdownFolder, FilesInOrderAndLinksAcrossThem) {
  const fs::path dir = testimages::OwnTempDir() / "docs";
  fs::remove_all(dir);
  WriteText(dir / "zeta.md",
            "# Zêta\n\nretour à l'[accueil](README.md) ou au [guide](guide/#pas-à-pas).\n");
  WriteText(dir / "README.md",
            "# Accueil\n\nlire le [guide](guide/index.md) puis [zêta](./zeta.md#zêta).\n");
  WriteText(dir / "guide" / "index.md",
            "# Guide\n\n## Pas à pas\n\nvoir [plus bas](#détails)\n\n### "
            "Détails\n\n[zêta](../zeta.md)\n");
  WriteText(dir / "guide" / "alpha.md", "texte sans titre\n");
  WriteText(dir / ".cache" / "x.md", "# Caché\n");
  WriteText(dir / "notes.txt", "pas du Markdown\n");
  const Compilation c = CompileFolder(dir.string());
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files);
  // README first, then by name, a folder's index first among its files.
  std::vector<std::string> order;
  for (const char* name : {"Sommaire", "Accueil", "Guide", "Pas à pas", "alpha", "Zêta"})
    order.push_back(platform::Cp437FromUtf8(name));
  EXPECT_EQ(Names(c), order);
  auto targets = [&](std::string_view chapter) {
    std::vector<std::string> found;
    for (const std::string& line : TextLines(*Named(c, platform::Cp437FromUtf8(chapter)))) {
      for (std::size_t at = line.find('\xF0'); at != std::string::npos;
           at = line.find('\xF0', at + 1))
        found.push_back(
            platform::Utf8FromCp437(line.substr(at + 1, line.find('\x11', at) - at - 1)));
    }
    return found;
  };
  EXPECT_EQ(targets("Accueil"), (std::vector<std::string>{"Guide", "Zêta"}));
  EXPECT_EQ(targets("Zêta"), (std::vector<std::string>{"Accueil", "Pas à pas"}));
  EXPECT_EQ(targets("Pas à pas"), (std::vector<std::string>{"Pas à pas", "Zêta"}));
  // Previous and next in the order of the files.
  EXPECT_EQ(TagOf(*Named(c, "alpha"), "PDT"), platform::Cp437FromUtf8("Pas à pas"));
  EXPECT_EQ(TagOf(*Named(c, "alpha"), "SVT"), platform::Cp437FromUtf8("Zêta"));
  // The folders read, for texopal read --watch.
  EXPECT_NE(std::find(c.read.begin(), c.read.end(), (dir / "guide").string()), c.read.end());
}

// A file's links to the files after it are written before those are read.
TEST(MarkdownFolder, LinksToLaterFilesAsTheirChaptersAreNamed) {
  const fs::path dir = testimages::OwnTempDir() / "later";
  fs::remove_all(dir);
  WriteText(dir / "README.md", "# Accueil\n\n[vers b](b.md#deux) puis x\n");
  WriteText(dir / "a.md", "> [](b.md#deux)\n");
  WriteText(dir / "b.md", "# B\n\n## Deux\n\n[](README.md)\n");
  const Compilation c = CompileFolder(dir.string());
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files);
  EXPECT_EQ(TextLines(*Named(c, "Accueil")).back(),
            "\x10vers b\xF0"
            "Deux\x11 puis x");
  // A link without text shows its chapter's name, in a quote laid out here.
  EXPECT_EQ(TextLines(*Named(c, "a")), (std::vector<std::string>{"\xB3 \x10"
                                                                 "Deux\x11"}));
  EXPECT_EQ(TextLines(*Named(c, "Deux")).back(),
            "\x10"
            "Accueil\x11");
  // A place after such a link is still its Markdown place.
  SourceFiles files;
  Diagnostics diagnostics;
  const Notation notation = TranslateMarkdown(dir.string(), ReadFromDisk, {}, files, diagnostics);
  const std::size_t at = notation.text.find(" puis x");
  ASSERT_NE(at, std::string::npos);
  const std::size_t start = notation.text.rfind('\n', at) + 1;
  const auto line = static_cast<std::uint32_t>(
      std::count(notation.text.begin(), notation.text.begin() + static_cast<std::ptrdiff_t>(at),
                 '\n') +
      1);
  const auto column = static_cast<std::uint32_t>(
      platform::Cp437FromUtf8(notation.text.substr(start, at - start)).size() + 7);
  const Location x = notation.Origin({0, line, column, 1});
  EXPECT_EQ(std::pair(x.line, x.column), std::pair(3u, 26u));
}

TEST(MarkdownFolder, PicturesAsNotePages) {
  const fs::path dir = testimages::OwnTempDir() / "images";
  fs::remove_all(dir);
  WriteText(dir / "img" / "chat.png", "png");
  WriteText(dir / "README.md",
            "![un chat](img/chat.png) et ![un chien](absent.png) et ![un chat](img/chat.png)\n");
  MarkdownOptions pictures;
  pictures.pictures = true;
  const Compilation c = CompileFolder(dir.string(), pictures);
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files);
  EXPECT_EQ(Names(c),
            (std::vector<std::string>{"Sommaire", "README", "Image un chat", "Image un chien"}));
  EXPECT_EQ(TextLines(*Named(c, "README"))[0],
            "\x10[image: un chat]\xF0Image un chat\x11 et \x10[image: un chien]\xF0Image un "
            "chien\x11 et \x10[image: un chat]\xF0Image un chat\x11");
  const authoring::Chapter& note = *Named(c, "Image un chat");
  EXPECT_EQ(note.entry().kind, DocFormat::kNoteChapter);
  EXPECT_EQ(TextLines(note),
            (std::vector<std::string>{"un chat", "", "The picture is img/chat.png."}));
  EXPECT_EQ(TextLines(*Named(c, "Image un chien")).back(),
            "The picture is absent.png (no such file).");
}

TEST(MarkdownConvert, TheNotationBuildsTheSameBook) {
  const Compilation md = CompileMarkdown(SnippetBook());
  ASSERT_TRUE(md.ok()) << md.diagnostics.Format(md.files);
  CompileOptions options;
  options.read = [&](const std::string&, std::string&) {
    return std::optional<std::string>(md.notation());
  };
  const Compilation notation = Compile("livre.txo", options);
  ASSERT_TRUE(notation.ok()) << notation.diagnostics.Format(notation.files);
  EXPECT_EQ(authoring::BuildDocument(notation.chapters, 0),
            authoring::BuildDocument(md.chapters, 0));
  // Written for a writer to go on with: filled paragraphs, links by name.
  EXPECT_NE(md.notation().find("@fill yes\n@sequence source\n"), std::string::npos);
  EXPECT_NE(md.notation().find("\nUn deux trois quatre cinq six sept huit neuf dix onze douze "
                               "treize\n"),
            std::string::npos);
  EXPECT_NE(md.notation().find("[[la suite->Case 1]]"), std::string::npos);
}

}  // namespace
}  // namespace texopal
