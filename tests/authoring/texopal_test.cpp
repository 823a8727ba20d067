// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// texopal's compiler on small sources: each check's message at its place,
// the notation's bytes, typographic characters in their nearest forms,
// filled paragraphs as stored and as the reader's renderer draws them,
// @sequence and @contents, every setting and tag as the reader's own loader
// reads them, chapters no road reaches, and the round trip source -> build
// -> dump -> build.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "authoring/book_file.h"
#include "authoring/compiler.h"
#include "authoring/doc_writer.h"
#include "authoring/dump.h"
#include "authoring/filling.h"
#include "authoring/scratch.h"
#include "authoring/settings.h"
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

// The name each in-memory compile starts from. The expected messages spell it out as
// "main.txo:6:6", so it can't be changed here alone.
constexpr char kMain[] = "main.txo";
// The size given to MzImage wherever a book is built here. Round trips compare whole files, so the
// first build and the rebuilt one must start from the same image or no two books would match.
constexpr std::size_t kImage = 64;
// The two chapters every document needs, so that a case shows one problem.
constexpr std::string_view kNeeded = ":: Sommaire\naccueil\n:: Aide/Help\naide\n";

// Compiles from a map of file names to texts instead of the disk, so that a test holds its whole
// source, includes too. Rebuilt turns checkAcrossChapters off; the other callers keep the default.
Compilation CompileFiles(const std::map<std::string, std::string>& files,
                         bool checkAcrossChapters = true) {
  CompileOptions options;
  options.checkAcrossChapters = checkAcrossChapters;
  // The map is captured by value, so the function does not hang on the caller's argument. A path
  // the map lacks gives nullopt with the reason in why, which is how the case that includes
  // autre.txo gets its "cannot read" error.
  options.read = [files](const std::string& path, std::string& why) -> std::optional<std::string> {
    const auto found = files.find(path);
    if (found != files.end()) return found->second;
    why = "no such file";
    return std::nullopt;
  };
  return Compile(kMain, options);
}

Compilation CompileText(std::string_view source) {
  return CompileFiles({{kMain, std::string(kNeeded) + std::string(source)}});
}

// Returns the first chapter of that name, as a reference into c, which must outlive it. A missing
// name throws, so the test fails with the name in the message and has no chapter to misread.
const authoring::Chapter& Named(const Compilation& c, std::string_view name) {
  for (const authoring::Chapter& chapter : c.chapters)
    if (chapter.entry().name == name) return chapter;
  throw std::runtime_error("no chapter " + std::string(name));
}

// The stored lines of a chapter's body, the tag lines first.
std::vector<std::string> Lines(const authoring::Chapter& chapter) {
  // Cuts the body at its NUL bytes. Bytes after the last NUL would not be returned, so each line
  // must be closed by its own NUL to be seen by a test.
  std::vector<std::string> lines;
  std::string line;
  const std::string& body = chapter.body();
  for (std::size_t i = 0; i < body.size(); ++i) {
    // The byte after 0Dh is a colour attribute and may itself be 00h, black on black. In "couleur
    // 0D 00 00" the first 00 belongs to the colour and only the second ends the line; without this
    // test the line would be cut in two.
    const bool attribute = i > 0 && body[i - 1] == '\x0D';
    if (body[i] == '\0' && !attribute) {
      lines.push_back(line);
      line.clear();
    } else {
      line += body[i];
    }
  }
  return lines;
}

// Writes the chapters behind the small image and gives the whole file's bytes, the form in which
// round trips are compared.
std::vector<std::uint8_t> BookOf(const Compilation& c) {
  return authoring::AppendDocument(authoring::MzImage(kImage), c.chapters);
}

// --- checks ------------------------------------------------------------------

std::string Repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i)
    text += piece;
  return text;
}

// One source and the message it must cause. The message is searched for anywhere in the formatted
// output, so expected may stop early: "main.txo:7:" alone fixes the line and leaves the column and
// wording open.
struct CheckCase {
  std::string source;    // after the two chapters every document needs (5 lines)
  std::string expected;  // the start of the diagnostic, place and severity included
};

TEST(TexopalChecks, EachProblemAtItsPlace) {
  const std::vector<CheckCase> cases = {
      {":: A\nx\n:: A\n", "main.txo:7:4: error: a chapter is already named \"A\""},
      {":: A\nvoir [[ici->Nulle]]\n",
       "main.txo:6:6: error: this link leads to \"Nulle\", which names no chapter"},
      {":: A\nvoir [[Nulle]]\n",
       "main.txo:6:6: error: this link leads to \"Nulle\", which names no chapter"},
      {":: A\n@previous Nulle\nx\n",
       "main.txo:6:11: error: @previous names \"Nulle\", which names no chapter"},
      {":: A\n@next Nulle\nx\n",
       "main.txo:6:7: error: @next names \"Nulle\", which names no chapter"},
      {":: A\n@see-also Nulle\nx\n",
       "main.txo:6:11: error: @see-also names \"Nulle\", which names no chapter"},
      {":: A\n@alias X -> Nulle\nx\n",
       "main.txo:6:13: error: this alias leads to \"Nulle\", which names no chapter"},
      {":: A\n@background Fond002\nx\n",
       "main.txo:6:13: error: the background is the chapter \"Fond002\", and no chapter"},
      {":: A\n@frame-box 0 1 24 80\nx\n", "main.txo:6:12: error: this frame is off the screen"},
      {":: A\n@frame-box 2 1 24 81\nx\n", "main.txo:6:12: error: this frame is off the screen"},
      {":: A\n@frame-box 2 1 3 80\nx\n",
       "main.txo:6:12: error: this frame is too small for its window"},
      {":: A\n@link-marks @x{0D} ]\nx\n", "main.txo:6:13: error: a link mark cannot be 0Dh"},
      {":: A\n@link-marks [ @x{09}\nx\n", "main.txo:6:13: error: a link mark cannot be 09h"},
      {":: A\n@link-marks @x{FF} ]\nx\n", "main.txo:6:13: error: a link mark cannot be FFh"},
      {":: A\n@link-marks @x{00} ]\nx\n", "main.txo:6:13: error: a link mark cannot be 00h"},
      {":: A\nun ► ici\n", "main.txo:6:4: error: \"►\" is this chapter's link opening mark"},
      {":: A\n@link-marks « »\nle «mot»\n",
       "main.txo:7:4: error: \"«\" is this chapter's link opening mark: as text it would start "
       "a link; write links as [[...]], and choose other marks with @link-marks"},
      {":: A\n" + Repeated("ab", 110) + "\n",
       "main.txo:6:220: error: this line takes 220 bytes in the document; the reader cuts a "
       "line at 220"},
      {":: A\n@kind script\nECRIT 30 1 7 texte\nfin\n",
       "main.txo:7:7: error: ECRIT's row: 30 is outside 1 to 25"},
      {":: A\n@kind script\nTEMPO 501\nfin\n",
       "main.txo:7:7: error: TEMPO's ticks: 501 is outside 0 to 500"},
      {":: A\n@kind script\nCADRE 1 1 5 5 7 7 7 1\nfin\n", "main.txo:7:"},
      {":: A\n@kind script\nBOUTON\nfin\n", "main.txo:7:1: error: BOUTON names no chapter"},
      {":: A\n@kind script\nBOUTON Nulle\nfin\n", "main.txo:7:8: error:"},
      {":: A\n@kind script\nCLS x\nfin\n", "main.txo:7:"},
      {":: A\nun λ ici\n", "main.txo:6:4: error: \"λ\" (U+03BB) has no code in CP437\n"},
      {":: A\n@sequence source\nx\n", "main.txo:6:1: error: @sequence goes in the preamble"},
      {":: A\n@contents now\n", "main.txo:6:11: error: @contents stands on a line of its own"},
      {":: A\n@end nofill\n", "main.txo:6:6: error: \"@end nofill\" closes no @nofill"},
      {":: A\n@fill maybe\nx\n",
       "main.txo:6:7: error: write @fill yes (to the window), @fill no, or @fill and a width"},
      {":: A\n@nothing\n", "main.txo:6:1: error: unknown command @nothing"},
      {":: A\nvoir [[ouvert\n", "main.txo:6:6: error: this link is not closed"},
      {":: A\n@include autre.txo\n", "main.txo:6:10: error: cannot read"},
      {":: " + std::string(21, 'n') + "\nx\n", "main.txo:5:4: error: this name has 21 characters"},
  };
  for (const CheckCase& c : cases) {
    const Compilation compiled = CompileText(c.source);
    const std::string text = compiled.diagnostics.Format(compiled.files);
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.source << "\n" << text;
    // Only a case whose expected text says ": error:" is held to a failed compile here; those that
    // give just a place are held by the next check.
    EXPECT_FALSE(c.expected.find(": error:") != std::string::npos && compiled.ok()) << c.source;
    // A failed compile hands out no chapters at all, not even the good ones, so nothing can be
    // written from a source with errors.
    EXPECT_TRUE(compiled.chapters.empty()) << c.source;
  }
}

