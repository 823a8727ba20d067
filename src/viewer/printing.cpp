#include "viewer/printing.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/analexi.h"
#include "console/fonction.h"
#include "document/format.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "platform/dos.h"
#include "platform/dos_devices.h"
#include "viewer/dialog.h"
#include "viewer/info_box.h"
#include "viewer/memv_more.h"
#include "viewer/print_boxes.h"

namespace MEMV {
namespace {

namespace dos = platform::dos;
using MemvVars::chapter;
using MemvVars::printerDestination;

constexpr std::string_view kPrinter = "PRN";

constexpr std::string_view kNotReady = "Imprimante non pr\x88te ou nom de fichier incorrect.";
constexpr std::string_view kWriteFailed = "Probl\x8Ame en impression - abandon.";
constexpr std::string_view kUserAbort = "Abandon Utilisateur.";
constexpr std::string_view kProgressTitle = "Appuyez sur une touche pour interrompre";

// Page layout.
constexpr MemvVars::Cardinal kDefaultLinesPerPage = 63;
constexpr MemvVars::Cardinal kShortestPage = 11, kLongestPage = 254;
constexpr MemvVars::Cardinal kPageMargin = 3;
constexpr MemvVars::Cardinal kHeaderLines = 4;

// Units.
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSeparator = "\xFF\x4E\xC4";  // 78 times a horizontal line
constexpr std::string_view kTitleLabel = " Titre  : ";
constexpr std::string_view kAuthorLabel = " Auteur : ";
constexpr std::string_view kDateLabel = " Date : ";
constexpr std::size_t kTitleLineWidth = 80;
constexpr std::size_t kAuthorLineWidth = 81;
constexpr std::string_view kPreviousLabel = "Chp - : ";
constexpr std::string_view kNextLabel = " Chp + : ";
constexpr std::string_view kPageLabel = "      Page : ";
constexpr std::size_t kPageNumberWidth = 6;
constexpr std::string_view kNoChapter =
    "Non-d\x82"
    "fini          ";
constexpr std::string_view kPageEnd = "\x0C\r\n";
constexpr std::string_view kEndUnit = "\x0C\r\n";

// A unit is never cut: its room holds the widest header.
constexpr std::size_t kUnitRoom = 512;
// A line's text keeps at most what the shared text buffer holds.
constexpr std::size_t kLineRoom = decltype(MemvVars::textBuffer)::capacity();

constexpr auto kColourCode = static_cast<char>(DocFormat::kColourCode);
constexpr char kLinkOpenMark = '{';
constexpr char kLinkCloseMark = '}';
constexpr unsigned char kFirstPrintable = 0x20;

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

std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.resize(width, ' ');
  return padded;
}

// A chapter name, or the mark of a missing one.
std::string_view NameOrNone(const MemvVars::ChapterName& name) {
  return name.view().find_first_not_of(' ') == std::string_view::npos ? kNoChapter : name.view();
}

void ExpandUnit(std::string& unit) {
  ANALLEXI::ExpandRuns(unit, kUnitRoom);
}

std::string HeaderUnit() {
  std::string unit = Padded(std::string(kTitleLabel) + chapter.title.str(), kTitleLineWidth);
  unit += kLineEnd;
  unit += Padded(std::string(kAuthorLabel) + chapter.author.str(), kAuthorLineWidth);
  unit += kDateLabel;
  unit += chapter.date;
  unit += kLineEnd;
  unit += kSeparator;
  unit += kLineEnd;
  unit += kLineEnd;
  ExpandUnit(unit);
  return unit;
}

std::string FooterUnit(std::uint32_t pageNumber) {
  std::string unit(kLineEnd);
  unit += kSeparator;
  unit += kLineEnd;
  unit += kPreviousLabel;
  unit += Padded(NameOrNone(chapter.previous), MemvVars::kNameLength);
  unit += kNextLabel;
  unit += Padded(NameOrNone(chapter.next), MemvVars::kNameLength);
  unit += kPageLabel;
  unit += RightAligned(pageNumber, kPageNumberWidth);
  unit += kLineEnd;
  ExpandUnit(unit);
  unit += kPageEnd;
  return unit;
}

// Each colour code goes with the attribute byte after it.
void DropColourCodes(std::string& line) {
  std::string kept;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == kColourCode) {
      ++i;
    } else {
      kept += line[i];
    }
  }
  line = kept;
}

void ReplaceMark(std::string& line, MemvVars::Cardinal mark, char by) {
  const auto from = static_cast<char>(mark & 0xFF);
  if (from == '\0') return;
  for (char& c : line) {
    if (c == from) c = by;
  }
}

void ControlsToBlanks(std::string& line) {
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < kFirstPrintable) c = ' ';
  }
}

std::string BodyUnit(const MemvVars::LineNode& node) {
  std::string line(Virtual::StoredText(node));
  ANALLEXI::ExpandRuns(line, kLineRoom);
  DropColourCodes(line);
  ReplaceMark(line, chapter.linkOpen, kLinkOpenMark);
  ReplaceMark(line, chapter.linkClose, kLinkCloseMark);
  ControlsToBlanks(line);
  line += kLineEnd;
  return line;
}

enum class [[nodiscard]] Outcome : std::uint8_t{kPrinted, kFailed, kStopped};

