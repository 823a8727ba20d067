// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A document the reader does not trust: before a script line runs a program,
// and before a script's print goes into a file, the user is asked in a box
// over the screen; O lets it happen, anything else passes over the line and
// the script goes on. A trusted document is never asked about, nor is a
// print the user asks for with Alt-P.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "script/trust.h"
#include "script_fixture.h"

namespace reading {
namespace {

// Writes its arguments into "record" beside it.
constexpr char kRecorder[] = "#!/bin/sh\nprintf '[%s]' \"$@\" > \"$(dirname \"$0\")/record\"\n";

constexpr char kRunQuestion[] = "Ce document veut lancer :";
constexpr char kWriteQuestion[] =
    "Ce document veut \x82"
    "crire dans :";

// The question box: rows 9..15, columns 10..69, the question, two rows of
// text, a blank row and the answers.
std::vector<std::string> QuestionBox(const std::string& question, const std::string& first,
                                     const std::string& second = "") {
  return {kBoxTop,         BoxText(question), BoxText(first),
          BoxText(second), BoxText(""),       BoxText(std::string(19, ' ') + "[O]ui       [N]on"),
          kBoxBottom};
}

// A text of up to two rows, 56 characters a row.
std::vector<std::string> QuestionBoxOver(const std::string& question, const std::string& text) {
  return QuestionBox(question, text.substr(0, 56), text.size() > 56 ? text.substr(56) : "");
}

class Untrusted : public Scripts {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(testing::TempDir() + "/trust" + std::to_string(::getpid()))
               .lexically_normal()
               .string();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const std::string program = dir_ + "/note.sh";
    std::ofstream(program) << kRecorder;
    ::chmod(program.c_str(), 0755);
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    Trust::SetTrusted(false);
  }
  void TearDown() override {
    Scripts::TearDown();
    Trust::SetTrusted(true);
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(dir_);
  }