// Every ill-formed UTF-8 sequence is an error of its own, naming its bytes
// at its column (each sequence counts as one character): in text, in a
// chapter's name, in a setting, in a comment, and in a value given with -D.
TEST(TexopalChecks, IllFormedUtf8IsNamedByItsBytesAtItsPlace) {
  // Some literals are split after a hex escape because the next letter would be read as part of
  // it: "\xAF" followed directly by "b" would be one escape. In the case "é" and a blank before ED
  // A0 80, the error is at column 3, not 4, as the two bytes of "é" count as one character.
  const std::vector<CheckCase> cases = {
      {":: A\na\xC0\xAF"
       "b\n",
       "main.txo:6:2: error: the bytes C0 AF are not UTF-8: U+002F in 2 bytes where UTF-8 writes "
       "it in 1 (an overlong form)"},
      {":: A\n..\xE0\x80\xAF\n",
       "main.txo:6:3: error: the bytes E0 80 AF are not UTF-8: U+002F in 3 bytes where UTF-8 "
       "writes it in 1 (an overlong form)"},
      {":: A\n\xC1\x81\n",
       "main.txo:6:1: error: the bytes C1 81 are not UTF-8: U+0041 in 2 bytes where UTF-8 writes "
       "it in 1 (an overlong form)"},
      {":: A\né \xED\xA0\x80\n",
       "main.txo:6:3: error: the bytes ED A0 80 are not UTF-8: U+D800 is a surrogate, which "
       "stands only in UTF-16"},
      {":: A\nx\xF4\x90\x80\x80\n",
       "main.txo:6:2: error: the bytes F4 90 80 80 are not UTF-8: U+110000 lies past U+10FFFF, "
       "the last code point"},
      {":: A\ncaf\xE9 noir\n",
       "main.txo:6:4: error: the byte E9 is not UTF-8: a 3-byte sequence cut short after 1 byte"},
      {":: A\nfin \xE2\x82\n",
       "main.txo:6:5: error: the bytes E2 82 are not UTF-8: a 3-byte sequence cut short after 2 "
       "bytes"},
      {":: A\n\x80\x80\x80x\n",
       "main.txo:6:1: error: the bytes 80 80 80 are not UTF-8: continuation bytes with no lead "
       "byte before them"},
      {":: A\nx\xFF\n",
       "main.txo:6:2: error: the byte FF is not UTF-8: a byte that never stands in UTF-8"},
      {":: Caf\xE9\nx\n", "main.txo:5:7: error: the byte E9 is not UTF-8"},
      {":: A\n@title \xC0\xAF\nx\n", "main.txo:6:8: error: the bytes C0 AF are not UTF-8"},
      {":: A\n@c \xC0\xAF\nx\n", "main.txo:6:4: error: the bytes C0 AF are not UTF-8"},
      {":: A\n@{jaune\xC0\xAF}x\n", "main.txo:6:8: error: the bytes C0 AF are not UTF-8"},
  };
  for (const CheckCase& c : cases) {
    const Compilation compiled = CompileText(c.source);
    const std::string text = compiled.diagnostics.Format(compiled.files);
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.source << "\n" << text;
    // The note about UTF-8 comes with each of these errors, wherever the bytes stand: text,
    // chapter name, setting, comment or colour.
    EXPECT_NE(text.find("note: the source is read as UTF-8 text"), std::string::npos) << text;
    EXPECT_TRUE(compiled.chapters.empty()) << c.source;
  }
  // One error for each sequence, each under its own caret.
  const Compilation two = CompileText(":: A\n\xC0\xAF/\xC1\x81\n");
  // The slash between the two sequences is well formed and parts them, so they must be counted as
  // two errors and not as one stretch of bad bytes.
  EXPECT_EQ(two.diagnostics.errors(), 2u);
  // Each bad sequence is quoted as one U+FFFD (EF BF BD), so the raw bytes do not reach the
  // output. The caret looked for is the second error's: one column for the first sequence, one for
  // the slash, then column 3.
  EXPECT_NE(
      two.diagnostics.Format(two.files).find("    6 | \xEF\xBF\xBD/\xEF\xBF\xBD\n      |   ^\n"),
      std::string::npos)
      << two.diagnostics.Format(two.files);

  CompileOptions options;
  options.defines["nom"] = "\xC0\xAF";
  const std::string source = std::string(kNeeded) + ":: A\n@value{nom}\n";
  // The same text is returned whatever path is asked for. It is captured by reference, so source
  // has to live until Compile returns.
  options.read = [&](const std::string&, std::string&) { return std::optional(source); };
  const Compilation defined = Compile(kMain, options);
  EXPECT_NE(defined.diagnostics.Format(defined.files)
                .find("main.txo:6:1: error: in the value of \"nom\", the bytes C0 AF are not "
                      "UTF-8"),
            std::string::npos)
      << defined.diagnostics.Format(defined.files);
}

// The reader runs a program line whole; texopal says where DOS would have
// cut it, and what a '*' with no blank does.
TEST(TexopalChecks, ProgramLinesWhereDosWouldHaveCut) {
  // Five characters more than the 65 DOS would use, so the warning must name both numbers.
  const std::string name(70, 'p');
  // The blank that parts the program from its arguments is counted with the arguments: 70 letters
  // after "prog " make 71 characters.
  const std::vector<CheckCase> cases = {
      {":: A\n@kind script\n" + name + " x\nfin\n",
       "main.txo:7:1: warning: the program's name has 70 characters; DOS would use the first 65, "
       "the reader uses it whole"},
      {":: A\n@kind script\nprog " + std::string(70, 'a') + "\nfin\n",
       "main.txo:7:1: warning: the program's arguments take 71 characters; DOS would cut them to "
       "65, the reader passes them whole"},
      {":: A\n@kind script\n* rm -rf victim/long-directory-name/old-cache/" + std::string(20, 'x') +
           "\nfin\n",
       "main.txo:7:1: warning: \"/C\" and the command take 69 characters; DOS would cut them to "
       "65, the reader runs the command whole"},
      {":: A\n@kind script\n*ls\nfin\n",
       "main.txo:7:1: warning: \"*ls\" has no blank after '*': the interpreter starts with no "
       "command and waits for the user's; \"ls\" is not run (write \"* ls\")"},
  };
  for (const CheckCase& c : cases) {
    const Compilation compiled = CompileText(c.source);
    const std::string text = compiled.diagnostics.Format(compiled.files);
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.source << "\n" << text;
    // These are warnings only: the reader runs such lines whole, so the build must still succeed.
    EXPECT_TRUE(compiled.ok()) << c.source;
  }
  // The other side of each limit: 60 letters and their blank make 61, under 65; "* ls -l" has its
  // blank after the star; a star alone asks for no command, so there is none to be lost.
  for (const std::string& line :
       {"prog " + std::string(60, 'a'), std::string("* ls -l"), std::string("*")}) {
    const Compilation compiled = CompileText(":: A\n@kind script\n" + line + "\nfin\n");
    const std::string text = compiled.diagnostics.Format(compiled.files);
    EXPECT_EQ(text.find("main.txo:7:"), std::string::npos) << line << "\n" << text;
  }
}

// A missing "Sommaire" is an error and a missing "Aide/Help" only a warning. Neither has a line to
// point at, so the place is the file's name alone.
TEST(TexopalChecks, TheDocumentsNeeds) {
  const Compilation none = CompileFiles({{kMain, ":: A\nx\n"}});
  const std::string text = none.diagnostics.Format(none.files);
  EXPECT_NE(text.find("main.txo: error: no chapter is named \"Sommaire\""), std::string::npos);
  EXPECT_NE(text.find("main.txo: warning: no chapter is named \"Aide/Help\": F1 finds no help"),
            std::string::npos);

  // An alias of every chapter leads F1 to help as the reader looks it up.
  const Compilation aliased =
      CompileFiles({{kMain, "@alias Aide/Help -> Guide\n:: Sommaire\nx\n:: Guide\ny\n"}});
  // The alias stands before the first heading, in the preamble, so it holds for both chapters and
  // the book builds with no chapter of its own named Aide/Help.
  EXPECT_TRUE(aliased.ok()) << aliased.diagnostics.Format(aliased.files);
}

