// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The key check program: shows what the terminal's keys and clicks become on
// the PC the reader runs on (the BIOS pair, the shift bits, the mouse cell and
// buttons), with an input field to try editing. Esc twice, or F10, ends it.
//
// Every key goes through the installed key reader, so the field edits with
// the same keys the panel shows; the reader also follows the mouse while it
// waits.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/grafik.h"
#include "console/qvideo.h"
#include "console/saisie.h"
#include "console/souris.h"
#include "console/ticker.h"
#include "platform/bios_keyboard.h"
#include "platform/bios_video.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/standard_options.h"
#include "platform/terminal_host.h"

namespace {

struct Palette {
  std::uint8_t frame, inside, value, off, field;
};
constexpr Palette kColourPalette{0x1F, 0x17, 0x1E, 0x18, 0x70};
constexpr Palette kMonoPalette{0x0F, 0x07, 0x0F, 0x07, 0x70};

constexpr std::uint8_t kScreenAttr = 0x07;
constexpr int kFrameStyle = 2;
constexpr int kBoxColumn = 6, kBoxWidth = 68;
constexpr Console::Row kBoxRow(2);
constexpr Console::Height kBoxHeight(21);
constexpr int kInsideWidth = kBoxWidth - 2;
constexpr Console::Column kInsideColumn(kBoxColumn + 1);
constexpr int kLabelColumn = 9, kValueColumn = 30, kValueWidth = 42;
constexpr Console::Width kFieldWidth(40);
constexpr std::uint8_t kAsciiEsc = 0x1B;
constexpr std::uint8_t kScanF10 = platform::kScanF1 + 9;
constexpr std::uint8_t kFirstGlyph = 0x20;

enum Row : int {
  kTitleRow = 3,
  kKeyRow = 5,
  kExtendedRow = 6,
  kScanRow = 7,
  kFormRow = 8,
  kShiftRow = 9,
  kMouseRow = 11,
  kButtonsRow = 12,
  kClickRow = 13,
  kFieldRow = 15,
  kExitRow = 16,
  kTextRow = 17,
  kHelpRow = 19,
  kNoticeRow = 20,
};

struct Label {
  int row;
  std::string_view text;
};
constexpr std::array<Label, 11> kLabels{{
    {kKeyRow, "Touche :"},
    {kExtendedRow, "Étendue :"},
    {kScanRow, "Code de balayage :"},
    {kFormRow, "Forme reçue :"},
    {kShiftRow, "Majuscules :"},
    {kMouseRow, "Souris :"},
    {kButtonsRow, "Boutons :"},
    {kClickRow, "Dernier clic :"},
    {kFieldRow, "Saisie :"},
    {kExitRow, "Sortie du champ :"},
    {kTextRow, "Texte obtenu :"},
}};

// Each bit of the flag byte, and where its name goes after the byte's value.
struct ShiftName {
  std::uint8_t bit;
  std::string_view name;
  int offset;
};
constexpr std::array<ShiftName, 4> kShiftNames{{
    {platform::kRightShift, "Maj. droite", 6},
    {platform::kLeftShift, "Maj. gauche", 19},
    {platform::kCtrlHeld, "Ctrl", 32},
    {platform::kAltHeld, "Alt", 38},
}};

// How the key came from the terminal, indexed by platform::KeyForm.
constexpr std::array<std::string_view, 4> kFormNames{
    "caractère", "séquence", "Échap puis la touche", "8 bits (lettre + 80h)"};
constexpr std::string_view kAsTextNote = " en saisie";

// Indexed by left + 2 * right.
constexpr std::array<std::string_view, 4> kButtonNames{"aucun", "gauche", "droit",
                                                       "gauche et droit"};

constexpr std::array<std::string_view, 6> kFieldKeys{"HOME",  "FIN", "GAUCHE",
                                                     "DROIT", "DEL", "BKS"};

constexpr std::string_view kTitle = "Vérification du clavier et de la souris";
constexpr std::string_view kHelp = "Échap deux fois ou F10 pour quitter";
constexpr std::string_view kEscNotice = "Encore Échap pour quitter";

struct MouseSeen {
  std::int16_t x = -1, y = -1;
  bool left = false, right = false;
  bool operator==(const MouseSeen&) const = default;
};

// The key reader is a plain procedure, so what it remembers lives here.
struct CheckState {
  Palette palette = kColourPalette;
  MouseSeen mouse;
  bool escPending = false;
  bool quit = false;
};
CheckState state;

// Output hides the hardware cursor; the field's cursor comes back afterwards.
class CursorKeeper {
 public:
  CursorKeeper() : saved_(platform::bios::GetCursorPosition(0)) {}
  ~CursorKeeper() {
    Qvideo::SetCursor(Console::Column(saved_.column + 1), Console::Row(saved_.row + 1));
    Qvideo::SetCursorShape(saved_.start, saved_.end);
  }
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  platform::bios::CursorInfo saved_;
};

std::string Hex(unsigned value, int digits = 2) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "%0*Xh", digits, value);
  return text.data();
}

