// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Script pages run by the whole viewer on the scripted host, and the rows
// their boxes and drawings leave over a text page.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../viewer/reading_fixture.h"
#include "console/souris.h"
#include "document/directory.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "script/language.h"
#include "script/trust.h"
#include "viewer/chapter_screen.h"
#include "viewer/command_loop.h"
#include "viewer/printing.h"

namespace reading {

inline const std::vector<std::string> kIntroLines = {"Voir " + Link("Script")};

inline Chapter ScriptPage(const std::vector<std::string>& lines) {
  ChapterEntry entry;
  entry.name = "Script";
  entry.kind = 'E';
  return WithLines(entry, lines);
}

// A row of the screen: the page's frame at columns 1 and 80 around what
// columns 2..79 show.
inline std::string PageRow(std::string_view inside) {
  std::string row(inside);
  row.resize(kWidth, ' ');
  return Glyphs("\xB3" + row + "\xB3");
}

// Rows of the error boxes (columns 10..69, single lines) over the page's
// empty window rows.
inline std::string BoxEdge(char left, char right) {
  return PageRow(std::string(8, ' ') + left + std::string(58, '\xC4') + right);
}
inline std::string BoxText(std::string_view text) {
  std::string inside = " " + std::string(text);
  inside.resize(58, ' ');
  return PageRow(std::string(8, ' ') + "\xB3" + inside + "\xB3");
}
inline const std::string kBoxTop = BoxEdge('\xDA', '\xBF');
inline const std::string kBoxBottom = BoxEdge('\xC0', '\xD9');

// The two boxes of a script error, rows 11..18.
inline std::vector<std::string> ErrorBoxes(std::string_view heading, std::string_view detail,
                                           std::string_view line) {
  return {kBoxTop,     BoxText(heading), BoxText(detail), kBoxBottom,
          PageRow(""), kBoxTop,          BoxText(line),   kBoxBottom};
}

inline std::string SyntaxHeading(int line) {
  char text[80];
  std::snprintf(text, sizeof text, "Erreur de syntaxe en ligne %6d du script de cet page.", line);
  return text;
}

class Scripts : public Reading {
 protected:
  // The command loop runs script pages through the interpreter, as the main
  // module has it do.
  // As the reader installs them.
  Scripts() {
    MEMV::SetScriptRunner(Language::RunScript);
    MEMV::SetPrintCheck(Trust::MayPrintTo);
  }
  ~Scripts() override {
    MEMV::SetScriptRunner(nullptr);
    MEMV::SetPrintCheck(nullptr);
  }

  // The introduction's link followed: the script runs over that page.
  platform::ScriptedHost& Follow(const std::vector<std::string>& script,
                                 const platform::ScriptedHost::Options& options = {}) {
    Read({TextPage("Introduction", kIntroLines), ScriptPage(script),
          TextPage("Cible", {"Page cible"}), TextPage("Sommaire", {"S"})},
         options);
    Type("\r");
    return *host_;
  }

  std::string FirstRow() const { return host_->Row(kTop); }

  // The script page opened and its script run once, alone (prepare may
  // change what was loaded first); then after().
  void RunAlone(const std::vector<std::string>& script, platform::ScriptedHost::Options options,
                const std::function<void()>& after, const std::function<void()>& prepare = {}) {
    path_ = testimages::WriteFile(
        "script.exe", authoring::AppendDocument(authoring::MzImage(kImage),
                                                {ScriptPage(script), TextPage("Sommaire", {"S"})}));
    options.programPath = path_;
    const std::string path = path_;
    Run(options, [path, after, prepare] {
      if (platform::pc().mouse.installed) SOURIS::ResetMouse();
      Document::OpenDocument(path);
      MemvVars::view.statusBar = true;
      MemvVars::lineStore.topLine = 1;
      if (!Document::FindChapter("Script", false, MemvVars::lineStore.chapterRef)) return;
      ChapterScreen::OpenChapter(MemvVars::lineStore.chapterRef);
      if (prepare) prepare();
      Language::RunScript();
      after();
      Virtual::FreeLines();
      Virtual::ResetLineStore();
    });
  }

  std::vector<std::string> Rows(int first, int last) const {
    std::vector<std::string> rows;
    for (int r = first; r <= last; ++r)
      rows.push_back(host_->Row(r));
    return rows;
  }

  // The script has ended: the viewer is back on the introduction.
  void ExpectBackOnTheIntroduction() {
    EXPECT_EQ(MemvVars::chapter.name, "Introduction        ");
    EXPECT_EQ(WindowOnScreen(), Window(kIntroLines, 1));
  }
};

}  // namespace reading
