// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/print_run.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "console/fonction.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "platform/dos.h"
#include "viewer/memv_more.h"
#include "viewer/print_boxes.h"
#include "viewer/print_format.h"

namespace PrintRun {
namespace {

namespace dos = platform::dos;
using MemvVars::chapter;

constexpr std::string_view kNotReady = "Imprimante non pr\x88te ou nom de fichier incorrect.";
constexpr std::string_view kWriteFailed = "Probl\x8Ame en impression - abandon.";
constexpr std::string_view kUserAbort = "Abandon Utilisateur.";
constexpr std::string_view kProgressTitle = "Appuyez sur une touche pour interrompre";

enum class [[nodiscard]] Outcome : std::uint8_t{
    kPrinted,
    kFailed,
    kStopped,
};

Outcome WriteUnit(dos::Handle output, std::string_view unit) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(unit.data());
  const dos::Result<std::uint16_t> written =
      dos::Write(output, std::span<const std::uint8_t>(bytes, unit.size()));
  if (written.ok() && written.value == unit.size()) return Outcome::kPrinted;
  // A destination that stopped taking bytes was given up for a key.
  return written.error == dos::Error::kStoppedByKey ? Outcome::kStopped : Outcome::kFailed;
}

using Target = dos::WriteTarget;

// Files are appended to: the write position goes to the end, which is also
// the length to put the file back to. Devices and the spooler are written
// from their start.
std::optional<std::uint32_t> AppendPosition(dos::Handle output, const Target& target) {
  if (target.kind != Target::Kind::kFile) return std::nullopt;
  const dos::Result<std::uint32_t> end = dos::Seek(output, 0, dos::SeekFrom::kEnd);
  if (!end.ok() || end.value > INT32_MAX) return std::nullopt;
  return end.value;
}

void ReportAbort(std::string_view message) {
  MemvVars::printAborted = true;
  MemvMore::MessageBox('E', message);
}

// The units of the chapter's text lines (the end line is not one), written
// one by one.
class LineWriter {
 public:
  explicit LineWriter(dos::Handle output)
      : output_(output),
        pager_(PrintFormat::LinesPerPage(chapter)),
        total_(MemvVars::lineStore.totalLines),
        node_(total_ > 0 ? MemvVars::lineStore.first : nullptr) {}

  // Writes units until the last text line, a failed write or a key.
  Outcome Run() {
    do {
      const Outcome written = WriteNextUnit();
      if (written == Outcome::kFailed) {
        ReportAbort(kWriteFailed);
        return written;
      }
      if (written == Outcome::kStopped || Fonction::KeyPressed()) {
        Fonction::FlushKeyboard();
        ReportAbort(kUserAbort);
        return Outcome::kStopped;
      }
    } while (node_ != nullptr);
    return Outcome::kPrinted;
  }

 private:
  // The bar counts the line about to go, even when a header or a footer
  // goes first.
  Outcome WriteNextUnit() {
    PrintBoxes::ShowProgress(done_ + 1, total_);
    return WriteUnit(output_, NextUnit());
  }

  std::string NextUnit() {
    switch (pager_.Next()) {
      case PrintFormat::UnitKind::kHeader:
        return PrintFormat::HeaderUnit(chapter);
      case PrintFormat::UnitKind::kFooter:
        return PrintFormat::FooterUnit(chapter, pager_.PagesClosed());
      case PrintFormat::UnitKind::kLine:
        break;
    }
    ++done_;
    std::string unit = PrintFormat::BodyUnit(chapter, Virtual::StoredText(*node_));
    node_ = done_ < total_ ? node_->next : nullptr;
    return unit;
  }

  dos::Handle output_;
  PrintFormat::Pager pager_;
  std::uint32_t total_;
  const MemvVars::LineNode* node_;
  std::uint32_t done_ = 0;
};

// A print that failed part way leaves nothing of it in a file: the file gets
// back the length it had, and one the print created goes. Where the position
// cannot be set nothing is cut; the failure is reported already, so what goes
// wrong while putting back has no further report.
void PutBack(dos::Handle output, std::uint32_t length, bool created, const Target& target) {
  if (created) {
    static_cast<void>(dos::CloseAndDelete(output, target.path));
    return;
  }
  if (dos::Seek(output, static_cast<std::int32_t>(length), dos::SeekFrom::kStart).ok()) {
    static_cast<void>(dos::Write(output, {}));  // no bytes: the file ends here
  }
  static_cast<void>(dos::Close(output));
}

// The end unit and the close complete a print: when either fails after every
// line was written, the print failed. After a stop or a device's failure they
// are only tried, the run's end being reported already.
void Finish(dos::Handle output, Outcome run, std::optional<std::uint32_t> start, bool created,
            const Target& target) {
  const Outcome ended = WriteUnit(output, PrintFormat::kEndUnit);
  if (run != Outcome::kPrinted) {
    static_cast<void>(dos::Close(output));
    return;
  }
  if (ended != Outcome::kPrinted) {
    ReportAbort(kWriteFailed);
    if (start) return PutBack(output, *start, created, target);
  }
  if (dos::Close(output) != dos::Error::kNone && ended == Outcome::kPrinted) {
    ReportAbort(kWriteFailed);
  }
}

}  // namespace

void PrintTo(const Target& target) {
  bool created = false;
  const dos::Result<dos::Handle> opened = dos::OpenWriteTarget(target, created);
  if (!opened.ok()) {
    MemvVars::printAborted = true;
    MemvMore::MessageBox('E', kNotReady);
    return;
  }
  const dos::Handle output = opened.value;
  const std::optional<std::uint32_t> start = AppendPosition(output, target);
  PrintBoxes::ShowProgressBox(kProgressTitle);
  Fonction::FlushKeyboard();
  const Outcome run = LineWriter(output).Run();
  if (run == Outcome::kFailed && start) return PutBack(output, *start, created, target);
  Finish(output, run, start, created, target);
}

}  // namespace PrintRun
