// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The page-script language as a script chapter writes it: the commands in
// the order they are tried, what each reads after its keyword, its numbers
// with their ranges, and the detail texts of the reader's error box. The
// interpreter (Language) adds the effects; texopal's checker and the script
// fuzzer read the same table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "document/format.h"
#include "document/memv_vars.h"
#include "platform/machine.h"

namespace ScriptCommands {

// The line buffer of a run; a longer stored line is cut to it. A line that
// runs a program, and a print's destination, are read whole instead: a
// command or a file name cut short would be another one.
inline constexpr std::size_t kLineRoom = 255;
// Runs expand a stored line to no more than this.
inline constexpr std::size_t kWholeLine =
    MemvVars::kLineTextRoom / DocFormat::kRunBytes * DocFormat::kLongestRun + 2;
// ECRIT writes at most a row's worth of its text.
inline constexpr std::size_t kWrittenText = platform::kColumns;

// A line that starts with it runs the command interpreter, with "/C", a
// blank and the rest of the line when there is a rest.
inline constexpr char kInterpreterMark = '*';
// A switch is on when its rest starts with this (ONWARD too), off otherwise.
inline constexpr std::string_view kOn = "ON";

// The codes of the error box's detail line, and their texts (CP437).
enum ErrorCode : int {
  kOutOfRange = 1,
  kNoText = 2,
  kProgramNotFound = 3,
  kBadNumber = 4,
  kNoChapterName = 5,
};
inline constexpr std::array<std::string_view, 5> kErrorDetails = {
    "Valeur(s) Hors-Limites autoris\x82"
    "es",
    "Nombre de Param\x8Atres incorrect",
    "Programme Externe non-trouv\x82 !",
    "Erreur de syntaxe",
    "Chapitre \x85 appeler non pr\x82"
    "cis\x82 !",
};
constexpr std::string_view ErrorDetail(ErrorCode code) {
  return kErrorDetails[static_cast<std::size_t>(code - kOutOfRange)];
}

enum class Keyword : std::uint8_t {
  kPause,
  kCls,
  kEcrit,
  kCadre,
  kTempo,
  kScroll,
  kSouris,
  kBreak,
  kImprime,
  kBouton,
  kCharge,
  kDestprn,
  kEcran,
};

// What a command reads after its keyword.
enum class Rest : std::uint8_t {
  kNothing,         // the rest is ignored
  kNumbers,         // its numbers; values after the last are ignored
  kNumbersAndText,  // its numbers, then a text in the case it was written
  kSwitch,          // ON, or anything else for off
  kChapter,         // a chapter's name, looked up through the page's aliases
  kDestination,     // where prints go: the whole rest, upper-cased
};

// A number's range; a number outside it is error 1.
struct Range {
  std::uint16_t least = 0, most = 0xFFFF;
};
inline constexpr Range kAnyValue{};  // unchecked: whatever ParseNumbers reads
inline constexpr std::uint16_t kLastAttribute = 255;
inline constexpr std::uint16_t kMostTicks = 500;
inline constexpr Range kRow{1, platform::kRows}, kColumn{1, platform::kColumns};
inline constexpr Range kHeight = kRow, kWidth = kColumn;
// SCROLL takes an empty window, which holds nothing to move.
inline constexpr Range kScrollHeight{0, platform::kRows}, kScrollWidth{0, platform::kColumns};
inline constexpr Range kAttribute{0, kLastAttribute};
inline constexpr Range kTicks{0, kMostTicks};

// One number a command reads, by the name messages give it.
struct Number {
  std::string_view name;
  Range range;
};

inline constexpr std::array<Number, 1> kClsNumbers = {{{"attribute", kAnyValue}}};
inline constexpr std::array<Number, 3> kEcritNumbers = {
    {{"row", kRow}, {"column", kColumn}, {"attribute", kAttribute}}};
inline constexpr std::array<Number, 9> kCadreNumbers = {{
    {"row", kRow},
    {"column", kColumn},
    {"height", kHeight},
    {"width", kWidth},
    {"top and left attribute", kAttribute},
    {"inside attribute", kAttribute},
    {"bottom and right attribute", kAttribute},
    // The frame draws nothing it cannot place.
    {"style", kAnyValue},
    {"shadow", kAnyValue},
}};
inline constexpr std::array<Number, 1> kTempoNumbers = {{{"ticks", kTicks}}};
inline constexpr std::array<Number, 6> kScrollNumbers = {{
    {"row", kRow},
    {"column", kColumn},
    {"height", kScrollHeight},
    {"width", kScrollWidth},
    {"lines", {0, platform::kRows}},  // as many as the height or more blank the window
    {"direction", kAnyValue},         // 0 up, anything else down
}};

struct Command {
  Keyword id;
  std::string_view keyword;
  Rest rest;
  std::span<const Number> numbers;
};

// Tried in this order; the first keyword the upper-cased line starts with
// wins, whatever follows it (CLSX is CLS followed by X).
inline constexpr std::array<Command, 13> kCommands = {{
    {Keyword::kPause, "PAUSE", Rest::kNothing, {}},
    {Keyword::kCls, "CLS", Rest::kNumbers, kClsNumbers},
    {Keyword::kEcrit, "ECRIT", Rest::kNumbersAndText, kEcritNumbers},
    {Keyword::kCadre, "CADRE", Rest::kNumbers, kCadreNumbers},
    {Keyword::kTempo, "TEMPO", Rest::kNumbers, kTempoNumbers},
    {Keyword::kScroll, "SCROLL", Rest::kNumbers, kScrollNumbers},
    {Keyword::kSouris, "SOURIS", Rest::kSwitch, {}},
    {Keyword::kBreak, "BREAK", Rest::kSwitch, {}},
    {Keyword::kImprime, "IMPRIME", Rest::kChapter, {}},
    {Keyword::kBouton, "BOUTON", Rest::kChapter, {}},
    {Keyword::kCharge, "CHARGE", Rest::kChapter, {}},
    {Keyword::kDestprn, "DESTPRN", Rest::kDestination, {}},
    {Keyword::kEcran, "ECRAN", Rest::kSwitch, {}},
}};

// The command an upper-cased line without its leading blanks starts with;
// none: the line runs a program.
constexpr const Command* CommandOf(std::string_view upper) {
  for (const Command& command : kCommands) {
    if (upper.starts_with(command.keyword)) return &command;
  }
  return nullptr;
}

}  // namespace ScriptCommands
