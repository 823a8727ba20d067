// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/printing.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "document/memv_vars.h"
#include "platform/cp437.h"
#include "viewer/dialog.h"
#include "viewer/print_boxes.h"
#include "viewer/print_run.h"

namespace MEMV {
namespace {

using MemvVars::printerDestination;

// Settles where a print goes and hands the target to PrintRun. PrintChapter prefers a target left
// by PrintNextTo; otherwise it works from printerDestination, asking through ChooseOutputDevice
// when that is empty, then finds the target and lets the installed check refuse it. The pending
// target and the check are state shared by these functions, so both must be set before the print
// that reads them.
std::optional<platform::dos::WriteTarget> nextTarget;
PrintCheck printCheck = nullptr;

constexpr std::string_view kPrinter = "PRN";

// The device dialog.
constexpr int kDialogTextColumn = 24;
constexpr char kPrinterAnswer = 'I', kDiskAnswer = 'D';
constexpr Dialog::TwoAnswerBox kDeviceBox = {.question = "Choix du p\x82riph\x82rique de sortie",
                                             .questionColumn = kDialogTextColumn,
                                             .answers = "   [I]mprimante     [D]isque   ",
                                             .answersColumn = kDialogTextColumn,
                                             .first = {28, kPrinterAnswer},
                                             .second = {45, kDiskAnswer}};

// The file-name box: 74 columns wide, rows 16..20.
constexpr std::string_view kFileNameTitle =
    "Fichier \x85 Cr\x82"
    "er ?";
constexpr int kFileNameWidth = 74, kFileNameRow = 17, kFileNameCentre = 40;

void AskDevice() {
  // Cleared first, so that an answer matching neither key leaves the destination empty, which
  // PrintChapter takes as a cancel.
  printerDestination.clear();
  const char answer = Dialog::AskTwoAnswers(kDeviceBox);
  if (answer == kPrinterAnswer) {
    printerDestination = kPrinter;
  } else if (answer == kDiskAnswer) {
    std::uint8_t exitKey = 0;  // Enter and Esc both leave what the text says
    PrintBoxes::AskFileName(kFileNameTitle, kFileNameWidth, kFileNameRow, kFileNameCentre,
                            printerDestination, exitKey);
  }
  Dialog::FreeMouse();
}

}  // namespace

void ChooseOutputDevice() {
  const Dialog::SavedScreen saved;
  AskDevice();
}

void PrintChapter() {
  // Taking the target out also clears it, so it serves one print only. When there is one, the
  // question, the lookup and the check below are all skipped.
  std::optional<platform::dos::WriteTarget> target = std::exchange(nextTarget, std::nullopt);
  if (!target) {
    if (printerDestination.empty()) ChooseOutputDevice();
    // The name as the host writes it.
    const std::string named = platform::HostTextFromCp437(printerDestination.view());
    if (!named.empty()) target = platform::dos::FindWriteTarget(named);
    if (target && printCheck != nullptr && !printCheck(*target, named)) target.reset();
  }
  // Reset even when there is no target, so a cancelled or refused print does not show the result
  // of an earlier run.
  MemvVars::printAborted = false;
  {
    const Dialog::SavedScreen saved;
    if (target) PrintRun::PrintTo(*target);
  }
}

void SetPrintCheck(PrintCheck check) {
  printCheck = check;
}

void PrintNextTo(std::optional<platform::dos::WriteTarget> target) {
  nextTarget = std::move(target);
}

}  // namespace MEMV