// A chapter's lines packed as it stores them: each line's bytes and place,
// a script line's columns (the first line's too), lines put in before one.
TEST(TexopalLines, PackedAsTheChapterStoresThem) {
  // A line is its bytes, its place in the source, and a list of columns that may be empty. Mixing
  // a line with columns, one without and one put in later shows that the packed store keeps each
  // list with its own line.
  BodyLines lines;
  lines.push_back({"ECRIT 1", Location{0, 3, 1, 1}, {1, 2, 3, 4, 5, 6, 7}});
  // The length is given because the bytes hold a 00h after the 0Dh: built from the literal alone,
  // the string would stop there and lose the attribute.
  lines.push_back({std::string("couleur \x0D\x00", 10), Location{0, 4, 1, 1}, {}});
  // Put in before index 1, between the two lines already there. The checks below read its place
  // too, since bytes that moved without their place would send later messages to the wrong source
  // line.
  lines.Insert(1, {BodyLine{"avant", Location{0, 9, 2, 1}, {}}});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].bytes, "ECRIT 1");
  EXPECT_EQ(std::vector<std::uint32_t>(lines[0].columns.begin(), lines[0].columns.end()),
            (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(lines[1].bytes, "avant");
  EXPECT_EQ(lines[1].where.line, 9u);
  EXPECT_TRUE(lines[1].columns.empty());
  EXPECT_EQ(lines.back().bytes, std::string("couleur \x0D\x00", 10));
  // Shrinking must not change what is held: the three lines are taken right after it and must all
  // be there.
  lines.Shrink(16);
  // Each line is closed by one NUL: 7+1 bytes for "ECRIT 1", 5+1 for "avant" and 10+1 for the
  // colour line make 25. The colour's own 00h stays in front of the NUL that ends its line.
  EXPECT_EQ(lines.TakeStored(), std::string("ECRIT 1\0avant\0couleur \x0D\x00\0", 25));
  // TakeStored hands the bytes over and leaves nothing behind, so the lines can't be read after
  // it.
  EXPECT_TRUE(lines.empty());
}

// A build that takes the lines over makes the chapters the one that keeps
// them does, and leaves the lines out of the document.
TEST(TexopalLines, TakenOverTheChaptersAreTheSame) {
  // Tags, a colour, both forms of link, a script and @contents: kinds of line whose stored bytes
  // could differ if the lines were given up too early.
  const std::string source =
      std::string(kNeeded) +
      ":: A\n@title Un\n@{yellow}voir [[B]] et [[C->B]]\n:: B\n@kind script\n"
      "ECRIT 3 3 31 Bonjour\n:: C\n@contents\n";
  CompileOptions options;
  options.read = [&](const std::string&, std::string&) { return std::optional(source); };
  const Compilation kept = Compile(kMain, options);
  // The same options and the same source are used again, with only keepLines changed, so a
  // difference can come from nothing else.
  options.keepLines = false;
  const Compilation taken = Compile(kMain, options);
  ASSERT_TRUE(kept.ok()) << kept.diagnostics.Format(kept.files);
  // Asserted, not just expected: the loop below indexes both lists with one counter.
  ASSERT_EQ(taken.chapters.size(), kept.chapters.size());
  for (std::size_t i = 0; i < kept.chapters.size(); ++i)
    EXPECT_EQ(taken.chapters[i].body(), kept.chapters[i].body()) << i;
  // With keepLines off the document still lists its chapters, but their lines and links are gone,
  // so code that reads chapter.body or chapter.links needs keepLines left on.
  for (const ChapterSource& chapter : taken.document.chapters) {
    EXPECT_TRUE(chapter.body.empty());
    EXPECT_EQ(chapter.links.size(), 0u);
  }
}

// A source mapped rather than read says the same, and a message quotes its
// lines after the pages read were given back.
TEST(TexopalLines, AMappedSourceIsReadAndQuotedAsARead) {
  const std::filesystem::path path = testimages::OwnTempDir() / "grand.txo";
  std::filesystem::create_directories(path.parent_path());
  std::string text = std::string(kNeeded) + ":: A\nvoir [[Nulle]] ici\n";
  // Filler up to 9 MiB between the two bad links, so that the first one's line is quoted long
  // after the compiler has read past it. The running number makes the filler lines differ.
  for (int i = 0; text.size() < (std::size_t{9} << 20); ++i)
    text += "une ligne de texte pour remplir, la " + std::to_string(i) + "\n";
  text += "encore [[Ailleurs]]\n";
  std::ofstream(path, std::ios::binary) << text;
  std::string why;
  // The last argument is the status the process ends with if the file is cut short while mapped;
  // the next test relies on it.
  std::optional<SourceText> mapped = MapNamedSource(path.string(), why, 2);
  ASSERT_TRUE(mapped) << why;
  // The mapping must show the file's exact bytes before it is compiled, so that a failure further
  // down can be laid to the compiler.
  EXPECT_EQ(mapped->view(), text);
  CompileOptions options;
  options.read = [&](const std::string&, std::string&) {
    // The mapping is moved out to the compiler, which needs it for as long as messages quote the
    // source. A second call would find nullopt.
    return std::exchange(mapped, std::nullopt);
  };
  const Compilation c = Compile(path.string(), options);
  const std::string said = c.diagnostics.Format(c.files);
  // The first bad link is quoted with its line number, 6. For the last line only the text is
  // checked, as its number depends on how many filler lines were needed.
  EXPECT_NE(said.find("    6 | voir [[Nulle]] ici\n"), std::string::npos) << said.substr(0, 400);
  EXPECT_NE(said.find(" | encore [[Ailleurs]]\n"), std::string::npos);
  // Removed only now, after Format has quoted lines from the mapped file.
  std::filesystem::remove_all(path.parent_path());
}

// A mapped source cut short while it is compiled (written anew by an
// editor meanwhile) ends the build with a message and status 2 instead of
// SIGBUS, and what the build had made (the book's temporary) is gone.
TEST(TexopalLinesDeathTest, ASourceCutShortWhileReadEndsTheBuildCleanly) {
  const std::filesystem::path dir = testimages::OwnTempDir() / "coupe";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "grand.txo").string();
  // Stands for the half-written book a build leaves beside its target; the test is about whether
  // it is still there at the end.
  const std::string temporary = (dir / ".livre.txp.AbCdEf").string();
  std::string text = std::string(kNeeded) + ":: A\n";
  // About 1 MiB, many pages, so that the compiler still has text to fetch once the file is
  // emptied.
  while (text.size() < (std::size_t{1} << 20))
    text += "une ligne de texte pour remplir la page\n";
  std::ofstream(path, std::ios::binary) << text;
  constexpr int kStatus = 2;
  // The block runs in a child process. Mapping first and truncating before Compile makes the
  // child's reads land past the file's end, where the system raises SIGBUS. A failed preparation
  // exits with 1 and a compile that got through exits with 0, so only the intended way out gives
  // kStatus. The pattern is anchored at both ends: the message must be all that is written to
  // standard error.
  EXPECT_EXIT(
      {
        std::string why;
        std::optional<SourceText> mapped = MapNamedSource(path, why, kStatus);
        if (!mapped) ::_exit(1);
        std::ofstream(temporary) << "un livre à moitié écrit";
        const authoring::SignalRemoval removal(temporary, authoring::SignalRemoval::Kind::kFile);
        if (::truncate(path.c_str(), 0) != 0) ::_exit(1);
        CompileOptions options;
        options.read = [&](const std::string&, std::string&) {
          return std::exchange(mapped, std::nullopt);
        };
        static_cast<void>(Compile(path, options));
        ::_exit(0);
      },
      testing::ExitedWithCode(kStatus),
      "^texopal: cannot read .*/coupe/grand.txo: the file was cut short while it was read; "
      "nothing was written\n$");
  // Checked from the parent, after the child has ended. Leaving by _exit runs no destructors, so
  // the file can't have been removed just by removal going out of scope.
  EXPECT_FALSE(std::filesystem::exists(temporary));
  std::filesystem::remove_all(dir);
}

// The one test that fixes the whole output: the order of the messages, the quoted lines, the
// carets, the note to the first heading, and the count at the end. A changed wording or blank
// shows up here.
TEST(TexopalChecks, WrittenAsCompilersWriteThem) {
  // The link "[[B]]" is five characters, marked by one caret and four tildes from column 6.
  // Nothing leads to chapter A either, yet no warning about that is expected beside the two
  // errors.
  const Compilation c = CompileText(":: A\nvoir [[B]] ici\n:: A\nx\n");
  EXPECT_EQ(c.diagnostics.Format(c.files),
            "main.txo:6:6: error: this link leads to \"B\", which names no chapter; did you "
            "mean \"A\"?\n"
            "    6 | voir [[B]] ici\n"
            "      |      ^~~~~\n"
            "main.txo:7:4: error: a chapter is already named \"A\"\n"
            "    7 | :: A\n"
            "      |    ^\n"
            "main.txo:5:4: note: the first chapter of that name is here\n"
            "    5 | :: A\n"
            "      |    ^\n"
            "2 errors.\n");
}

TEST(TexopalChecks, AnIncludedFileIsNamedInItsMessages) {
  const Compilation c = CompileFiles({{kMain, std::string(kNeeded) + "@include part.txo\n"},
                                      {"part.txo", ":: Partie\nvoir [[Rien]]\n"}});
  const std::string text = c.diagnostics.Format(c.files);
  EXPECT_NE(text.find("In file included from main.txo:5:\n"), std::string::npos) << text;
  EXPECT_NE(text.find("part.txo:2:6: error: this link leads to \"Rien\""), std::string::npos)
      << text;
}

