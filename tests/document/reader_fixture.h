// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Runs reader operations as a program on the scripted host.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"
#include "console/qvideo.h"
#include "console/souris.h"
#include "console/ticker.h"
#include "document/container.h"
#include "document/memv_vars.h"
#include "platform/dos.h"
#include "platform/scripted_host.h"
#include "viewer/chapter_screen.h"

namespace testimages {

// One chapter per name, its only line the name itself.
inline std::vector<authoring::Chapter> NamedChapters(const std::vector<std::string>& names) {
  std::vector<authoring::Chapter> chapters;
  for (const std::string& name : names) {
    authoring::ChapterEntry entry;
    entry.name = name;
    chapters.push_back(authoring::Chapter(entry).Text(name).End());
  }
  return chapters;
}

class ReaderTest : public testing::Test {
 protected:
  void TearDown() override {
    host_.reset();
    platform::dos::CloseAll();
  }

  // Starts body as the program; a start-up failure ends it with its code.
  platform::ScriptedHost& Run(const platform::ScriptedHost::Options& options,
                              const std::function<void()>& body,
                              const std::function<void()>& beforeStart = {}) {
    host_ = std::make_unique<platform::ScriptedHost>(options);
    if (beforeStart) beforeStart();
    host_->Start([body] {
      SOURIS::Init();
      Ticker::Init();
      Qvideo::Init();
      MemvVars::Init();
      Document::SetFatalErrorRoutine(nullptr);
      ChapterScreen::InstallLoaderHooks();
      body();
      return 0;
    });
    return *host_;
  }

  static platform::ScriptedHost::Options WithProgram(const std::string& path) {
    platform::ScriptedHost::Options options;
    options.programPath = path;
    return options;
  }

  std::unique_ptr<platform::ScriptedHost> host_;
};

}  // namespace testimages