int TextColumns(std::string_view utf8) {
  return static_cast<int>(platform::Cp437FromUtf8(utf8).size());
}

void Put(std::string_view utf8, int row, int column, std::uint8_t attr) {
  Grafik::WriteString(platform::Cp437FromUtf8(utf8), Console::Row(row), Console::Column(column),
                      attr);
}

// Blanks a value's place, then writes the value (CP437) there.
void PutValue(int row, std::string_view cp437) {
  Grafik::WriteCharRepeat(' ', Console::Row(row), Console::Column(kValueColumn),
                          state.palette.inside, kValueWidth);
  Grafik::WriteString(cp437, Console::Row(row), Console::Column(kValueColumn), state.palette.value);
}

void PutCentred(std::string_view utf8, int row, std::uint8_t attr) {
  Put(utf8, row, kBoxColumn + (kBoxWidth - TextColumns(utf8)) / 2, attr);
}

void DrawScreen() {
  const Palette& p = state.palette;
  Qvideo::ClearScreen(kScreenAttr);
  Grafik::DrawFrame(kBoxRow, Console::Column(kBoxColumn), kBoxHeight, Console::Width(kBoxWidth),
                    p.frame, p.inside, p.inside, kFrameStyle, 1);
  PutCentred(kTitle, kTitleRow, p.frame);
  for (const Label& label : kLabels)
    Put(label.text, label.row, kLabelColumn, p.inside);
  PutCentred(kHelp, kHelpRow, p.inside);
}

void ShowShift() {
  const std::uint8_t flags = platform::bios::ShiftFlags();
  PutValue(kShiftRow, Hex(flags));
  for (const ShiftName& shift : kShiftNames) {
    const std::uint8_t attr = (flags & shift.bit) ? state.palette.value : state.palette.off;
    Put(shift.name, kShiftRow, kValueColumn + shift.offset, attr);
  }
}

// The key as the reader takes it outside a field, the form it came in, and
// the character it types in a field when that differs.
void ShowKey(const platform::TypedKey& typed) {
  const auto code = static_cast<std::uint8_t>(typed.word & 0xFF);
  const bool extended = code == 0;
  const std::uint8_t shown = extended ? static_cast<std::uint8_t>(typed.word >> 8) : code;
  std::string key = Hex(shown);
  if (!extended && code >= kFirstGlyph) key += std::string("  ") + static_cast<char>(code);
  PutValue(kKeyRow, key);
  PutValue(kExtendedRow, extended ? "oui" : "non");
  PutValue(kScanRow, Hex(typed.word >> 8));
  std::string form = platform::Cp437FromUtf8(kFormNames[static_cast<std::size_t>(typed.form)]);
  if (typed.asText) {
    form += ", " + std::string(1, static_cast<char>(*typed.asText & 0xFF)) +
            platform::Cp437FromUtf8(kAsTextNote);
  }
  PutValue(kFormRow, form);
}

std::string CellText() {
  return "colonne " + std::to_string(SOURIS::MouseColumn) + ", ligne " +
         std::to_string(SOURIS::MouseRow);
}

std::string PositionText(const MouseSeen& mouse) {
  return CellText() + " (x = " + std::to_string(mouse.x) + ", y = " + std::to_string(mouse.y) + ")";
}

std::string_view ButtonsText(const MouseSeen& mouse) {
  return kButtonNames[static_cast<std::size_t>(mouse.left) + 2u * mouse.right];
}

void ShowMouse(const MouseSeen& now) {
  const bool pressed = (now.left && !state.mouse.left) || (now.right && !state.mouse.right);
  PutValue(kMouseRow, PositionText(now));
  PutValue(kButtonsRow, ButtonsText(now));
  if (pressed) PutValue(kClickRow, std::string(ButtonsText(now)) + " en " + CellText());
  ShowShift();
}