// What an @include reads from the disk: a regular file within the bound, and
// nothing that could block or never end; each refusal says why.
TEST(TexopalChecks, AnIncludeReadsOnlyARegularFileOfBoundedSize) {
  namespace fs = std::filesystem;
  const fs::path dir = testimages::OwnTempDir() / "includes";
  // Clears what a broken earlier run may have left; mkfifo fails on a name that already exists.
  fs::remove_all(dir);
  fs::create_directories(dir / "dossier");
  std::ofstream(dir / "part.txo") << ":: Partie\ntexte inclus\n";
  // Opening a pipe for reading waits until somebody writes to it, and nobody does during the loop.
  // If the include opened it before looking at its kind, this test would hang.
  ASSERT_EQ(::mkfifo((dir / "tube").c_str(), 0600), 0);
  std::ofstream(dir / "grand.txo").close();
  // One byte over the bound: 256 MB is 268435456 bytes, so the message must say 268435457.
  fs::resize_file(dir / "grand.txo", kMostSourceBytes + 1);  // sparse: nothing is written
  // An empty why marks the file that has to be accepted; any other is the reason expected after
  // the file's name.
  struct Case {
    std::string file, why;
  };
  const std::vector<Case> cases = {
      {"part.txo", ""},
      {"tube", "it is a named pipe (FIFO); @include takes regular files only"},
      {"/dev/zero", "it is a character device; @include takes regular files only"},
      {"grand.txo", "it holds 268435457 bytes, more than the 256 MB a source file may hold"},
      {"dossier", "it is a directory"},
      {"absent.txo", "no such file"},
  };
  for (const Case& c : cases) {
    const std::string main = (dir / "main.txo").string();
    // main.txo is written anew for each case. The unnamed stream closes at the end of the
    // statement, so the text is on the disk before Compile reads it.
    std::ofstream(main) << kNeeded << "@include " << c.file << "\n";
    // With no read function in the options, the compiler goes to the disk itself, which is what
    // this test needs. Names such as "part.txo" are found beside main.txo; "/dev/zero" is taken as
    // it stands.
    const Compilation compiled = Compile(main, CompileOptions{});
    const std::string text = compiled.diagnostics.Format(compiled.files);
    if (c.why.empty()) {
      EXPECT_TRUE(compiled.ok()) << text;
      continue;
    }
    // "@include " takes nine characters, so the error points at column 10, the start of the file's
    // name.
    EXPECT_NE(text.find("main.txo:5:10: error: cannot read \""), std::string::npos) << text;
    // The name, the reason and the line's end are matched together, so a reason with more text
    // after it would fail.
    EXPECT_NE(text.find(c.file + "\": " + c.why + "\n"), std::string::npos) << text;
  }

  // The source named on the command line may be a pipe the writer fills.
  std::thread writer([&] { std::ofstream(dir / "tube") << kNeeded; });
  std::string why;
  // Opening the pipe waits for its other end, which is why the writer has a thread of its own. The
  // text is complete when the writer closes its stream.
  EXPECT_EQ(ReadNamedSource((dir / "tube").string(), why), std::string(kNeeded)) << why;
  // The thread must be joined before its object goes out of scope, or the program is terminated.
  writer.join();
  fs::remove_all(dir);
}

// --- round trips --------------------------------------------------------------

std::string ReadText(const std::string& path) {
  // A file that can't be opened gives an empty string, not an error, so a caller has to check for
  // one.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The source dumped from the book, built again.
std::vector<std::uint8_t> Rebuilt(const std::vector<std::uint8_t>& book,
                                  std::string* dumped = nullptr) {
  // The second half of a round trip: read the book, dump it to source, compile that, write it
  // again. The caller compares the result with the book it passed in.
  std::string why;
  const std::optional<Book> read = ReadBook(book, why);
  EXPECT_TRUE(read) << why;
  // An empty result can't equal a real book, so the caller's comparison fails as well and Dump is
  // not handed a missing book.
  if (!read) return {};
  const DumpResult dump = Dump(*read, "book");
  // The text after << is evaluated only when the check fails, that is when there is at least one
  // warning, so front() is not called on an empty list.
  EXPECT_TRUE(dump.warnings.empty()) << dump.warnings.front();
  if (dumped) *dumped = dump.source;
  // The checks across chapters are off: what counts here is whether the bytes come back, not
  // whether the book's links lead anywhere.
  const Compilation again = CompileFiles({{kMain, dump.source}}, false);
  EXPECT_TRUE(again.ok()) << again.diagnostics.Format(again.files);
  return BookOf(again);
}

// --- notation ----------------------------------------------------------------

struct BytesCase {
  std::string line;    // a text line of chapter A (marks ► ◄, text yellow on blue)
  std::string stored;  // as the document stores it
};

TEST(TexopalNotation, TextLinesAsStored) {
  // A link is 10h, its text, then F0h and the target when the two differ, then 11h. A colour is
  // 0Dh and an attribute, background in the high digit: white on blue is 1Fh. A run is FFh, a
  // count and the character, so three signs gain nothing and stay "===", while five become FF 05.
  // A count is one byte at most, so 300 dashes are stored as 255 and 45. In "==@&===" the two
  // halves are not counted together.
  const std::vector<BytesCase> cases = {
      {"a@@b @[x@] @:", "a@b [x] :"},
      {"[[Sommaire]]", "\x10Sommaire\x11"},
      {"[[le guide  ->  Aide/Help ]] !",
       "\x10le guide\xF0"
       "Aide/Help\x11 !"},
      {"@{white}titre@{jaune sur rouge}x",
       "\x0D\x1F"
       "titre\x0D\x4E"
       "x"},
      {"@{30}a@{1Eh}b",
       "\x0D\x1E"
       "a\x0D\x1E"
       "b"},
      {"a\tb@tab{}c",
       "a\x09"
       "b\x09"
       "c"},
      {"===", "==="},
      {"=====", "\xFF\x05="},
      {"@run{3}=", "\xFF\x03="},
      {"==@&===", "====="},
      {std::string(300, '-'), "\xFF\xFF-\xFF\x2D-"},
      {"@x{41}@x{E9}", "A\xE9"},
      {"éèàçù ÉÄ «»", "\x82\x8A\x85\x87\x97 \x90\x8E \xAE\xAF"},
      {"≡ début",
       "\x0D\x1E\xF0 d\x82"
       "but"},  // not taken for a tag line
      {"@value{nom} !", "PAGIRANT !"},
  };
  // All the cases go into one chapter, one source line each, so that line i of the stored chapter
  // belongs to case i.
  std::string source = "@set nom PAGIRANT\n" + std::string(kNeeded) + ":: A\n";
  for (const BytesCase& c : cases)
    source += c.line + "\n";
  const Compilation compiled = CompileFiles({{kMain, source}});
  ASSERT_TRUE(compiled.ok()) << compiled.diagnostics.Format(compiled.files);
  const std::vector<std::string> lines = Lines(Named(compiled, "A"));
  // One stored line for each case and the end line. A case that gave two lines or none would shift
  // the others, so the count is asserted before the lines are compared.
  ASSERT_EQ(lines.size(), cases.size() + 1);
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(lines[i], cases[i].stored) << cases[i].line;
  // The chapter's last line is the single byte FEh.
  EXPECT_EQ(lines.back(), "\xFE");
}

// Codes from..from+127 (but 00h, which would end the line) written by
// their glyphs, or by their numbers.
std::string CodesWritten(int from, bool byGlyph) {
  std::string written;
  // Starting from 0, code 00h is passed over and 127 codes are written; starting from 128, all 128
  // are.
  for (int code = std::max(from, 1); code < from + 128; ++code) {
    const auto b = static_cast<std::uint8_t>(code);
    char escape[16];
    std::snprintf(escape, sizeof escape, "@x{%02X}", static_cast<unsigned>(b));
    // FFh is written by its number even when glyphs are asked for: it is the no-break space as a
    // character but starts a run as a code, so its glyph would not give the byte back.
    if (!byGlyph || b == 0 || b == 0xFF) {
      written += escape;
    } else if (b == '@') {
      // A single @ would start a command; doubled, it stands for itself.
      written += "@@";
    } else {
      platform::AppendGlyphUtf8(written, b);
    }
  }
  return written;
}

TEST(TexopalNotation, EveryCp437CodeByItsGlyphAndByItsNumber) {
  std::string source = std::string(kNeeded) + ":: A\n";
  // Four lines: the low and the high half by glyph, then both again by number. Even lines start at
  // code 1 and odd ones at 128, which the checks below use.
  for (const bool byGlyph : {true, false})
    for (const int from : {0, 128})
      source += "@bytes " + CodesWritten(from, byGlyph) + "\n";
  const Compilation c = CompileFiles({{kMain, source}});
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files);
  const std::vector<std::string> lines = Lines(Named(c, "A"));
  ASSERT_EQ(lines.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t first = i % 2 == 0 ? 1 : 128;
    ASSERT_EQ(lines[i].size(), 128 - (first == 1)) << i;
    for (std::size_t k = 0; k < lines[i].size(); ++k)
      EXPECT_EQ(static_cast<std::uint8_t>(lines[i][k]), first + k) << i;
  }
  // And back: the dump writes every code so that it builds into itself.
  const std::vector<std::uint8_t> book = BookOf(c);
  std::string dumped;
  EXPECT_EQ(Rebuilt(book, &dumped), book);
  // The glyphs of codes 80h to 8Fh in a row: the dump must write them as readable characters, not
  // as @x escapes.
  EXPECT_NE(dumped.find("ÇüéâäàåçêëèïîìÄÅ"), std::string::npos);
}

