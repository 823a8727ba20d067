// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/term_keys.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/machine.h"

namespace platform::term {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kDelete = 0x7F;
constexpr char kCtrlZ = 0x1A;
constexpr char kBell = 0x07;
constexpr char kCancel = 0x18;
constexpr char kStringTerminator = '\\';   // after Esc: ST
constexpr char kControlString = 'P';       // after Esc: DCS
constexpr std::size_t kX10MouseBytes = 3;  // button, column, row after "CSI M"
// A device control string this long or longer is no reply of ours.
constexpr std::size_t kReplyLimit = 256;
constexpr std::string_view kStatusValid = "1$r", kStatusRefused = "0$r";
constexpr std::string_view kVersionMark = ">|";
constexpr char kPrivateMarker = '?';
constexpr std::string_view kModeReportIntermediate = "$";
constexpr char kAttributesFinal = 'c', kModeReportFinal = 'y', kCursorFinal = 'R';
// Alt with a letter, from a terminal that sets the eighth bit for Alt.
constexpr char32_t kEightBitAlt = 0x80;

// The keys that come as sequences, each with its word alone and with Shift,
// Ctrl and Alt. Keys the PC gives no own code with a modifier keep their
// plain word; the flag byte tells the modifier.
enum class Key : std::uint8_t {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

struct KeyWords {
  std::uint16_t plain, shift, ctrl, alt;
};

constexpr KeyWords Same(std::uint8_t scan) {
  const std::uint16_t w = ExtendedKeyWord(scan);
  return {w, w, w, w};
}

constexpr KeyWords WithCtrl(std::uint8_t scan, std::uint8_t ctrlScan) {
  const std::uint16_t w = ExtendedKeyWord(scan);
  return {w, w, ExtendedKeyWord(ctrlScan), w};
}

constexpr KeyWords FunctionKey(int n) {
  const auto at = [n](std::uint8_t first) {
    return ExtendedKeyWord(static_cast<std::uint8_t>(first + n));
  };
  return {at(kScanF1), at(kScanShiftF1), at(kScanCtrlF1), at(kScanAltF1)};
}

constexpr std::array<KeyWords, 22> kKeyWords = {
    Same(kScanUp),
    Same(kScanDown),
    WithCtrl(kScanRight, kScanCtrlRight),
    WithCtrl(kScanLeft, kScanCtrlLeft),
    WithCtrl(kScanHome, kScanCtrlHome),
    WithCtrl(kScanEnd, kScanCtrlEnd),
    WithCtrl(kScanPgUp, kScanCtrlPgUp),
    WithCtrl(kScanPgDn, kScanCtrlPgDn),
    Same(kScanIns),
    Same(kScanDel),
    FunctionKey(0),
    FunctionKey(1),
    FunctionKey(2),
    FunctionKey(3),
    FunctionKey(4),
    FunctionKey(5),
    FunctionKey(6),
    FunctionKey(7),
    FunctionKey(8),
    FunctionKey(9),
    {ExtendedKeyWord(kScanF11), ExtendedKeyWord(kScanShiftF11), ExtendedKeyWord(kScanCtrlF11),
     ExtendedKeyWord(kScanAltF11)},
    {ExtendedKeyWord(kScanF12), ExtendedKeyWord(kScanShiftF12), ExtendedKeyWord(kScanCtrlF12),
     ExtendedKeyWord(kScanAltF12)},
};

// Final letters of CSI and SS3 key sequences (xterm, tmux, VT).
struct LetterKey {
  char final;
  Key key;
};
constexpr std::array<LetterKey, 10> kLetterKeys = {{
    {'A', Key::kUp},
    {'B', Key::kDown},
    {'C', Key::kRight},
    {'D', Key::kLeft},
    {'H', Key::kHome},
    {'F', Key::kEnd},
    {'P', Key::kF1},
    {'Q', Key::kF2},
    {'R', Key::kF3},
    {'S', Key::kF4},
}};

// rxvt's arrows with a modifier: CSI a..d with Shift, SS3 a..d with Ctrl.
constexpr std::array<LetterKey, 4> kRxvtArrows = {{
    {'a', Key::kUp},
    {'b', Key::kDown},
    {'c', Key::kRight},
    {'d', Key::kLeft},
}};

// Numbers of CSI n ~ sequences (VT220 editing keys and function keys).
struct TildeKey {
  int number;
  Key key;
};
constexpr std::array<TildeKey, 20> kTildeKeys = {{
    {1, Key::kHome}, {2, Key::kIns},  {3, Key::kDel},  {4, Key::kEnd},  {5, Key::kPgUp},
    {6, Key::kPgDn}, {7, Key::kHome}, {8, Key::kEnd},  {11, Key::kF1},  {12, Key::kF2},
    {13, Key::kF3},  {14, Key::kF4},  {15, Key::kF5},  {17, Key::kF6},  {18, Key::kF7},
    {19, Key::kF8},  {20, Key::kF9},  {21, Key::kF10}, {23, Key::kF11}, {24, Key::kF12},
}};

// Bits of the CSI modifier parameter, less one (2 is Shift, 5 Ctrl...).
enum ModifierBits : int { kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8 };
constexpr int kShiftModifier = 1 + kModShift;
constexpr int kCtrlModifier = 1 + kModCtrl;

// rxvt ends a tilde key's number with these instead of ~ when a modifier is held.
struct RxvtEnding {
  char final;
  int modifier;
};
constexpr std::array<RxvtEnding, 3> kRxvtEndings = {{
    {'$', kShiftModifier},
    {'^', kCtrlModifier},
    {'@', 1 + kModShift + kModCtrl},
}};

// The brackets terminals put around a paste (mode 2004).
constexpr int kPasteStart = 200, kPasteEnd = 201;
// A key sent as its character's code and its modifiers: xterm's
// modifyOtherKeys as CSI 27 ; modifier ; code ~, the kitty keyboard protocol
// (and fixterms) as CSI code ; modifier u.
constexpr int kOtherKeysNumber = 27;
constexpr char kCodeKeyFinal = 'u';
constexpr int kHighestCode = 0x10FFFF;
constexpr std::string_view kPasteEndSequence = "\x1b[201~";

// Esc and these begin a string that runs to ST or BEL: DCS, OSC, PM and APC.
// Terminals send them as replies; a key gives the pair alone (Alt-Shift-P).
constexpr std::string_view kStringIntroducers = "P]^_";

std::uint8_t ShiftFlagsOf(int modifier) {
  const int bits = std::max(modifier - 1, 0);
  std::uint8_t flags = 0;
  if (bits & kModShift) flags |= kLeftShift;
  if (bits & (kModAlt | kModMeta)) flags |= kAltHeld;
  if (bits & kModCtrl) flags |= kCtrlHeld;
  return flags;
}

InputEvent KeyEvent(std::uint16_t word, std::uint8_t flags, KeyForm form = KeyForm::kCharacter) {
  InputEvent event;
  event.word = word;
  event.shiftFlags = flags;
  event.form = form;
  return event;
}

// The PC gives Alt its own word first, then Ctrl, then Shift.
InputEvent SequenceKey(Key key, int modifier) {
  const KeyWords& words = kKeyWords[static_cast<std::size_t>(key)];
  const std::uint8_t flags = ShiftFlagsOf(modifier);
  std::uint16_t word = words.plain;
  if (flags & kAltHeld) {
    word = words.alt;
  } else if (flags & kCtrlHeld) {
    word = words.ctrl;
  } else if (flags & kLeftShift) {
    word = words.shift;
  }
  return KeyEvent(word, flags, KeyForm::kSequence);
}

template <std::size_t N>
std::optional<Key> LetterKeyIn(const std::array<LetterKey, N>& table, char final) {
  for (const LetterKey& k : table) {
    if (k.final == final) return k.key;
  }
  return std::nullopt;
}

std::optional<int> RxvtModifierFor(char final) {
  for (const RxvtEnding& e : kRxvtEndings) {
    if (e.final == final) return e.modifier;
  }
  return std::nullopt;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<Key> TildeKeyFor(int number) {
  for (const TildeKey& k : kTildeKeys) {
    if (k.number == number) return k.key;
  }
  return std::nullopt;
}

bool IsParameterByte(char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsIntermediateByte(char c) {
  return c >= 0x20 && c <= 0x2F;
}
bool IsFinalByte(char c) {
  return c >= 0x40 && c <= 0x7E;
}
// < = > ? opening the parameters: a private form, which keys never take
// (the mouse's reports are read before).
bool IsPrivateMarker(char c) {
  return c >= 0x3C && c <= 0x3F;
}

// A plain byte below 80h.
InputEvent AsciiKey(char c) {
  const auto ascii = static_cast<std::uint8_t>(c);
  if (c == kDelete || c == '\b') return KeyEvent(KeyWordForCharacter('\b'), 0);
  const bool ctrlLetter = ascii >= 0x01 && ascii <= kCtrlZ && c != '\t' && c != '\r';
  const bool ctrlOther = ascii >= 0x1C && ascii <= 0x1F;  // Ctrl-\ ] ^ _
  return KeyEvent(KeyWordForCharacter(ascii), ctrlLetter || ctrlOther ? kCtrlHeld : 0);
}

std::size_t Utf8Length(std::uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;  // a stray continuation or invalid byte
}

// The word of Alt with the letter whose code is c less 80h; 0 for any other c.
std::uint16_t EightBitAltWord(char32_t c) {
  if (c < kEightBitAlt) return 0;
  const char32_t base = c - kEightBitAlt;
  const bool letter = (base >= 'a' && base <= 'z') || (base >= 'A' && base <= 'Z');
  return letter ? AltKeyWord(static_cast<char>(base)) : 0;
}

// Esc followed by a character: the key pressed with Alt, when it has a word.
void AltKey(char c, std::vector<InputEvent>& out) {
  if (const std::uint16_t word = AltKeyWord(c)) {
    out.push_back(KeyEvent(word, kAltHeld, KeyForm::kEscPrefix));
  }
}

// A key given by its character's code with a modifier (the CSI form's
// parameter): Alt with it, Ctrl with it (a letter's control character), or
// the character itself, upper-cased with Shift; codes of no character (but
// Tab, Enter, Backspace and Esc) are no key of ours.
void CodeKey(int code, int modifier, std::vector<InputEvent>& out) {
  const bool control = code == '\t' || code == '\r' || code == '\b' || code == kEsc;
  if (code > kHighestCode || (code < 0x20 && !control)) return;
  const int bits = std::max(modifier - 1, 0);
  const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  if (bits & (kModAlt | kModMeta)) {
    if (code < kDelete) AltKey(static_cast<char>(code), out);
    return;
  }
  if ((bits & kModCtrl) && (letter || (code >= '@' && code <= '_'))) {
    out.push_back(AsciiKey(static_cast<char>(code & 0x1F)));
    return;
  }
  if (code < 0x80) {
    const bool shifted = (bits & kModShift) && code >= 'a' && code <= 'z';
    InputEvent key = AsciiKey(static_cast<char>(shifted ? code - 'a' + 'A' : code));
    if (code == kEsc) key = KeyEvent(KeyWordForCharacter(kEsc), 0);
    out.push_back(key);
    return;
  }
  if (const std::optional<std::uint8_t> glyph = Cp437FromUnicode(static_cast<char32_t>(code))) {
    out.push_back(KeyEvent(KeyWordForCharacter(*glyph), 0));
  }
}

// Parameters as numbers, each the part before a colon (the kitty protocol's
// sub-parameters: the shifted key, the event type).
std::vector<int> MainParameters(std::string_view params) {
  std::string main;
  bool inSub = false;
  for (char c : params) {
    if (c == ';') inSub = false;
    if (c == ':') inSub = true;
    if (!inSub) main.push_back(c);
  }
  return ParseParameters(main);
}

std::vector<int> ReplyNumbers(std::string_view params) {
  return ParseParameters(params.substr(params.starts_with(kPrivateMarker) ? 1 : 0));
}

}  // namespace

std::vector<InputEvent> InputDecoder::Feed(std::string_view bytes, std::uint64_t nowNs) {
  ForgetOldQueries(nowNs);
  const bool hadPending = !pending_.empty();
  pending_.append(bytes);
  std::vector<InputEvent> events;
  std::size_t at = 0;
  // What comes in the same read as a paste's end is part of the paste: the
  // pasted text may hold the end itself (tmux passes it on), and nothing
  // after it is a key the user pressed.
  std::optional<std::size_t> pasteEndedAt;
  while (at < pending_.size()) {
    const bool wasPasting = inPaste_;
    const std::size_t length = DecodeOne(std::string_view(pending_).substr(at), events);
    if (length == 0) break;
    at += length;
    if (wasPasting && !inPaste_ && !pasteEndedAt) pasteEndedAt = events.size();
  }
  if (pasteEndedAt) AsPasted(events, *pasteEndedAt);
  pending_.erase(0, at);
  if (!pending_.empty() && (at > 0 || !hadPending)) pendingSinceNs_ = nowNs;
  if (inString_) stringSinceNs_ = nowNs;  // a string lasts while its bytes keep coming
  if (inPaste_) pasteSinceNs_ = nowNs;    // and so does a paste
  return events;
}

void InputDecoder::AsPasted(std::vector<InputEvent>& events, std::size_t from) {
  const auto typed = [](const InputEvent& e) {
    const auto ascii = static_cast<std::uint8_t>(e.word & 0xFF);
    return e.kind == InputEvent::Kind::kKey && !e.pasted && ascii >= 0x20 && ascii != kDelete;
  };
  std::vector<InputEvent> kept(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(from));
  for (std::size_t k = from; k < events.size(); ++k) {
    InputEvent e = events[k];
    if (e.pasted || typed(e)) {  // its text; keys and clicks in it are none
      e.pasted = true;
      e.shiftFlags = 0;
      e.asText.reset();
      e.form = KeyForm::kCharacter;
      kept.push_back(e);
    }
  }
  events = std::move(kept);
}

std::vector<InputEvent> InputDecoder::Expire(std::uint64_t nowNs) {
  std::vector<InputEvent> events;
  const std::optional<std::uint64_t> deadline = Deadline();
  if (!deadline || nowNs < *deadline) return events;
  if (inString_) {
    inString_ = false;  // it stopped short: nothing of it is a key, an Esc left over included
  } else if (inPaste_) {
    inPaste_ = false;  // a paste that stopped short is over, its rest dropped
  } else if (pending_ == std::string_view(&kEsc, 1)) {
    events.push_back(KeyEvent(KeyWordForCharacter(kEsc), 0));
  } else if (pending_.size() == 2 && pending_[0] == kEsc) {
    AltKey(pending_[1], events);  // Alt-O or Alt-[, not a sequence after all
  }
  pending_.clear();  // anything else cut short is dropped whole
  return events;
}

// A typed character beyond ASCII, in CP437 if it has a glyph there; or Alt
// with a letter, sent with the eighth bit set.
std::size_t InputDecoder::DecodeUtf8(std::string_view in, std::vector<InputEvent>& out) const {
  const std::size_t length = Utf8Length(static_cast<std::uint8_t>(in[0]));
  if (in.size() < length) return 0;
  std::size_t at = 0;
  const std::optional<char32_t> c = platform::DecodeUtf8(in.substr(0, length), at);
  if (!c) return std::max<std::size_t>(at, 1);
  const std::optional<std::uint8_t> code = Cp437FromUnicode(*c);
  if (const std::uint16_t alt = eightBitAlt_ ? EightBitAltWord(*c) : 0) {
    InputEvent key = KeyEvent(alt, kAltHeld, KeyForm::kEightBit);
    if (code) key.asText = KeyWordForCharacter(*code);  // in a text field, the letter typed
    out.push_back(key);
  } else if (code) {
    out.push_back(KeyEvent(KeyWordForCharacter(*code), 0));
  }
  return std::max<std::size_t>(at, 1);
}

std::optional<std::uint64_t> InputDecoder::Deadline() const {
  if (inPaste_) return pasteSinceNs_ + kPasteTimeoutNs;
  if (!pending_.empty()) return pendingSinceNs_ + kEscTimeoutNs;
  if (inString_) return stringSinceNs_ + kStringTimeoutNs;
  return std::nullopt;
}

std::size_t InputDecoder::DecodePasted(std::string_view in, std::vector<InputEvent>& out) {
  const char c = in[0];
  if (c == kEsc) {
    if (in.starts_with(kPasteEndSequence)) {
      inPaste_ = false;
      return kPasteEndSequence.size();
    }
    return kPasteEndSequence.starts_with(in) ? 0 : 1;  // the end may come in two reads
  }
  std::size_t length = 1;
  std::optional<std::uint8_t> code;
  if (static_cast<std::uint8_t>(c) >= 0x80) {
    length = Utf8Length(static_cast<std::uint8_t>(c));
    if (in.size() < length) return 0;
    std::size_t at = 0;
    if (const std::optional<char32_t> u = platform::DecodeUtf8(in.substr(0, length), at)) {
      code = Cp437FromUnicode(*u);
    }
    length = std::max<std::size_t>(at, 1);
  } else if (static_cast<std::uint8_t>(c) >= 0x20 && c != kDelete) {
    code = static_cast<std::uint8_t>(c);
  }
  if (code) {
    out.push_back(KeyEvent(KeyWordForCharacter(*code), 0));
    out.back().pasted = true;
  }
  return length;
}

std::size_t InputDecoder::DecodeOne(std::string_view in, std::vector<InputEvent>& out) {
  if (inPaste_) return DecodePasted(in, out);
  if (inString_) return SkipString(in, out);
  const char c = in[0];
  if (c == kEsc) return DecodeEscape(in, out);
  if (static_cast<std::uint8_t>(c) >= 0x80) return DecodeUtf8(in, out);
  if (c != '\0') out.push_back(AsciiKey(c));  // Ctrl-Space has no BIOS word
  return 1;
}

std::size_t InputDecoder::DecodeEscape(std::string_view in, std::vector<InputEvent>& out) {
  if (in.size() < 2) return 0;
  const char next = in[1];
  if (next == '[') return DecodeCsi(in, out);
  if (next == 'O') return DecodeSs3(in, out);
  if (kStringIntroducers.find(next) != std::string_view::npos) {
    // Alone, it is Alt with a letter once the timeout settles it.
    if (in.size() == 2) return 0;
    inString_ = true;
    stringLength_ = 0;
    inControlString_ = next == kControlString;
    controlString_.clear();
    return 2;
  }
  if (next >= 0x20 && next < kDelete) {
    AltKey(next, out);
    return 2;
  }
  out.push_back(KeyEvent(KeyWordForCharacter(kEsc), 0));  // Esc, then whatever follows
  return 1;
}

std::size_t InputDecoder::SkipString(std::string_view in, std::vector<InputEvent>& out) {
  for (std::size_t at = 0; at < in.size(); ++at) {
    const char c = in[at];
    if (c == kBell) {
      EndString();
      return at + 1;
    }
    if (c == kCancel || c == kCtrlZ) {
      inString_ = false;
      return at + 1;
    }
    if (c == kEsc) {
      if (at + 1 == in.size()) return at;  // ST may be cut in two
      inString_ = false;
      if (in[at + 1] == kStringTerminator) {
        EndString();
        return at + 2;
      }
      return at > 0 ? at : DecodeEscape(in, out);  // another sequence breaks the string off
    }
    if (++stringLength_ > kStringLimit) {
      inString_ = false;  // a string this long is no reply: what follows is input again
      return at + 1;
    }
    if (inControlString_ && controlString_.size() < kReplyLimit) controlString_.push_back(c);
  }
  return in.size();
}

void InputDecoder::EndString() {
  inString_ = false;
  if (!inControlString_ || controlString_.size() >= kReplyLimit) return;
  const std::string_view text = controlString_;
  TerminalReply reply;
  if (text.starts_with(kStatusValid) || text.starts_with(kStatusRefused)) {
    reply.kind = TerminalReply::Kind::kStatusString;
    reply.valid = text.starts_with(kStatusValid);
    reply.text = text.substr(kStatusValid.size());
  } else if (text.starts_with(kVersionMark)) {
    reply.kind = TerminalReply::Kind::kVersion;
    reply.text = text.substr(kVersionMark.size());
  } else {
    return;  // no reply to anything we ask
  }
  replies_.push_back(std::move(reply));
}

std::uint32_t InputDecoder::ExpectAnswers(bool withPosition, std::uint64_t nowNs) {
  ForgetOldQueries(nowNs);
  if (owed_.size() == kMostOwed) owed_.pop_front();
  owed_.push_back({++lastQuery_, withPosition, nowNs});
  return lastQuery_;
}

void InputDecoder::ForgetOldQueries(std::uint64_t nowNs) {
  while (!owed_.empty() && nowNs > owed_.front().sinceNs + kOwedTimeoutNs)
    owed_.pop_front();
}

bool InputDecoder::TakeCsiReply(std::string_view params, std::string_view intermediates,
                                char final) {
  const bool isPrivate = params.starts_with(kPrivateMarker);
  TerminalReply reply;
  if (isPrivate && intermediates.empty() && final == kAttributesFinal) {
    reply.kind = TerminalReply::Kind::kDeviceAttributes;
    answered_ = true;
    if (!owed_.empty()) {
      reply.query = owed_.front().query;
      owed_.pop_front();
    }
  } else if (isPrivate && intermediates == kModeReportIntermediate && final == kModeReportFinal) {
    const std::vector<int> numbers = ReplyNumbers(params);
    if (numbers.size() != 2) return false;
    reply.kind = TerminalReply::Kind::kModeReport;
    reply.first = numbers[0];
    reply.second = numbers[1];
  } else if (!isPrivate && intermediates.empty() && final == kCursorFinal) {
    const auto owing =
        std::find_if(owed_.begin(), owed_.end(), [](const Owed& o) { return o.position; });
    if (owing == owed_.end()) return false;
    const std::vector<int> numbers = ReplyNumbers(params);
    if (numbers.size() != 2) return false;
    reply.kind = TerminalReply::Kind::kCursorPosition;
    reply.first = numbers[0];
    reply.second = numbers[1];
    reply.query = owing->query;
    owing->position = false;
  } else {
    return false;
  }
  replies_.push_back(std::move(reply));
  return true;
}

std::size_t InputDecoder::DecodeCsi(std::string_view in, std::vector<InputEvent>& out) {
  constexpr std::size_t kBody = 2;
  if (in.size() <= kBody) return 0;
  if (in[kBody] == '[') {  // the Linux console's F1..F5: CSI [ A..E
    if (in.size() <= kBody + 1) return 0;
    const char letter = in[kBody + 1];
    if (letter >= 'A' && letter <= 'E') {
      out.push_back(SequenceKey(static_cast<Key>(static_cast<int>(Key::kF1) + letter - 'A'), 1));
    }
    return kBody + 2;
  }
  std::size_t at = kBody;
  while (at < in.size() && IsParameterByte(in[at]))
    ++at;
  const std::string_view params = in.substr(kBody, at - kBody);
  if (at < in.size() && AllDigits(params)) {
    if (const std::optional<int> modifier = RxvtModifierFor(in[at])) {
      if (auto key = TildeKeyFor(ParseParameters(params)[0])) {
        out.push_back(SequenceKey(*key, *modifier));
      }
      return at + 1;
    }
  }
  const std::size_t paramsEnd = at;
  while (at < in.size() && IsIntermediateByte(in[at]))
    ++at;
  if (at == in.size()) return 0;
  const char final = in[at];
  if (!IsFinalByte(final)) return at;  // broken off: drop what came so far
  const std::size_t length = at + 1;
  if (TakeCsiReply(params, in.substr(paramsEnd, at - paramsEnd), final)) return length;
  if (!params.empty() && params[0] == '<') {
    if (final == 'M' || final == 'm') {
      if (auto event = mouse_.Decode(params.substr(1), final == 'm')) out.push_back(*event);
    }
    return length;
  }
  if (final == 'M' && length == kBody + 1) {  // an old X10 report: swallow its three bytes
    return in.size() < length + kX10MouseBytes ? 0 : length + kX10MouseBytes;
  }
  if (params.size() != at - kBody) return length;  // intermediates: no key of ours
  if (!params.empty() && IsPrivateMarker(params[0])) return length;  // a terminal's reply
  const std::vector<int> numbers = ParseParameters(params);
  const int modifier = numbers.size() > 1 ? numbers[1] : 1;
  if (params.empty()) {
    if (auto key = LetterKeyIn(kRxvtArrows, final)) {
      out.push_back(SequenceKey(*key, kShiftModifier));
      return length;
    }
  }
  if (final == 'Z') {
    out.push_back(KeyEvent(ExtendedKeyWord(kScanTab), kLeftShift, KeyForm::kSequence));
  } else if (final == '~' && numbers.size() == 1 && numbers[0] == kPasteStart) {
    inPaste_ = true;
  } else if (final == '~' && numbers.size() == 1 && numbers[0] == kPasteEnd) {
    // the end of a paste that timed out: nothing
  } else if (final == '~' && numbers.size() == 3 && numbers[0] == kOtherKeysNumber) {
    CodeKey(numbers[2], numbers[1], out);
  } else if (final == kCodeKeyFinal) {
    const std::vector<int> codes = MainParameters(params);
    CodeKey(codes[0], codes.size() > 1 ? codes[1] : 1, out);
  } else if (final == '~') {
    if (auto key = TildeKeyFor(numbers[0])) out.push_back(SequenceKey(*key, modifier));
  } else if (auto key = LetterKeyIn(kLetterKeys, final)) {
    out.push_back(SequenceKey(*key, modifier));
  }
  return length;
}

std::size_t InputDecoder::DecodeSs3(std::string_view in, std::vector<InputEvent>& out) {
  constexpr std::size_t kBody = 2;
  std::size_t at = kBody;
  while (at < in.size() && in[at] >= '0' && in[at] <= '9')
    ++at;  // old xterm: SS3 5 A
  if (at == in.size()) return 0;
  const int modifier = at > kBody ? ParseParameters(in.substr(kBody, at - kBody))[0] : 1;
  if (auto key = LetterKeyIn(kLetterKeys, in[at])) {
    out.push_back(SequenceKey(*key, modifier));
  } else if (auto arrow = LetterKeyIn(kRxvtArrows, in[at]); arrow && at == kBody) {
    out.push_back(SequenceKey(*arrow, kCtrlModifier));
  }
  return at + 1;
}

}  // namespace platform::term