  std::optional<std::string> Contents(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  // The script ran to its PAUSE: its next line wrote "suite" on row 5 and
  // the box is gone, the page's rows under it as they were.
  void ExpectTheScriptWentOn() {
    EXPECT_EQ(host_->Row(5), PageRow("suite"));
    for (int row = 9; row <= 16; ++row)
      EXPECT_EQ(host_->Row(row), PageRow("")) << "row " << row;
    Type(" ");
    ExpectBackOnTheIntroduction();
    Quit();
  }

  std::string dir_;
  std::filesystem::path saved_;
};

struct Answer {
  std::string what;
  std::function<void(platform::ScriptedHost&)> give;
  bool yes;
};

const std::vector<Answer> kAnswers = {
    {"O", [](platform::ScriptedHost& h) { h.Char('o'); }, true},
    {"N", [](platform::ScriptedHost& h) { h.Char('n'); }, false},
    {"Esc", [](platform::ScriptedHost& h) { h.Char('\x1B'); }, false},
    {"an extended key (F1)", [](platform::ScriptedHost& h) { h.Extended(platform::kScanF1); },
     false},
    {"a click on [O]", [](platform::ScriptedHost& h) { h.Click(32, 14); }, true},
    {"a right click", [](platform::ScriptedHost& h) { h.Click(40, 12, 2); }, false},
};

TEST_F(Untrusted, AProgramRunsOnlyWhenTheUserSaysYes) {
  for (const Answer& a : kAnswers) {
    std::filesystem::remove(dir_ + "/record");
    auto& host = Follow({"  note.sh un deux", "ECRIT 5 2 30 suite", "PAUSE"});
    EXPECT_EQ(Rows(9, 15), QuestionBox(kRunQuestion, "note.sh un deux")) << a.what;
    EXPECT_EQ(host.Attribute(10, 12), 0x7F);
    EXPECT_EQ(host.Attribute(11, 12), 0x70);
    EXPECT_EQ(host.Attribute(14, 44), 0x7F);                // N, the default, stands out
    EXPECT_EQ(Contents("record"), std::nullopt) << a.what;  // nothing ran before the answer
    a.give(host);
    host.Run();
    EXPECT_EQ(Contents("record"), a.yes ? std::optional<std::string>("[un][deux]") : std::nullopt)
        << a.what;
    ExpectTheScriptWentOn();
    Scripts::TearDown();
  }
}

TEST_F(Untrusted, TheLineIsShownOnTwoRowsAndCut) {
  const std::string tail(150, 'a');
  auto& host = Follow({"*note.sh " + tail, "ECRIT 5 2 30 suite", "PAUSE"});
  const std::string line = "*note.sh " + tail;
  EXPECT_EQ(Rows(9, 15), QuestionBoxOver(kRunQuestion, line.substr(0, 112)));
  host.Char('n');
  host.Run();
  ExpectTheScriptWentOn();
}

TEST_F(Untrusted, APrintIntoAFileIsAskedWithTheFullPathOfTheFileItReaches) {
  // "rapport.txt" exists: the upper-cased name reaches it; "neuf.txt" does
  // not, and would be made under the name as written.
  std::ofstream(dir_ + "/rapport.txt") << "avant\r\n";
  struct Case {
    std::string destination, shown, file;
    bool yes;
  };
  const Case cases[] = {
      {"rapport.txt", dir_ + "/rapport.txt", "rapport.txt", true},
      {"./sous/../neuf.txt", dir_ + "/NEUF.TXT", "NEUF.TXT", false},
  };
  for (const Case& c : cases) {
    auto& host =
        Follow({"DESTPRN " + c.destination, "IMPRIME Cible", "ECRIT 5 2 30 suite", "PAUSE"});
    ASSERT_LE(c.shown.size(), 112u) << "the test's directory is too deep";
    EXPECT_EQ(Rows(9, 15), QuestionBoxOver(kWriteQuestion, c.shown)) << c.destination;
    host.Char(c.yes ? 'o' : 'n');
    host.Run();
    const std::optional<std::string> printed = Contents(c.file);
    if (c.yes) {
      ASSERT_TRUE(printed);
      EXPECT_TRUE(printed->starts_with("avant\r\n")) << "appended to";
      EXPECT_NE(printed->find("Page cible"), std::string::npos);
    } else {
      EXPECT_EQ(printed, std::nullopt) << "nothing written";
      EXPECT_FALSE(std::filesystem::exists(dir_ + "/sous")) << "nor made";
    }
    ExpectTheScriptWentOn();
    Scripts::TearDown();
  }
}

TEST_F(Untrusted, ALongPathKeepsItsEnd) {
  const std::string deep = dir_ + "/" + std::string(120, 'p');
  std::filesystem::create_directories(deep);
  std::filesystem::current_path(deep);
  auto& host = Follow({"DESTPRN fin.txt", "IMPRIME Cible", "ECRIT 5 2 30 suite", "PAUSE"});
  const std::string full = deep + "/FIN.TXT";
  ASSERT_GT(full.size(), 112u);
  const std::string shown = "..." + full.substr(full.size() - 109);
  EXPECT_EQ(Rows(9, 15), QuestionBoxOver(kWriteQuestion, shown));
  host.Char('n');
  host.Run();
  ExpectTheScriptWentOn();
}

TEST_F(Untrusted, ThePrintsTheUserAsksForAreNotAsked) {
  // Alt-P: the user chooses the disk and names the file; it is written at once.
  Read({TextPage("Introduction", kIntroLines), ScriptPage({"PAUSE"}), TextPage("Sommaire", {"S"})});
  Alt('p');
  Type("d");
  Type("a-moi.txt\r");
  EXPECT_NE(Contents("A-MOI.TXT").value_or("").find("Voir"), std::string::npos)
      << testing::PrintToString(host_->Screen());
  Quit();
}

TEST_F(Untrusted, ATrustedDocumentIsNotAsked) {
  Trust::SetTrusted(true);
  std::filesystem::remove(dir_ + "/record");
  std::ofstream(dir_ + "/rapport.txt") << "";
  Follow({"note.sh un", "DESTPRN rapport.txt", "IMPRIME Cible", "ECRIT 5 2 30 suite", "PAUSE"});
  EXPECT_EQ(Contents("record"), "[un]");
  EXPECT_NE(Contents("rapport.txt").value_or("").find("Page cible"), std::string::npos);
  ExpectTheScriptWentOn();
}

}  // namespace
}  // namespace reading