// --- settings and tags, as the reader reads them ------------------------------

class TexopalDocument : public testimages::ReaderTest {
 protected:
  // The chapter as the reader's loader opens it from the book at path; then
  // inspect, with the chapter still loaded.
  MemvVars::ChapterRecord Opened(const std::string& path, const std::string& name,
                                 const std::function<void()>& inspect = {}) {
    // Filled inside the run and returned after it. If the chapter is not found, the assertion
    // leaves only the inner function and the caller gets a record with its starting values.
    MemvVars::ChapterRecord seen;
    auto& host = Run(WithProgram(path), [&] {
      // The order matters: the document must be open for its directory to be searched, and
      // OpenChapter takes the reference FindChapter sets.
      Document::OpenDocument(path);
      std::uint32_t ref = 0;
      ASSERT_TRUE(Document::FindChapter(name, true, ref)) << name;
      ChapterScreen::OpenChapter(ref);
      // A copy, because the reader's variables are shared state that the next run uses again. What
      // is not in the record, such as the view or the stored lines, has to be read in inspect.
      seen = MemvVars::chapter;
      if (inspect) inspect();
    });
    EXPECT_TRUE(host.Ended());
    return seen;
  }
};

TEST_F(TexopalDocument, EverySettingAndTagReachesTheReader) {
  const std::string source = std::string(kNeeded) +
                             ":: Fond007\nfond\n"
                             ":: A\n"
                             "@kind note\n"
                             "@background Fond007\n"
                             "@frame double\n"
                             "@frame-box 3 4 20 70\n"
                             "@frame-shadow yes\n"
                             "@frame-colour white on blue, dark-grey on blue\n"
                             "@text-colour black on light-grey\n"
                             "@link-colour red\n"
                             "@selected-colour yellow on red\n"
                             "@link-marks « »\n"
                             "@show-marks yes\n"
                             "@show-counter 1 60 black on cyan\n"
                             "@show-title 25 2 white on magenta\n"
                             "@printable no\n"
                             "@title Un titre\n"
                             "@author Un auteur\n"
                             "@date 01/02/2027\n"
                             "@previous Sommaire\n"
                             "@next Aide/Help\n"
                             "@see-also Fond007\n"
                             "@page-length 42\n"
                             "@key-bar no\n"
                             "@alias Un -> Sommaire\n"
                             "@alias Deux -> Aide/Help\n"
                             "texte [[lien->Sommaire]]\n";
  // Chapter A is compiled whole, settings and tags together, so a value that landed in another
  // one's field would show in the checks below.
  const Compilation c = CompileFiles({{kMain, source}});
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files);
  const std::string path = testimages::WriteFile("texopal.exe", BookOf(c));
  const MemvVars::ChapterRecord seen = Opened(path, "A");
  EXPECT_EQ(seen.kind, 'N');
  // The number comes from the digits at the end of "Fond007".
  EXPECT_EQ(seen.backgroundNo, 7);
  EXPECT_EQ(seen.frameStyle, 2u);
  EXPECT_EQ(seen.frameShadow, 1u);
  EXPECT_EQ(seen.frameTop, 3u);
  EXPECT_EQ(seen.frameLeft, 4u);
  EXPECT_EQ(seen.frameBottom, 20u);
  EXPECT_EQ(seen.frameRight, 70u);
  // Two colours for the frame, one for each pair of sides: white on blue is 1Fh, dark grey on blue
  // 18h.
  EXPECT_EQ(seen.frameAttrTopLeft, 0x1Fu);
  EXPECT_EQ(seen.frameAttrBottomRight, 0x18u);
  EXPECT_EQ(seen.textAttr, 0x70u);
  // "@link-colour red" names no background, so the link keeps that of the text: black on light
  // grey is 70h, and red on the same ground is 74h.
  EXPECT_EQ(seen.linkAttr, 0x74u);
  EXPECT_EQ(seen.selectedLinkAttr, 0x4Eu);
  // Only the low byte is compared: « and » are AEh and AFh in CP437.
  EXPECT_EQ(seen.linkOpen & 0xFF, 0xAEu);
  EXPECT_EQ(seen.linkClose & 0xFF, 0xAFu);
  EXPECT_TRUE(seen.showMarks);
  EXPECT_EQ(seen.counterRow, 1u);
  EXPECT_EQ(seen.counterCol, 60u);
  EXPECT_EQ(seen.counterAttr, 0x30u);
  EXPECT_EQ(seen.titleRow, 25u);
  EXPECT_EQ(seen.titleCol, 2u);
  EXPECT_EQ(seen.titleAttr, 0x5Fu);
  EXPECT_FALSE(seen.printable);
  EXPECT_EQ(seen.title, "Un titre");
  EXPECT_EQ(seen.author, "Un auteur");
  EXPECT_EQ(seen.date, "01/02/2027");
  // Names as the directory holds them, padded to 20.
  EXPECT_EQ(seen.previous, "Sommaire            ");
  EXPECT_EQ(seen.next, "Aide/Help           ");
  // Unlike the previous and next chapters above, this name is held as it was written, with no
  // blanks after it.
  EXPECT_EQ(seen.extraInfo, "Fond007");
  EXPECT_EQ(seen.pageLength, 42u);
  // Pairs 1 and 2, in the order written.
  EXPECT_EQ(seen.aliasFrom[0], "Un                  ");
  EXPECT_EQ(seen.aliasTo[0], "Sommaire            ");
  EXPECT_EQ(seen.aliasFrom[1], "Deux                ");
  EXPECT_EQ(seen.aliasTo[1], "Aide/Help           ");
}

// What the tags can change of a chapter the reader opens.
std::string TagFields(const MemvVars::ChapterRecord& c, bool statusBar) {
  // Joins the fields a tag can change into one string. The test below compares it with that of a
  // chapter without tags: a difference proves that the loader acted, without the test knowing
  // which field each tag sets. A new tag that sets another field has to be added here.
  std::string fields = c.title.str() + '|' + c.author.str() + '|' + c.date.str() + '|' +
                       c.previous.str() + '|' + c.next.str() + '|' + c.extraInfo.str() + '|' +
                       std::to_string(c.pageLength) + '|' + (statusBar ? "bar" : "no bar");
  for (std::size_t k = 0; k < MemvVars::kAliasPairs; ++k)
    fields += '|' + c.aliasFrom[k].str() + "==" + c.aliasTo[k].str();
  return fields;
}

// One row each way: every tag the reader knows is written by one property,
// which the parser reads into the tag line, the reader's loader applies, and
// dump writes back as the same property.
TEST_F(TexopalDocument, EveryTagTheReaderKnowsIsOnePropertyReadAndWrittenBack) {
  // Writes the book, opens chapter A in the reader and returns its fields. The status bar belongs
  // to the view and not to the chapter's record, so it is fetched while the chapter is still
  // loaded.
  const auto opened = [this](const Compilation& c) {
    const std::string path = testimages::WriteFile("tags.exe", BookOf(c));
    bool statusBar = false;
    const MemvVars::ChapterRecord seen =
        Opened(path, "A", [&] { statusBar = MemvVars::view.statusBar; });
    return TagFields(seen, statusBar);
  };
  const Compilation plain = CompileText(":: A\ntexte\n");
  ASSERT_TRUE(plain.ok()) << plain.diagnostics.Format(plain.files);
  // The yardstick: the same chapter with no property at all.
  const std::string untagged = opened(plain);
  for (const DocFormat::TagForm& form : DocFormat::kTags) {
    const std::string name(form.name);
    // Exactly one row of the settings table may own a tag. With none it could not be written; with
    // two, the dump would have a choice of names to write it back by.
    const auto rows = std::count_if(SettingForms().begin(), SettingForms().end(),
                                    [&](const SettingForm& f) { return f.tag == form.tag; });
    ASSERT_EQ(rows, 1) << name;
    const std::string directive = "@" + std::string(PropertyOf(form.tag).directive);
    std::string value;
    // Each value must differ from what the untagged chapter has, or the reader would seem to
    // ignore the tag. Chapter names lead to Aide/Help, which CompileText always supplies, so the
    // links check stays quiet. The switch has no default: a new kind of argument needs a value of
    // its own here.
    switch (form.argument) {
      case DocFormat::TagArgument::kText:
        value = "Une valeur";
        break;
      case DocFormat::TagArgument::kChapter:
        value = "Aide/Help";
        break;
      case DocFormat::TagArgument::kNumber:
        value = "42";
        break;
      case DocFormat::TagArgument::kNone:
        value = "no";
        break;
      case DocFormat::TagArgument::kAliasPair:
        value = "Un -> Aide/Help";
        break;
    }
    const Compilation c = CompileText(":: A\n" + directive + " " + value + "\ntexte\n");
    ASSERT_TRUE(c.ok()) << directive << "\n" << c.diagnostics.Format(c.files);
    const std::vector<std::string> lines = Lines(Named(c, "A"));
    // A tag line is F0h followed at once by the tag's name.
    const std::string tagged = "\xF0" + name;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.starts_with(tagged); }))
        << directive << " writes no " << name;
    EXPECT_NE(opened(c), untagged) << "the reader does nothing with " << name;
    const std::vector<std::uint8_t> book = BookOf(c);
    std::string dumped;
    EXPECT_EQ(Rebuilt(book, &dumped), book) << directive;
    // The same bytes are not enough: the property must come back under its own name with the same
    // value, alone on its line, not as raw bytes that happen to build the same.
    EXPECT_NE(dumped.find("\n" + directive + " " + value + "\n"), std::string::npos)
        << directive << " is not written back:\n"
        << dumped;
  }
}