// Reads the driver; shows and keeps what changed. False when nothing did.
bool FollowMouse() {
  if (!SOURIS::MousePresent) return false;
  SOURIS::ReadMouse(SOURIS::LeftButton, SOURIS::RightButton, SOURIS::MouseX, SOURIS::MouseY);
  SOURIS::UpdateMouseCell();
  const MouseSeen now{SOURIS::MouseX, SOURIS::MouseY, SOURIS::LeftButton, SOURIS::RightButton};
  if (now == state.mouse) return false;
  const CursorKeeper keeper;
  ShowMouse(now);
  state.mouse = now;
  return true;
}

// Esc twice in a row, or F10, ends the program.
void NoteQuitKeys(std::uint8_t code, bool extended) {
  const bool esc = !extended && code == kAsciiEsc;
  state.quit = (extended && code == kScanF10) || (esc && state.escPending);
  state.escPending = esc && !state.quit;
  Grafik::WriteCharRepeat(' ', Console::Row(kNoticeRow), kInsideColumn, state.palette.inside,
                          kInsideWidth);
  if (state.escPending) PutCentred(kEscNotice, kNoticeRow, state.palette.value);
}

// The installed key reader: the BIOS pair, shown before the field gets it.
bool ReadAndShowKey(std::uint8_t& code) {
  for (;;) {
    if (const auto typed = platform::bios::PeekKey()) {
      const bool extended = Qvideo::BiosReadKey(code);
      const CursorKeeper keeper;
      ShowKey(*typed);
      ShowShift();
      NoteQuitKeys(code, extended);
      if (!state.quit) return extended;
      code = Saisie::kExitEsc;  // takes the field down on the way out
      return false;
    }
    if (FollowMouse()) continue;
    platform::dos::ReleaseTimeSlice();
  }
}

void SetUpMouse() {
  SOURIS::ResetMouse();
  if (!SOURIS::MousePresent) {
    PutValue(kMouseRow, "absente");
    return;
  }
  SOURIS::SetReaderPointer();
  SOURIS::ShowPointer();
  FollowMouse();
}

void EnableFieldKeys() {
  Saisie::DisableAllKeys();
  for (const std::string_view name : kFieldKeys)
    Saisie::EnableKey(name);
}

void RunField() {
  Saisie::FieldText text;
  while (!state.quit) {
    Saisie::FieldText result;
    int currentField = 1;
    std::uint8_t exitKey = 0;
    Saisie::EditField({.width = kFieldWidth,
                       .row = Console::Row(kFieldRow),
                       .column = Console::Column(kValueColumn),
                       .attr = state.palette.field,
                       .initial = text,
                       .mode = 'a'},
                      result, currentField, exitKey);
    text = result;
    PutValue(kExitRow, Hex(exitKey));
    PutValue(kTextRow, text);
  }
}

int KeyCheck() {
  SOURIS::Init();
  Ticker::Init();
  Qvideo::Init();
  Saisie::Init();
  if (Grafik::GetVideoMode() == platform::kMonoMode) state.palette = kMonoPalette;
  DrawScreen();
  SetUpMouse();
  EnableFieldKeys();
  Qvideo::SetKeyReader(ReadAndShowKey);
  RunField();
  SOURIS::HidePointer();
  Qvideo::ClearScreen(kScreenAttr);
  Qvideo::SetCursorShape(0, 0);
  return 0;
}

constexpr const char kUsage[] =
    "Usage : %s\n"
    "Montre ce que deviennent les touches et les clics du terminal pour le lecteur\n"
    "PAGIRANT : la paire BIOS, les touches Maj, Ctrl et Alt tenues, la case et les\n"
    "boutons de la souris, avec une ligne de saisie pour essayer l'éditeur.\n"
    "Échap deux fois, ou F10, quitte.\n"
    "\n"
    "  --help     affiche cette aide et quitte\n"
    "  --version  affiche la version et quitte\n"
    "  --licence  affiche la licence, avec les avis de ce que ce programme contient\n"
    "\n"
    "Voir keycheck(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto status =
          platform::AnswerStandardOption(argc > 1 ? argv[1] : nullptr, argv[0], kUsage))
    return *status;
  platform::RunOnTerminal(argc, argv, KeyCheck);
}
