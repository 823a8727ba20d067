// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "console/saisie.h"

#include <algorithm>
#include <array>
#include <span>

#include "console/fonction.h"
#include "console/grafik.h"
#include "console/qvideo.h"
#include "platform/bios_keyboard.h"
#include "platform/keys.h"

namespace Saisie {
namespace {

// One switch per optional key; each F-key switch covers its Shift, Ctrl and
// Alt forms too.
enum Switch : std::size_t {
  kF1,
  kF10 = kF1 + 9,
  kF11,
  kF12,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kUp,
  kDown,
  kLeft,
  kRight,
  kBackspace,
  kDel,
  kSwitchCount,
  kNoSwitch = kSwitchCount,  // a key that always acts
};

using KeySet = std::array<bool, kSwitchCount>;
KeySet switches{};
KeySet savedSwitches{};
bool insertMode = true;

// A name turns a switch on only when its first occurrence in the names
// written one after the other starts at that switch's name.
struct NamedSwitch {
  std::string_view name;
  Switch key;
};

constexpr NamedSwitch kNamedSwitches[] = {
    {"F1", kF1},
    {"F2", Switch{kF1 + 1}},
    {"F3", Switch{kF1 + 2}},
    {"F4", Switch{kF1 + 3}},
    {"F5", Switch{kF1 + 4}},
    {"F6", Switch{kF1 + 5}},
    {"F7", Switch{kF1 + 6}},
    {"F8", Switch{kF1 + 7}},
    {"F9", Switch{kF1 + 8}},
    {"F0", kF10},
    {"F11", kF11},
    {"F12", kF12},
    {"HOME", kHome},
    {"FIN", kEnd},
    {"PGUP", kPgUp},
    {"PGDW", kPgDn},
    {"HAUT", kUp},
    {"BAS", kDown},
    {"GAUCHE", kLeft},
    {"DROIT", kRight},
    {"BKS", kBackspace},
    {"DEL", kDel},
};

constexpr std::string_view kKeyNames =
    "F1F2F3F4F5F6F7F8F9F0F11F12HOMEFINPGUPPGDWHAUTBASGAUCHEDROITBKSDEL";

constexpr bool NamesSpellKeyNames() {
  std::size_t at = 0;
  for (const NamedSwitch& entry : kNamedSwitches) {
    if (kKeyNames.substr(at, entry.name.size()) != entry.name) return false;
    at += entry.name.size();
  }
  return at == kKeyNames.size();
}
static_assert(NamesSpellKeyNames());

struct ScanRange {
  std::uint8_t first, last;
  Switch firstKey;
};

// F1 to F10 and F11, F12 plain and with Shift, Ctrl, Alt.
constexpr ScanRange kFunctionKeys[] = {
    {platform::kScanF1, platform::kScanF1 + 9, kF1},
    {platform::kScanShiftF1, platform::kScanShiftF1 + 9, kF1},
    {platform::kScanCtrlF1, platform::kScanCtrlF1 + 9, kF1},
    {platform::kScanAltF1, platform::kScanAltF1 + 9, kF1},
    {platform::kScanF11, platform::kScanF12, kF11},
    {platform::kScanShiftF11, platform::kScanShiftF12, kF11},
    {platform::kScanCtrlF11, platform::kScanCtrlF12, kF11},
    {platform::kScanAltF11, platform::kScanAltF12, kF11},
};

// Alt with a letter; Alt-Z (2Ch) is not among them.
constexpr ScanRange kAltLetters[] = {
    {0x10, 0x19, kNoSwitch},
    {0x1E, 0x26, kNoSwitch},
    {0x28, 0x28, kNoSwitch},
    {0x2D, 0x32, kNoSwitch},
};

constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBackspaceCode = 0x08;
constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kInsertShapeStart = 6;
constexpr std::uint8_t kOverwriteShapeStart = 1;
constexpr std::uint8_t kShapeEnd = 7;
// The marked initial text: the field's colours swapped, never blinking.
constexpr std::uint8_t kBlinkBit = 0x80;

std::uint8_t MarkedAttr(std::uint8_t attr) {
  return static_cast<std::uint8_t>(((attr << 4) | (attr >> 4)) & ~kBlinkBit);
}

const ScanRange* FindRange(std::span<const ScanRange> ranges, std::uint8_t scan) {
  for (const ScanRange& range : ranges) {
    if (scan >= range.first && scan <= range.last) return &range;
  }
  return nullptr;
}

bool Enabled(Switch key) {
  return key == kNoSwitch || switches[key];
}

bool AnyCharacter(std::uint8_t c) {
  return c >= 0x20;
}
bool HexOrBlank(std::uint8_t c) {
  return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool Numeric(std::uint8_t c) {
  return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}
bool YesNo(std::uint8_t c) {
  return c == 'N' || c == 'O' || c == 'n' || c == 'o';
}

struct ModeRule {
  char mode;
  bool (*accepts)(std::uint8_t);
  bool upperCase;
  bool backspace;
  bool takesPastes;  // a field of text; a paste never answers a yes-or-no field
};

constexpr ModeRule kModes[] = {
    {'A', AnyCharacter, true, true, true}, {'a', AnyCharacter, false, true, true},
    {'H', HexOrBlank, true, true, true},   {'h', HexOrBlank, false, true, true},
    {'N', Numeric, false, true, true},     {'n', Numeric, false, true, true},
    {'O', YesNo, false, false, false},     {'o', YesNo, false, false, false},
};

// While a field is open, keys are read as the text they type: a terminal
// that sends Alt-I as "é" sends the letter "é" so too.
class TextEntry {
 public:
  TextEntry() : was_(platform::bios::SetTextEntry(true)) {}
  ~TextEntry() { platform::bios::SetTextEntry(was_); }
  TextEntry(const TextEntry&) = delete;
  TextEntry& operator=(const TextEntry&) = delete;

 private:
  bool was_;
};

const ModeRule* FindMode(char mode) {
  for (const ModeRule& rule : kModes) {
    if (rule.mode == mode) return &rule;
  }
  return nullptr;
}

// One EditField call: the field on the screen, its working text and where
// the cursor is (pos 1 to width; width + 1 once the field is left).
class Editor {
 public:
  explicit Editor(const Field& field)
      : fieldCount_(field.fieldCount),
        width_(field.width.value()),
        row_(field.row),
        column_(field.column.value()),
        attr_(field.attr),
        initial_(field.initial),
        rule_(FindMode(field.mode)),
        marked_(field.initialText == InitialText::kReplacedByTyping && !field.initial.empty()),
        currentField_(field.fieldNo) {}

  void Edit();
  const FieldText& text() const { return text_; }
  int currentField() const { return currentField_; }
  std::uint8_t exitKey() const { return exitKey_; }

  void GoHome() { pos_ = 1; }
  void GoEnd() { pos_ = std::min(Length() + 1, width_); }
  void GoLeft() {
    if (pos_ > 1) --pos_;
  }
  void GoRight() {
    if (pos_ < width_ && pos_ <= Length()) ++pos_;
  }
  void FieldUp() {
    if (currentField_ > 1) Leave(currentField_ - 2);
  }
  void FieldDown() {
    if (currentField_ < fieldCount_) Leave(currentField_);
  }
  void FirstField() {
    if (currentField_ > 1) Leave(0);
  }
  void LastField() {
    if (currentField_ < fieldCount_) Leave(fieldCount_ - 1);
  }
  void ToggleInsert() { insertMode = !insertMode; }
  void Delete();

 private:
  int Length() const { return static_cast<int>(text_.size()); }
  std::size_t Index(int position) const { return static_cast<std::size_t>(position - 1); }
  bool Open() const { return pos_ <= width_; }
  // currentField is raised by one on the way out, after the key's change.
  void Leave(int fieldBeforeExit) {
    currentField_ = fieldBeforeExit;
    pos_ = width_ + 1;
  }

  void PlaceCursor(int position) const;
  void WriteText(bool trailingBlank) const;
  void Unmark(bool replaced);
  void WriteCell(int position, std::uint8_t c) const;
  void OnKey(bool extended, std::uint8_t code);
  void OnExtended(std::uint8_t scan);
  void OnOrdinary(std::uint8_t c);
  void Type(std::uint8_t c);
  void Backspace();
  void Finish();

  // The screen column of a position of the field.
  Console::Column CellOf(int position) const { return Console::Column(column_ + position - 1); }

  int fieldCount_, width_;
  Console::Row row_;
  int column_;
  std::uint8_t attr_;
  FieldText initial_;
  const ModeRule* rule_;
  bool marked_;  // the initial text is shown marked, untouched yet
  FieldText text_;
  int pos_ = 1;
  int currentField_;
  std::uint8_t exitKey_ = kExitMoved;
};

struct EditKey {
  std::uint8_t scan;
  Switch needed;
  void (Editor::*act)();
};

constexpr EditKey kEditKeys[] = {
    {platform::kScanHome, kHome, &Editor::GoHome},
    {platform::kScanEnd, kEnd, &Editor::GoEnd},
    {platform::kScanLeft, kLeft, &Editor::GoLeft},
    {platform::kScanRight, kRight, &Editor::GoRight},
    {platform::kScanUp, kUp, &Editor::FieldUp},
    {platform::kScanDown, kDown, &Editor::FieldDown},
    {platform::kScanPgUp, kPgUp, &Editor::FirstField},
    {platform::kScanPgDn, kPgDn, &Editor::LastField},
    {platform::kScanIns, kNoSwitch, &Editor::ToggleInsert},
    {platform::kScanDel, kDel, &Editor::Delete},
};

void Editor::PlaceCursor(int position) const {
  Qvideo::SetCursor(CellOf(position), row_);
  Qvideo::SetCursorShape(insertMode ? kInsertShapeStart : kOverwriteShapeStart, kShapeEnd);
}

// The trailing blank clears the cell a shortened text left behind.
void Editor::WriteText(bool trailingBlank) const {
  FieldText shown = text_;
  if (trailingBlank) shown.push_back(static_cast<char>(kBlank));
  Grafik::WriteString(shown, row_, CellOf(1), attr_);
}

void Editor::WriteCell(int position, std::uint8_t c) const {
  Grafik::WriteCharRepeat(c, row_, CellOf(position), attr_, 1);
}

void Editor::Edit() {
  const TextEntry typing;
  insertMode = true;
  Qvideo::SetCursorShape(kInsertShapeStart, kShapeEnd);
  Grafik::WriteCharRepeat(kBlank, row_, CellOf(1), attr_, width_);
  PlaceCursor(1);
  if (!initial_.empty()) {
    text_ = initial_;
    Grafik::WriteString(text_, row_, CellOf(1), marked_ ? MarkedAttr(attr_) : attr_);
  }
  pos_ = Length() == width_ ? width_ : Length() + 1;
  PlaceCursor(pos_);
  while (Open()) {
    std::uint8_t code = 0;
    const bool extended = Qvideo::ReadKey(code);
    OnKey(extended, code);
    if (Open()) PlaceCursor(pos_);
  }
  Finish();
}

// The first key: a character the field takes replaces the marked text,
// any other key keeps it for editing.
void Editor::Unmark(bool replaced) {
  marked_ = false;
  if (replaced) {
    text_.clear();
    pos_ = 1;
    Grafik::WriteCharRepeat(kBlank, row_, CellOf(1), attr_, width_);
  } else {
    WriteText(false);
  }
}

void Editor::OnKey(bool extended, std::uint8_t code) {
  if (marked_) Unmark(!extended && rule_ != nullptr && rule_->accepts(code));
  if (extended) {
    OnExtended(code);
  } else if (rule_ != nullptr) {
    OnOrdinary(code);
  }
}

void Editor::OnExtended(std::uint8_t scan) {
  if (const ScanRange* range = FindRange(kFunctionKeys, scan)) {
    if (!Enabled(Switch{range->firstKey + static_cast<std::size_t>(scan - range->first)})) return;
    exitKey_ = scan;
    Leave(currentField_ - 1);
    return;
  }
  if (FindRange(kAltLetters, scan) != nullptr) {
    exitKey_ = scan;
    Leave(currentField_ - 1);
    return;
  }
  for (const EditKey& key : kEditKeys) {
    if (key.scan == scan && Enabled(key.needed)) (this->*key.act)();
  }
}

void Editor::OnOrdinary(std::uint8_t c) {
  if (c == kEnter) {
    exitKey_ = kExitEnter;
    Leave(currentField_);
  } else if (c == kEsc) {
    text_ = initial_;
    exitKey_ = kExitEsc;
    Leave(fieldCount_);
  } else if (c == kBackspaceCode && rule_->backspace) {
    if (switches[kBackspace]) Backspace();
  } else if (rule_->accepts(c)) {
    const char typed = static_cast<char>(c);
    Type(static_cast<std::uint8_t>(rule_->upperCase ? Fonction::UpperChar(typed) : typed));
  }
}

void InsertAt(FieldText& text, std::size_t at, char c) {
  const FieldText rest = text.view().substr(at);
  text.truncate(at);
  text.push_back(c);
  text.append(rest);
}

void EraseAt(FieldText& text, std::size_t at) {
  const FieldText rest = text.view().substr(at + 1);
  text.truncate(at);
  text.append(rest);
}

void Editor::Type(std::uint8_t c) {
  const char typed = static_cast<char>(c);
  if (insertMode && pos_ <= Length() && pos_ < width_) {
    InsertAt(text_, Index(pos_), typed);
    text_.truncate(static_cast<std::size_t>(width_));  // a full field loses its last character
    WriteText(false);
    ++pos_;
    return;
  }
  if (pos_ == Length() + 1) {
    text_.push_back(typed);
  } else {
    text_.set(Index(pos_), typed);
  }
  WriteCell(pos_, c);
  if (pos_ < width_) ++pos_;
}

void Editor::Backspace() {
  const int length = Length();
  if (pos_ == 1) return;
  if (pos_ < length) {
    EraseAt(text_, Index(pos_ - 1));
    WriteText(true);
    --pos_;
    return;
  }
  // At or after the last character: that character goes and its cell is
  // blanked; the cursor steps back only when it was after it.
  text_.truncate(Index(length));
  WriteCell(length, kBlank);
  if (pos_ > length) --pos_;
}

void Editor::Delete() {
  if (pos_ > Length()) return;
  EraseAt(text_, Index(pos_));
  WriteText(true);
}

void Editor::Finish() {
  PlaceCursor(1);
  Grafik::WriteCharRepeat(kBlank, row_, CellOf(1), attr_, width_);
  WriteText(false);
  ++currentField_;
  Qvideo::HideCursor();
}

// While the field is edited, a paste is typed into it if its mode takes one.
class PastesTypedWhileEditing {
 public:
  explicit PastesTypedWhileEditing(char mode) {
    const ModeRule* rule = FindMode(mode);
    platform::bios::TypePastes(rule != nullptr && rule->takesPastes);
  }
  ~PastesTypedWhileEditing() { platform::bios::TypePastes(false); }
  PastesTypedWhileEditing(const PastesTypedWhileEditing&) = delete;
  PastesTypedWhileEditing& operator=(const PastesTypedWhileEditing&) = delete;
};

}  // namespace

void Init() {
  switches.fill(false);
  savedSwitches.fill(false);
  insertMode = true;
}

void EditField(const Field& field, FieldText& result, int& currentField, std::uint8_t& exitKey) {
  Editor editor(field);
  const PastesTypedWhileEditing pastes(field.mode);
  editor.Edit();
  result = editor.text();
  currentField = editor.currentField();
  exitKey = editor.exitKey();
}

void DisableAllKeys() {
  switches.fill(false);
}

void SaveKeySet() {
  savedSwitches = switches;
}

void RestoreKeySet() {
  switches = savedSwitches;
}

void EnableKey(std::string_view name) {
  if (name.empty()) return;  // an empty name names no key
  const std::size_t at = kKeyNames.find(name);
  std::size_t position = 0;
  for (const NamedSwitch& entry : kNamedSwitches) {
    if (position == at) switches[entry.key] = true;
    position += entry.name.size();
  }
}

}  // namespace Saisie