TEST(TexopalRoundTrip, TheDemo) {
  const std::string demo = ReadText(PAGIRANT_SOURCE_DIR "/demo/demo.txo");
  ASSERT_FALSE(demo.empty());
  const Compilation c = CompileFiles({{kMain, demo}});
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files);
  // The demo is held to more than a source has to be: not even a warning.
  EXPECT_EQ(c.diagnostics.warnings(), 0u) << c.diagnostics.Format(c.files);
  const std::vector<std::uint8_t> book = BookOf(c);
  std::string dumped;
  EXPECT_EQ(Rebuilt(book, &dumped), book);
  // In the source's order, not the directory's.
  std::vector<std::size_t> written;
  for (const std::string_view name :
       {"Introduction", "Sommaire", "Premiers pas", "Aide/Help", "Dessin"})
    written.push_back(dumped.find("\n:: " + std::string(name) + "\n"));
  // The positions found must rise in the order listed. A name that was not found gives npos, the
  // greatest value, which at the end of the list would still count as sorted; the next check rules
  // that out.
  EXPECT_TRUE(std::is_sorted(written.begin(), written.end())) << dumped;
  EXPECT_EQ(std::count(written.begin(), written.end(), std::string::npos), 0);
}

// A document of 2,000 chapters with every setting, tag and in-line code.
std::string GeneratedSource() {
  // The settings before the first heading are the preamble's and hold for the chapters that don't
  // set their own.
  std::string s =
      "@author Un auteur\n@date 01/01/2027\n@frame-box 2 1 24 80\n" + std::string(kNeeded);
  s += ":: Fond001\n@run{80}░\n";
  static constexpr const char* kKinds[] = {"text", "note", "script"};
  static constexpr const char* kFrames[] = {"single", "double", "block", "none", "7"};
  // Each feature recurs with a step of its own (2, 3, 4, 5, 6, 7, 11, 13), so that over 2,000
  // chapters they meet in many combinations without a list of them.
  for (int i = 0; i < 2000; ++i) {
    const std::string n = std::to_string(i);
    s += ":: Chapitre " + n + "\n";
    const char* kind = kKinds[i % 3];
    s += "@kind " + std::string(kind) + "\n";
    s += "@frame " + std::string(kFrames[i % 5]) + "\n";
    if (i % 7 == 0) s += "@frame-box 5 10 20 70\n@frame-shadow yes\n@background Fond001\n";
    if (i % 4 == 0) s += "@text-colour white on " + std::to_string(i % 8) + "\n";
    if (i % 5 == 0) s += "@link-marks « »\n@show-marks yes\n";
    if (i % 6 == 0) s += "@show-counter 1 60 black on cyan\n@show-title 1 2 white on red\n";
    if (i % 2 == 0) s += "@printable no\n";
    s += "@title Titre " + n + " é\n";
    // Text chapters (i % 3 == 0) name the one before and notes (i % 3 == 1) the one after. Both
    // wrap round: chapter 0 has 1999 before it, so each name exists.
    if (i % 3 == 0) s += "@previous Chapitre " + std::to_string((i + 1999) % 2000) + "\n";
    if (i % 3 == 1) s += "@next Chapitre " + std::to_string((i + 1) % 2000) + "\n";
    if (i % 11 == 0) s += "@see-also Sommaire\n@page-length 60\n@key-bar no\n";
    if (i % 13 == 0) s += "@alias Accueil -> Sommaire\n@alias Suite -> Chapitre 1\n";
    // Turned into a string first, so that the text is compared and not two pointers.
    if (std::string(kind) == "script") {
      s += "CLS 7\nCADRE 2 2 10 40 31 30 31 1 1\nECRIT 3 3 31 Bonjour @run{5}*\nTEMPO 18\n"
           "BOUTON Sommaire\nfin\n";
    } else {
      s += "@{white}Titre " + n + "@{yellow} et la suite\n";
      // The third link leads three chapters on, modulo 2000, so the last ones lead back to the
      // first and no link is left without a chapter.
      s += "Voir [[Sommaire]], [[l'aide->Aide/Help]]\tet\t[[Chapitre " +
           std::to_string((i + 3) % 2000) + "]].\n";
      // From 0 to 39 dashes, so that the line is stored with none, with a few written out and with
      // runs of many lengths.
      s += "\n" + std::string(static_cast<std::size_t>(i % 40), '-') + "éèà@@@[ ▓▒░\n";
      // A line that starts with F0h, as tag lines do, but with no name known as a tag: it must
      // survive the round trip as raw bytes.
      s += "@bytes @x{F0}XYZ inconnu\n";
    }
  }
  return s;
}

TEST(TexopalRoundTrip, AGeneratedDocumentWithEveryFeature) {
  const Compilation c = CompileFiles({{kMain, GeneratedSource()}});
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files).substr(0, 2000);
  // The 2,000 generated chapters and Sommaire, Aide/Help and Fond001.
  ASSERT_EQ(c.chapters.size(), 2003u);
  const std::vector<std::uint8_t> book = BookOf(c);
  EXPECT_EQ(Rebuilt(book), book);
}

TEST(TexopalRoundTrip, ADocumentMadeByTheWriterAlone) {
  // This book is put together with the writer's own calls, with no source behind it, so the dump
  // can't lean on anything the compiler would have left in it.
  authoring::ChapterEntry home;
  home.name = "Sommaire";
  home.linkOpen = '[';
  home.linkClose = ']';
  home.textAttr = 0x2F;
  // A copy, so the script has the same marks and colour as the first chapter; only its name and
  // kind are changed.
  authoring::ChapterEntry script = home;
  script.name = "Dessin";
  script.kind = DocFormat::kScriptChapter;
  std::vector<authoring::Chapter> chapters;
  // End with a text and End without one, used for the script, are two ways to close a chapter; the
  // round trip covers both.
  chapters.push_back(
      authoring::Chapter(home)
          .Tag("TIT", "Accueil")
          .Tag("AL1", "x==Dessin")
          .Text("Voir " + authoring::Link("le dessin", '[', ']', "Dessin"))
          .Text(authoring::Colour(0x4E) + "rouge" + authoring::Tab() + authoring::Run(9, '*'))
          .End("fin"));
  chapters.push_back(authoring::Chapter(script).Text("CLS 7").Text("PAUSE").End());
  const std::vector<std::uint8_t> book =
      authoring::AppendDocument(authoring::MzImage(kImage), chapters);
  std::string dumped;
  EXPECT_EQ(Rebuilt(book, &dumped), book);
  EXPECT_NE(dumped.find(":: Dessin\n"), std::string::npos) << dumped;
  // The chapter's own marks are [ and ], stored as single characters. The dump must still write
  // the link in the notation's form, with its target after the arrow.
  EXPECT_NE(dumped.find("[[le dessin->Dessin]]"), std::string::npos) << dumped;
}

// --- typography ----------------------------------------------------------------

struct TypographyCase {
  std::string written;  // a text line of chapter A
  std::string stored;
  std::string warning;  // the warning's message, after "warning: "
};

// What word processors write, stored in its nearest CP437 or ASCII form, and
// said once per kind of character with its count and its first place.
TEST(TexopalTypography, EachCharacterInItsNearestFormSaidOncePerKind) {
  const std::vector<TypographyCase> cases = {
      {"l’été, l‘x, lʼy", "l'\x82t\x82, l'x, l'y",
       "\"’\" (U+2019) is written \"'\", its nearest form in CP437 (3 times, the first here); "
       "--strict-charset makes it an error"},
      {"“oui” „non”", "\"oui\" \"non\"",
       "\"”\" (U+201D) is written '\"', its nearest form in CP437 (2 times"},
      {"et…", "et...", "\"…\" (U+2026) is written \"...\""},
      {"1–2 — 3", "1-2 -- 3", "\"—\" (U+2014) is written \"--\""},
      {"10 €", "10 EUR", "\"€\" (U+20AC) is written \"EUR\""},
      {"œuf Œil", "oeuf OEil", "\"œ\" (U+0153) is written \"oe\""},
      {"À propos", "A propos", "\"À\" (U+00C0) is written \"A\""},
      {"mot\u00A0: oui\u202F!", "mot : oui !",
       "the no-break space (U+00A0) is written as a blank that filling never breaks at"},
      // In CP437 already: no warning.
      {"æ Æ ß", "\x91 \x92 \xE1", ""},
  };
  std::string source = std::string(kNeeded) + ":: A\n";
  for (const TypographyCase& c : cases)
    source += c.written + "\n";
  // Two more ’ on a line of their own. With the one in "l’été" they make the "3 times" expected of
  // the first warning, and they must not get a warning themselves.
  source += "encore ’ et ’\n";
  const Compilation compiled = CompileFiles({{kMain, source}});
  ASSERT_TRUE(compiled.ok()) << compiled.diagnostics.Format(compiled.files);
  const std::vector<std::string> lines = Lines(Named(compiled, "A"));
  const std::string text = compiled.diagnostics.Format(compiled.files);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(lines[i], cases[i].stored) << cases[i].written;
    if (!cases[i].warning.empty()) {
      EXPECT_NE(text.find("main.txo:" + std::to_string(6 + i) + ":"), std::string::npos) << text;
    }
    EXPECT_NE(text.find("warning: " + cases[i].warning), std::string::npos) << text;
  }
  // One warning per kind, at its first place: ’ on line 6 stands for all three.
  EXPECT_NE(text.find("main.txo:6:2: warning: \"’\""), std::string::npos) << text;
  // The total shows that repeats add nothing: a second warning for a character already reported
  // would raise it.
  EXPECT_EQ(compiled.diagnostics.warnings(), 15u) << text;
}

