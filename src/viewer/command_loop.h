// The command loop: chapter changes, history, note pages, script pages.
#pragma once

#include <cstdint>
#include <string_view>

namespace MEMV {

enum Action : int {
  kActionNone = 0,
  kActionEnter = 1,
  kActionEnterHome = 2,
  kActionPrintTarget = 3,
  kActionShowTarget = 4,
  kActionBack = 10,
  kActionQuit = 20,
};

inline constexpr std::uint16_t kMaxHistory = 50;

void StartViewing();
void CommandLoop();
int ReadAction();
void HandleScrollKey(std::int32_t key, int& action);
void GoToChapterByName(std::string_view name, bool report, int& action);
void EnterChapter();
void Back();
// The quit dialog; TRUE when the user confirmed.
bool QuitDialog();

}  // namespace MEMV
