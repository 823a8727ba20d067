// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Damaged documents that would have the reader open pages for ever, on a
// real terminal emulator: a home chapter of no known kind is reported and
// the quit dialog asks; a home script page that ends at once sends the
// reader round and round, and Alt-X typed meanwhile still opens the dialog.
#include <gtest/gtest.h>

#include <string>

#include "reader_copy.h"
#include "vterm_session.h"

namespace e2e {
namespace {

TEST(LoopingDocumentsE2eTest, AHomeChapterOfNoKnownKindIsReportedThenTheQuitDialogAsks) {
  VtermSession s({ReaderCopy(PAGIRANT_PATH, {CountedPage("Sommaire", {"Le sommaire"}, '\0')})});
  ASSERT_TRUE(s.WaitForRow(12, "Sommaire ne peut pas être affiché comme page de texte<┘"))
      << s.ScreenDump();
  s.Send(Key(KeyName::kEnter));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Text("n"));  // asked again
  ASSERT_TRUE(s.WaitForRow(12, "Sommaire ne peut pas être affiché")) << s.ScreenDump();
  s.Send(Key(KeyName::kEnter));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Text("o"));
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(LoopingDocumentsE2eTest, AltXTypedWhileAHomeScriptKeepsEndingOpensTheQuitDialog) {
  VtermSession s({ReaderCopy(PAGIRANT_PATH, {CountedPage("Sommaire", {"ECRAN"}, 'E')})});
  // Each turn reopens the script page, which shows its loading line.
  ASSERT_TRUE(s.WaitForRow(25, "Lecture en cours")) << s.ScreenDump();
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Text("o"));
  EXPECT_EQ(s.WaitExit(), 0);
}

}  // namespace
}  // namespace e2e