TEST(TexopalTypography, DoubleQuotesAreGuillemetsInAFileThatWritesThem) {
  // Both chapters write “non” in the same file. A has guillemets in its text, so the quotes become
  // AEh and AFh; B has made them its link marks, so the same quotes must fall back to plain ones.
  const Compilation c =
      CompileFiles({{kMain, std::string(kNeeded) + ":: A\nil dit « oui » puis “non”.\n"
                                                   ":: B\n@link-marks « »\nil dit “non”.\n"}});
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files);
  EXPECT_EQ(Lines(Named(c, "A"))[0], "il dit \xAE oui \xAF puis \xAEnon\xAF.");
  // Where guillemets are the link marks, they would start a link.
  EXPECT_EQ(Lines(Named(c, "B"))[0], "il dit \"non\".");
}

TEST(TexopalTypography, StrictCharsetMakesThemErrorsAgain) {
  const std::vector<CheckCase> cases = {
      {"le prix en €", "main.txo:6:12: error: \"€\" (U+20AC) has no code in CP437; write \"EUR\""},
      {"l’été", "main.txo:6:2: error: \"’\" (U+2019) has no code in CP437; write \"'\""},
      {"oui\u202F!",
       "main.txo:6:4: error: the narrow no-break space (U+202F) has no code in CP437; write \" \""},
      {"oui\u00A0!", "main.txo:6:4: error: the no-break space is code FFh, which starts a run"},
  };
  for (const CheckCase& c : cases) {
    CompileOptions options;
    // The same characters the tests above accept with a warning must now stop the build, with the
    // nearest form given as advice.
    options.strictCharset = true;
    const std::string source = std::string(kNeeded) + ":: A\n" + c.source + "\n";
    options.read = [&](const std::string&, std::string&) { return std::optional(source); };
    const Compilation compiled = Compile(kMain, options);
    const std::string text = compiled.diagnostics.Format(compiled.files);
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.source << "\n" << text;
    EXPECT_FALSE(compiled.ok());
  }
}

// --- filling ---------------------------------------------------------------------

struct FillCase {
  // Lets a case leave out its warning, as most do.
  FillCase(std::string source_, std::vector<std::string> stored_, std::string warning_ = {})
      : source(std::move(source_)), stored(std::move(stored_)), warning(std::move(warning_)) {}
  std::string source;               // the chapter's text, in a window 20 columns wide
  std::vector<std::string> stored;  // its lines as stored
  std::string warning;              // a warning it gets, if any
};

// Built once and kept, so the references handed out stay good. A case's index is also its
// chapter's name, P0, P1 and so on, by which the tests match stored lines to their case.
const std::vector<FillCase>& FillCases() {
  // Widths are counted as drawn. "un deux trois quatre" is exactly 20 columns and fits; "cinq six
  // sept huit" is 18 and has no room for "neuf". In "voir [[le guide->Aide/Help]] puis" the link
  // counts 8 letters and 2 marks, so the line is 4+1+10+1+4 = 20, though it takes more bytes. A
  // colour is written again at the start of each line it goes on to.
  static const std::vector<FillCase> cases = {
      {"un deux trois quatre cinq six sept huit neuf dix",
       {"un deux trois quatre", "cinq six sept huit", "neuf dix"}},
      // A link is one word: its text and its two marks, the hidden target nothing.
      {"voir [[le guide->Aide/Help]] puis la suite du texte",
       {"voir \x10le guide\xF0"
        "Aide/Help\x11 puis",
        "la suite du texte"}},
      // A colour takes no width and goes on past the cut.
      {"un @{white}mot blanc qui continue longtemps ici",
       {"un \x0D\x1Fmot blanc qui",
        "\x0D\x1F"
        "continue longtemps",
        "\x0D\x1F"
        "ici"}},
      // Lines of a paragraph are joined; an empty line ends it.
      {"aaa\nbbb\n\nccc", {"aaa bbb", "", "ccc"}},
      // A no-break space joins its words.
      {"avion bruit chose de\u00A0en fa", {"avion bruit chose", "de en fa"}},
      {"avion bruit chose de en fa", {"avion bruit chose de", "en fa"}},
      // French punctuation set apart by a blank stays with its word.
      {"avion bruit chose de !", {"avion bruit chose", "de !"}},
      {"avion bruit chose « de »", {"avion bruit chose", "\xAE de \xAF"}},
      // List marks start lines; what they wrap to is indented under their text.
      {"- un élément de liste assez long\n* deux\n1. trois quatre cinq six sept",
       {"- un \x82l\x82ment de", "  liste assez long", "* deux", "1. trois quatre cinq",
        "   six sept"}},
      // A line indented as an item's text goes on with the item.
      {"- abcd efgh\n  ijkl mnop qrst uvwx yzab",
       {"- abcd efgh ijkl", "  mnop qrst uvwx", "  yzab"}},
      // A line that begins with blanks starts a line, its blanks kept, and
      // the lines after it join it.
      {"  Haut    monte\n  Bas      descend\nsuite",
       {"  Haut\xFF\x04 monte", "  Bas\xFF\x06 descend", "  suite"}},
      {"\tF1 aide\nF2 autre", {"\tF1 aide F2 autre"}},
      // A line that would begin like a tag line gets a colour change first.
      {"avion bruit chose \xE2\x89\xA1xyz", {"avion bruit chose", "\x0D\x1E\xF0xyz"}},
      // A word longer than the window is never split.
      {"un motbeaucouptroplongpourlafenetre fin",
       {"un", "motbeaucouptroplongpourlafenetre", "fin"},
       "this line is 32 columns wide, wider than the chapter's 20-column window"},
      // Kept as written: said when wider than the window.
      {"@nofill\n  gardé   tel   quel\nune ligne bien plus large que la fenêtre\n@end nofill\n"
       "puis rempli de nouveau",
       {"  gard\x82   tel   quel", "une ligne bien plus large que la fen\x88tre", "puis rempli de",
        "nouveau"},
       "this line is 40 columns wide, wider than the chapter's 20-column window"},
  };
  return cases;
}

std::string FilledSource() {
  // The frame runs from column 1 to 22 and its two sides leave the 20 columns the cases are
  // written for. @sequence joins the chapters one to the next, which adds tag lines to them.
  std::string source = "@fill yes\n@sequence source\n@frame-box 2 1 24 22\n" + std::string(kNeeded);
  for (std::size_t i = 0; i < FillCases().size(); ++i)
    source += ":: P" + std::to_string(i) + "\n" + FillCases()[i].source + "\n";
  return source;
}

TEST(TexopalFilling, ParagraphsAsStored) {
  const Compilation c = CompileFiles({{kMain, FilledSource()}});
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files);
  const std::string text = c.diagnostics.Format(c.files);
  std::size_t warnings = 0;
  for (std::size_t i = 0; i < FillCases().size(); ++i) {
    const FillCase& fill = FillCases()[i];
    std::vector<std::string> lines = Lines(Named(c, "P" + std::to_string(i)));
    ASSERT_EQ(lines.back(), "\xFE");
    // Drops the tag lines that @sequence puts in and the end line, checked just before, leaving
    // what the cases list.
    std::erase_if(lines, [](const std::string& line) { return !IsTextLine(line); });
    EXPECT_EQ(lines, fill.stored) << fill.source;
    if (!fill.warning.empty()) {
      ++warnings;
      EXPECT_NE(text.find("warning: " + fill.warning), std::string::npos) << text;
    }
  }
  // And the no-break space's.
  EXPECT_EQ(c.diagnostics.warnings(), warnings + 1) << text;
  // The long word's place.
  EXPECT_NE(text.find("main.txo:44:4: warning: this line is 32"), std::string::npos) << text;

  // Filling is asked for: without it every line is stored as written.
  const Compilation unfilled = CompileFiles({{kMain, std::string(kNeeded) + ":: A\naaa\nbbb\n"}});
  EXPECT_EQ(Lines(Named(unfilled, "A")), (std::vector<std::string>{"aaa", "bbb", "\xFE"}));
  // A chapter can say otherwise than the preamble.
  const Compilation own = CompileFiles({{kMain, "@fill yes\n" + std::string(kNeeded) +
                                                    ":: A\n@fill no\naaa\nbbb\n:: B\nccc\nddd\n"}});
  EXPECT_EQ(Lines(Named(own, "A")), (std::vector<std::string>{"aaa", "bbb", "\xFE"}));
  EXPECT_EQ(Lines(Named(own, "B")), (std::vector<std::string>{"ccc ddd", "\xFE"}));
}