Outcome WriteUnit(dos::Handle output, std::string_view unit) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(unit.data());
  const dos::Result<std::uint16_t> written =
      dos::Write(output, std::span<const std::uint8_t>(bytes, unit.size()));
  if (written.ok() && written.value == unit.size()) return Outcome::kPrinted;
  // A destination that stopped taking bytes was given up for a key.
  return written.error == dos::Error::kStoppedByKey ? Outcome::kStopped : Outcome::kFailed;
}

MemvVars::Cardinal LinesPerPage() {
  const MemvVars::Cardinal length = chapter.pageLength;
  return length >= kShortestPage && length <= kLongestPage
             ? static_cast<MemvVars::Cardinal>(length - kPageMargin)
             : kDefaultLinesPerPage;
}

// An existing file or device is opened, a missing file created.
std::optional<dos::Handle> OpenOutput(std::string_view destination, bool& created) {
  dos::Result<dos::Handle> opened = dos::Open(destination, dos::OpenMode::kWrite);
  created = opened.error == dos::Error::kFileNotFound;
  if (created) opened = dos::Create(destination);
  if (!opened.ok()) return std::nullopt;
  return opened.value;
}

// Files are appended to: the write position goes to the end, which is also
// the length to put the file back to. Only whole device names are devices,
// written from their start.
std::optional<std::uint32_t> AppendPosition(dos::Handle output, std::string_view destination) {
  if (platform::dos::FindDevice(destination)) return std::nullopt;
  const dos::Result<std::uint32_t> end = dos::Seek(output, 0, dos::SeekFrom::kEnd);
  if (!end.ok() || end.value > INT32_MAX) return std::nullopt;
  return end.value;
}

void ReportAbort(std::string_view message) {
  MemvVars::printAborted = true;
  MemvMore::MessageBox('E', message);
}

// One print run over the chapter's text lines (the end line is not one).
class PrintRun {
 public:
  explicit PrintRun(dos::Handle output)
      : output_(output),
        linesPerPage_(LinesPerPage()),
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
  Outcome WriteNextUnit() {
    ++done_;
    PrintBoxes::ShowProgress(done_, total_);
    return WriteUnit(output_, NextUnit());
  }

  std::string NextUnit() {
    if (lineOnPage_ == 0) {
      lineOnPage_ = kHeaderLines;
      --done_;
      return HeaderUnit();
    }
    if (lineOnPage_ == linesPerPage_) {
      lineOnPage_ = 0;
      --done_;
      return FooterUnit(pageNumber_++);
    }
    ++lineOnPage_;
    std::string unit = BodyUnit(*node_);
    node_ = done_ < total_ ? node_->next : nullptr;
    return unit;
  }

  dos::Handle output_;
  MemvVars::Cardinal linesPerPage_;
  std::uint32_t total_;
  const MemvVars::LineNode* node_;
  MemvVars::Cardinal lineOnPage_ = 0;
  std::uint32_t pageNumber_ = 1;
  std::uint32_t done_ = 0;
};

// A print that failed part way leaves nothing of it in a file: the file gets
// back the length it had, and one the print created goes. Where the position
// cannot be set nothing is cut; the failure is reported already, so what goes
// wrong while putting back has no further report.
void PutBack(dos::Handle output, std::uint32_t length, bool created, std::string_view destination) {
  if (dos::Seek(output, static_cast<std::int32_t>(length), dos::SeekFrom::kStart).ok()) {
    static_cast<void>(dos::Write(output, {}));  // no bytes: the file ends here
  }
  static_cast<void>(dos::Close(output));
  if (created) static_cast<void>(dos::Delete(destination));
}

// The end unit and the close complete a print: when either fails after every
// line was written, the print failed. After a stop or a device's failure they
// are only tried, the run's end being reported already.
void Finish(dos::Handle output, Outcome run, std::optional<std::uint32_t> start, bool created,
            std::string_view destination) {
  const Outcome ended = WriteUnit(output, kEndUnit);
  if (run != Outcome::kPrinted) {
    static_cast<void>(dos::Close(output));
    return;
  }
  if (ended != Outcome::kPrinted) {
    ReportAbort(kWriteFailed);
    if (start) return PutBack(output, *start, created, destination);
  }
  if (dos::Close(output) != dos::Error::kNone && ended == Outcome::kPrinted) {
    ReportAbort(kWriteFailed);
  }
}

void PrintTo(std::string_view destination) {
  bool created = false;
  const std::optional<dos::Handle> output = OpenOutput(destination, created);
  if (!output) {
    MemvVars::printAborted = true;
    MemvMore::MessageBox('E', kNotReady);
    return;
  }
  const std::optional<std::uint32_t> start = AppendPosition(*output, destination);
  PrintBoxes::ShowProgressBox(kProgressTitle);
  Fonction::FlushKeyboard();
  const Outcome run = PrintRun(*output).Run();
  if (run == Outcome::kFailed && start) return PutBack(*output, *start, created, destination);
  Finish(*output, run, start, created, destination);
}

void AskDevice() {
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
  if (printerDestination.empty()) ChooseOutputDevice();
  MemvVars::printAborted = false;
  {
    const Dialog::SavedScreen saved;
    if (!printerDestination.empty()) PrintTo(printerDestination);
  }
  MemvVars::textBuffer.clear();
}

}  // namespace MEMV
