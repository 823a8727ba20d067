// The built reader with a small document behind it, on a real terminal
// emulator: the first page, a scroll, a link followed and left, a click, the
// quit dialog and the exit code; the terminal given back on a signal;
// redirected input and output, no terminal, and no document appended.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"
#include "reader_copy.h"
#include "vterm_session.h"

namespace e2e {
namespace {

// The reader with the document appended, in the test's directory.
std::string ReaderWithDocument() {
  std::vector<std::string> intro = {"Bienvenue", "Voir " + authoring::Link("Un", '[', ']') +
                                                     " ou " + authoring::Link("Deux", '[', ']')};
  for (int i = 3; i <= 32; ++i)
    intro.push_back("Ligne " + std::to_string(i));
  return ReaderCopy(PAGIRANT_PATH,
                    {CountedPage("Introduction", intro), CountedPage("Un", {"Page Un"}),
                     CountedPage("Deux", {"Page Deux"}), CountedPage("Sommaire", {"Le sommaire"})});
}

// The marks around a link are drawn in the background's colour: the terminal
// shows blanks there.
const std::string kIntroShown = "Voir  Un  ou  Deux";

// A page is ready for keys once its counter shows: keys typed while a chapter
// loads are dropped, and the counter comes after the load's pause.
bool Ready(VtermSession& s, const std::string& firstRow, const std::string& counter) {
  return s.WaitUntil(
      [&] { return s.Row(3) == Framed(firstRow) && s.Row(1).substr(59, 13) == counter; });
}

TEST(ReaderE2eTest, ReadFollowGoBackAndQuit) {
  VtermSession s({ReaderWithDocument()});
  ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
  EXPECT_EQ(s.Row(1).substr(59, 17), "     1/    32 ₧");

  s.Send(Key(KeyName::kDown));  // the current line walks to the last row, then scrolls
  ASSERT_TRUE(Ready(s, kIntroShown, "    22/    32")) << s.ScreenDump();

  s.Send(Key(KeyName::kTab));
  s.Send(Key(KeyName::kEnter));
  ASSERT_TRUE(Ready(s, "Page Deux", "     1/     1")) << s.ScreenDump();

  s.Send(Key(KeyName::kEsc));  // back on the line left
  ASSERT_TRUE(Ready(s, kIntroShown, "     2/    32")) << s.ScreenDump();

  s.Send(Mouse(MouseButton::kLeft, MouseAction::kPress, 8, 3));  // the "U" of "Un"
  s.WaitStable(std::chrono::milliseconds(100));                  // the button is seen held
  s.Send(Mouse(MouseButton::kLeft, MouseAction::kRelease, 8, 3));
  ASSERT_TRUE(Ready(s, "Page Un", "     1/     1")) << s.ScreenDump();

  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  EXPECT_NE(s.Row(14).find("[O]ui       [N]on"), std::string::npos);
  s.Send(Text("n"));  // the box goes, the page stays
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(13) == Framed(""); })) << s.ScreenDump();
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Text("o"));
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(ReaderE2eTest, ASignalThatEndsTheReaderGivesTheTerminalBack) {
  const std::string reader = ReaderWithDocument();
  for (int signal : {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGPROF, SIGRTMIN + 3}) {
    VtermSession s({reader});
    ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
    ASSERT_TRUE(s.AltScreen());
    ::kill(s.Pid(), signal);
    EXPECT_EQ(s.WaitExit(), 128 + signal) << signal;  // it still dies of the signal
    EXPECT_FALSE(s.AltScreen()) << signal;
    EXPECT_EQ(s.MouseMode(), 0) << signal;
    EXPECT_TRUE(s.CursorVisible()) << signal;
    EXPECT_TRUE(s.CanonicalAndEcho()) << signal;
  }
}

TEST(ReaderE2eTest, TheBareReaderSaysNoDocumentIsAppendedOnceTheTerminalIsBack) {
  VtermSession s({PAGIRANT_PATH});
  ASSERT_TRUE(s.WaitForRow(8, "Attention !!!  Ce fichier a été altéré")) << s.ScreenDump();
  s.Send(Text("x"));
  EXPECT_EQ(s.WaitExit(), 102);
  EXPECT_FALSE(s.AltScreen());
  const std::string hint = std::string(PAGIRANT_PATH) + " : aucun document n'est joint";
  const std::size_t said = s.Output().rfind(hint);
  ASSERT_NE(said, std::string::npos) << s.ScreenDump();
  EXPECT_GT(said, s.Output().rfind("\x1b[?1049l"));  // after the normal screen is back
  EXPECT_TRUE(s.WaitForText("mkdemo LECTEUR COPIE")) << s.ScreenDump();
}

TEST(ReaderE2eTest, RedirectedInputAndOutputStillShowOnTheTerminal) {
  VtermSession s({"/bin/sh", "-c", "exec \"$0\" </dev/null >/dev/null", ReaderWithDocument()});
  ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Text("o"));
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(ReaderE2eTest, WithoutATerminalItSaysSoAndWritesNothing) {
  const std::string reader = ReaderWithDocument();
  const std::string out = reader + ".out", err = reader + ".err";
  // setsid: a new session, which has no controlling terminal to open.
  const std::string command = "setsid -w " + reader + " </dev/null >" + out + " 2>" + err;
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(std::filesystem::file_size(out), 0u);
  std::ifstream message(err);
  const std::string said((std::istreambuf_iterator<char>(message)),
                         std::istreambuf_iterator<char>());
  EXPECT_EQ(said, reader + " : aucun terminal pour l'affichage.\n");
}

}  // namespace
}  // namespace e2e