class TexopalRead : public TexopalDocument {
 protected:
  // The rendered width of every stored line of the chapter the reader's
  // loader opens: up to its last cell of text or of a link mark.
  std::vector<std::size_t> RenderedWidths(const std::string& path, const std::string& name,
                                          int* window) {
    std::vector<std::size_t> widths;
    // The lines are measured inside the run, as the line store holds this chapter only while it is
    // open.
    Opened(path, name, [&] {
      *window = MemvVars::view.width;
      testimages::ForEachRenderedLine(
          [&](const MemvVars::PageRow& row, const Virtual::TextCells& cells) {
            std::size_t width = 0;
            // The last cell that counts sets the width. A cell of text counts even if it is a
            // blank; outside the text, only a character other than a blank does, such as a link's
            // mark.
            for (std::size_t k = 0; k < MemvVars::kPageColumns; ++k)
              if (cells[k] || row[k].character != ' ') width = k + 1;
            widths.push_back(width);
          });
    });
    return widths;
  }
};

// Read back by the reader: no filled line is wider than its window but the
// one a long word makes, and the widths filling counted are the renderer's.
TEST_F(TexopalRead, FilledLinesFitTheirWindowAsTheReaderRendersThem) {
  const Compilation c = CompileFiles({{kMain, FilledSource()}});
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files);
  const std::string path = testimages::WriteFile("filled.exe", BookOf(c));
  for (std::size_t i = 0; i < FillCases().size(); ++i) {
    const FillCase& fill = FillCases()[i];
    int window = 0;
    const std::vector<std::size_t> widths = RenderedWidths(path, "P" + std::to_string(i), &window);
    // Proves that the frame in FilledSource really gives the window the cases assume; the widths
    // below mean nothing otherwise.
    EXPECT_EQ(window, 20);
    // The reader stores only text lines, so its lines match the case's one for one, with no tag or
    // end line among them.
    ASSERT_EQ(widths.size(), fill.stored.size()) << fill.source;
    for (std::size_t k = 0; k < widths.size(); ++k) {
      // Two separate counts of the same line: the reader's drawn cells and the function filling
      // measures with. If they drifted apart, filled lines would be cut or left short. 10h and 11h
      // are the link marks in force here.
      EXPECT_EQ(widths[k], RenderedColumns(fill.stored[k], 0x10, 0x11)) << fill.stored[k];
      // A case with a warning holds a line that can't fit, a 32-column word or a 40-column line
      // kept as written, so it is let off the limit.
      if (fill.warning.empty()) {
        EXPECT_LE(widths[k], 20u) << fill.stored[k];
      }
    }
  }
  // And a filled document dumps and builds back byte for byte.
  const std::vector<std::uint8_t> book = BookOf(c);
  EXPECT_EQ(Rebuilt(book), book);
}

// --- structure -------------------------------------------------------------------

TEST_F(TexopalRead, SequenceAndContentsReachTheReader) {
  // Each kind of chapter stands between text pages, and some pages set their own @next or an empty
  // @previous, so that what @sequence fills in can be told from what it must leave alone.
  const std::string source =
      "@sequence source\n"
      ":: Sommaire\n@title Le sommaire\n@contents\nfin\n"
      ":: Un\n@title Premier chapitre\nun\n"
      ":: Note\n@kind note\nune note\n"
      ":: Deux\n@next Sommaire\ndeux\n"
      ":: Fond001\nfond\n"
      ":: Dessin\n@kind script\nCLS 7\n"
      ":: Trois\n@previous\ntrois\n"
      ":: Aide/Help\naide [[Note]] [[Dessin]] @{white}\n";
  const Compilation c = CompileFiles({{kMain, source}});
  ASSERT_TRUE(c.ok()) << c.diagnostics.Format(c.files);
  // @contents gives one link for each text page after this one. "Un" has a title, which becomes
  // the link's text with the name as hidden target; the untitled pages show their name and need no
  // target. The note, the background and the script are passed over. The SVT line comes from
  // @sequence.
  EXPECT_EQ(Lines(Named(c, "Sommaire")),
            (std::vector<std::string>{"\xF0TIT Le sommaire", "\xF0SVT Un",
                                      "- \x10Premier chapitre\xF0Un\x11",
                                      "- \x10"
                                      "Deux\x11",
                                      "- \x10Trois\x11",
                                      "- \x10"
                                      "Aide/Help\x11",
                                      "fin", "\xFE"}));
  // Indented, the list is indented as the line.
  const Compilation indented =
      CompileFiles({{kMain, ":: Sommaire\n  @contents\n:: Un\nun\n:: Aide/Help\naide\n"}});
  EXPECT_EQ(Lines(Named(indented, "Sommaire")), (std::vector<std::string>{"  - \x10Un\x11",
                                                                          "  - \x10"
                                                                          "Aide/Help\x11",
                                                                          "\xFE"}));
  const std::string path = testimages::WriteFile("structure.exe", BookOf(c));
  struct Expected {
    std::string name, previous, next;
  };
  // The text pages in the source's order; what the source sets stays,
  // "@previous" alone included.
  const std::vector<Expected> expected = {
      {"Sommaire", "", "Un"},     {"Un", "Sommaire", "Deux"}, {"Deux", "Un", "Sommaire"},
      {"Trois", "", "Aide/Help"}, {"Aide/Help", "Trois", ""}, {"Note", "", ""},
      {"Fond001", "", ""},
  };
  for (const Expected& e : expected) {
    const MemvVars::ChapterRecord seen = Opened(path, e.name);
    // The reader holds these names padded with blanks to 20 characters, but leaves a missing one
    // empty, so an empty name must not be padded.
    auto padded = [](std::string name) {
      if (!name.empty()) name.resize(20, ' ');
      return name;
    };
    EXPECT_EQ(std::string(seen.previous), padded(e.previous)) << e.name;
    EXPECT_EQ(std::string(seen.next), padded(e.next)) << e.name;
  }
}

TEST(TexopalChecks, ChaptersNoRoadReaches) {
  struct Case {
    std::string source;  // after Sommaire and Aide/Help
    bool warned;         // whether chapter Perdu is said to be unreached
  };
  // In the cases with no warning, the road starts at a chapter nothing links to, such as F2, ?, F3
  // or Introduction: these names count as reached by themselves. "Ailleurs" and "Autre" do not, so
  // their links to Perdu are worth nothing.
  const std::vector<Case> cases = {
      {":: Perdu\nseul\n", true},
      // Linked only from a chapter nothing reaches either.
      {":: Ailleurs\n[[Perdu]]\n:: Perdu\nx\n", true},
      {":: Autre\n@alias Q -> Perdu\n[[Q]]\n:: Perdu\nx\n", true},
      {"@include lien.txo\n:: Perdu\nx\n", false},
      {":: Perdu\n@see-also Sommaire\nx\n:: F2\n@see-also Perdu\nf2\n", false},
      {":: Perdu\nx\n:: ?\n@next Perdu\nq\n", false},
      {":: Fond001\nfond\n:: Perdu\n@background Fond001\nx\n:: F3\n[[Perdu]]\n", false},
      {":: S\n@kind script\nBOUTON Perdu\n:: Perdu\nx\n:: Introduction\n[[S]]\n", false},
      {":: Perdu\nx\n:: F4\n@alias Aide/Help -> Perdu\nf4\n", false},
  };
  for (const Case& c : cases) {
    // lien.txo is offered in each case but read only by the one that includes it. There the road
    // goes from F5 to Lien and on to Perdu, two steps and across files.
    const Compilation compiled =
        CompileFiles({{kMain, std::string(kNeeded) + c.source},
                      {"lien.txo", ":: Lien\n[[Perdu]]\n:: F5\n[[Lien]]\n"}});
    const std::string text = compiled.diagnostics.Format(compiled.files);
    EXPECT_TRUE(compiled.ok()) << text;
    // Compared both ways, so a warning too many fails like a missing one. The name is part of the
    // text searched for, as other chapters of the case may be unreached too.
    EXPECT_EQ(text.find("no road leads to \"Perdu\"") != std::string::npos, c.warned)
        << c.source << "\n"
        << text;
  }
  const Compilation one = CompileText(":: Perdu\nseul\n");
  EXPECT_NE(one.diagnostics.Format(one.files).find(
                "main.txo:5:4: warning: no road leads to \"Perdu\": no link, @previous, "
                "@next, @see-also, alias, background or script line reaches it"),
            std::string::npos)
      << one.diagnostics.Format(one.files);
}

}  // namespace
}  // namespace texopal
