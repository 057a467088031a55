#include "platform/commands/drive_failure_report.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/disks/disk_drives.h"
#include "platform/disks/drive_report.h"
#include "platform/disks/floppy_detection.h"

namespace vs {
namespace {

char upper(char letter) { return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter; }

std::string variableOf(char drive) { return std::string("VOLSTAMP_DRIVE_") + drive; }
std::string optionOf(char drive) { return std::string("-") + static_cast<char>(drive - 'A' + 'a'); }

Text accessWord(DiskAccess access) { return access == DiskAccess::Reading ? "reading" : "writing"; }

// A part of a cause line. Paths may be cut in the middle, keeping the name
// at their end whole; a name (the user's) may be cut in the middle as a
// last resort; a hint, or a link, may give way to a shorter form.
struct Piece {
  enum class Kind { Text, Path, Name };
  std::string text;
  Kind kind = Kind::Text;
  std::string shorter = "";  // a Text piece's shorter form; "" for none
};

Piece text(std::string words, std::string shorter = "") {
  return Piece{std::move(words), Piece::Kind::Text, std::move(shorter)};
}
Piece path(const std::string& text) { return Piece{printable(text), Piece::Kind::Path, ""}; }
// A block device's path; where room is short a link to it gives way to the
// device itself ("/dev/sdb").
Piece devicePath(const DriveFacts& facts) {
  Piece piece = path(*facts.path);
  if (!facts.deviceNode.empty()) piece.shorter = printable(facts.deviceNode);
  return piece;
}
Piece name(const std::string& text) { return Piece{text, Piece::Kind::Name, ""}; }

using Pieces = std::vector<Piece>;

// The least a path is cut to: its name at the end whole, with a few
// characters in front; a short path stays as it is.
std::size_t shortestOf(const Piece& piece) {
  constexpr std::size_t kShortestPath = 24;
  constexpr std::size_t kShortestName = 12;
  if (piece.kind == Piece::Kind::Name) return std::min(piece.text.size(), kShortestName);
  // "/dev/.../usb-TEAC_FD-05PUB": the name, the gap and a start to go by.
  const auto slash = piece.text.rfind('/');
  const std::size_t named =
      slash == std::string::npos ? piece.text.size() : piece.text.size() - slash + 3 + std::min<std::size_t>(5, slash);
  return std::min(piece.text.size(), std::max(kShortestPath, named));
}

std::size_t lengthOf(const Pieces& pieces) {
  std::size_t n = 0;
  for (const auto& piece : pieces) n += piece.text.size();
  return n;
}

// Cuts the longest piece of `kind` that can still be cut, by what the text
// is over `budget`; false when none can.
bool cutOne(Pieces& pieces, Piece::Kind kind, std::size_t budget) {
  Piece* longest = nullptr;
  for (auto& piece : pieces)
    if (piece.kind == kind && piece.text.size() > shortestOf(piece) &&
        (!longest || piece.text.size() > longest->text.size()))
      longest = &piece;
  if (!longest) return false;
  const std::size_t over = lengthOf(pieces) - budget;
  const std::size_t size = longest->text.size();
  const std::size_t width = size > over + shortestOf(*longest) ? size - over : shortestOf(*longest);
  longest->text = kind == Piece::Kind::Path ? elidePath(longest->text, width) : elideMiddle(longest->text, width);
  return true;
}

// The pieces joined, cut until the text is at most `budget`: first the
// longest paths, then hints in their shorter form, then names.
std::string joined(Pieces pieces, std::size_t budget) {
  while (lengthOf(pieces) > budget && cutOne(pieces, Piece::Kind::Path, budget)) {
  }
  for (auto& piece : pieces)
    if (lengthOf(pieces) > budget && !piece.shorter.empty()) piece.text = piece.shorter;
  while (lengthOf(pieces) > budget && cutOne(pieces, Piece::Kind::Name, budget)) {
  }
  std::string text;
  for (const auto& piece : pieces) text += piece.text;
  return text;
}

// The text in rows of at most `width` columns: broken after the last ", ",
// ": " or "; " that leaves the rest room in the rows left, else after the
// last blank that fits, else where the row ends.
std::vector<std::string> wrapped(const std::string& text, std::size_t width, std::size_t rows,
                                 bool* brokeAWord = nullptr) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (text.size() - at > width) {
    const std::size_t roomAfter = width * (rows > lines.size() + 1 ? rows - lines.size() - 1 : 1);
    std::size_t cut = std::string::npos;
    for (std::size_t i = at + 1; i + 1 < text.size() && i < at + width; ++i)
      if ((text[i] == ',' || text[i] == ':' || text[i] == ';') && text[i + 1] == ' ' && text.size() - (i + 2) <= roomAfter)
        cut = i + 2;
    if (cut == std::string::npos) {
      const std::size_t blank = text.rfind(' ', at + width);
      cut = blank == std::string::npos || blank <= at ? at + width : blank + 1;
      if (cut == at + width && brokeAWord) *brokeAWord = true;
    }
    std::string line = text.substr(at, cut - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    at = cut;
  }
  lines.push_back(text.substr(at));
  return lines;
}

// The pieces in at most `rows` rows of `width`, cut as far as it takes;
// nullopt when even that leaves them too long.
// A path broken across two rows is cut further while that can help.
std::optional<std::vector<std::string>> fitted(const Pieces& pieces, std::size_t width, std::size_t rows) {
  std::string previous;
  std::optional<std::vector<std::string>> brokenButFitting;
  for (std::size_t budget = width * rows;; budget -= std::min(budget, width / 4)) {
    const std::string text = joined(pieces, budget);
    bool brokeAWord = false;
    auto lines = wrapped(text, width, rows, &brokeAWord);
    if (lines.size() <= rows && !brokeAWord) return lines;
    if (lines.size() <= rows && !brokenButFitting) brokenButFitting = lines;
    if (text == previous || budget == 0) return brokenButFitting;
    previous = text;
  }
}

// The cause laid out in the rows the layout gives it, paths cut as far as
// it takes (more rows when even that is not enough).
std::vector<std::string> laidOut(const Pieces& pieces, std::size_t width, std::size_t rows) {
  if (auto lines = fitted(pieces, width, rows)) return *lines;
  return wrapped(joined(pieces, 0), width, rows);
}

Text joinedRows(const std::vector<std::string>& rows) {
  Text lines;
  for (const auto& row : rows) lines += (lines.empty() ? "" : "\r\n") + row;
  return lines;
}

// The name at the end of the first path of the cause (the device's or the
// image's); "" when it has none.
std::string nameIn(const Pieces& pieces) {
  for (const auto& piece : pieces)
    if (piece.kind == Piece::Kind::Path) {
      const auto slash = piece.text.rfind('/');
      return slash == std::string::npos ? piece.text : piece.text.substr(slash + 1);
    }
  return "";
}

// The last resort: `text` cut to `width` around `name`, which stays whole,
// as does what follows it (what to do) as far as room allows; what stands
// before it is cut at its end.
std::string cutAround(const std::string& text, std::size_t width, const std::string& name) {
  static constexpr std::string_view kGap = "...";
  const auto at = name.empty() ? std::string::npos : text.find(name);
  if (text.size() <= width || at == std::string::npos || name.size() + kGap.size() >= width)
    return elideMiddle(text, width);
  const std::string before = text.substr(0, at);
  std::string after = text.substr(at + name.size());
  const std::size_t room = width - name.size();
  if (after.size() + kGap.size() > room) after = after.substr(0, room - kGap.size());
  const std::size_t left = room - after.size();
  const std::string head = before.size() <= left ? before : before.substr(0, left - kGap.size()) + std::string(kGap);
  return head + name + after;
}

// What stands before the question in the layout's rows: the cause in rows
// of its own and DOS's message under it; where room is short, the cause in
// the message's row, after the message or, when both do not fit, alone;
// and when nothing else fits, the cause cut in its middle.
Text linesBeforeQuestion(const Pieces& cause, const Text& message, CauseLayout layout) {
  if (cause.empty()) return message;
  if (layout.rows > 1)
    if (const auto own = fitted(cause, layout.width, layout.rows - 1)) return joinedRows(*own) + "\r\n" + message;
  Pieces withMessage = cause;
  withMessage.insert(withMessage.begin(), text(message + ": "));
  if (const auto shared = fitted(withMessage, layout.width, layout.rows)) return joinedRows(*shared);
  if (const auto alone = fitted(cause, layout.width, layout.rows)) return joinedRows(*alone);
  std::vector<std::string> rows = wrapped(joined(cause, 0), layout.width, layout.rows);
  std::string rest;
  for (std::size_t i = layout.rows - 1; i < rows.size(); ++i) rest += (rest.empty() ? "" : " ") + rows[i];
  rows.resize(layout.rows - 1);
  rows.push_back(cutAround(rest, layout.width, nameIn(cause)));
  return joinedRows(rows);
}

// The drive's path as the user gave it, and where it came from: the start
// of a line about a path that is not what it should be.
Pieces subject(const DriveFacts& facts) {
  const std::string drive = std::string("Drive ") + facts.letter;
  if (facts.origin.holdsStack) return {{std::string("The image in drive ") + facts.letter + ", "}, path(*facts.path), {","}};
  switch (facts.origin.source) {
    case DriveSource::Environment: return {{variableOf(facts.letter) + " names "}, path(*facts.path)};
    case DriveSource::CommandLine: return {{drive + " is "}, path(*facts.path), {" (" + optionOf(facts.letter) + ")"}};
    case DriveSource::Found:
    case DriveSource::Default: break;
  }
  return {{drive + " is "}, path(*facts.path)};
}

Pieces plus(Pieces pieces, const Pieces& more) {
  pieces.insert(pieces.end(), more.begin(), more.end());
  return pieces;
}

Pieces missingCause(const DriveFacts& facts, bool driveDoesNotExist) {
  if (driveDoesNotExist && !facts.origin.holdsStack)
    return {{std::string("Drive ") + facts.letter + ": "},
            path(*facts.path),
            {" does not exist; set " + variableOf(facts.letter) + " or run volstamp --drives"}};
  if (facts.origin.holdsStack) return plus(subject(facts), {{" does not exist any more"}});
  if (facts.origin.source == DriveSource::Found)
    return plus(subject(facts), {{", which is gone (unplugged?): run volstamp --drives"}});
  return plus(subject(facts), {{", which does not exist"}});
}

Pieces notADiskCause(const DriveFacts& facts) {
  // Only the program itself takes a folder, as a stack of images.
  if (facts.isFolder) return plus(subject(facts), {{", a folder, not an image"}});
  return plus(subject(facts), {{", not an image or a block device"}});
}

// Asked while the question is on screen, where every key goes to the
// question: it says to answer first, since Shift+F4 acts only after that.
Pieces stackEmptyCause(const DriveFacts& facts) {
  const std::string drive = std::string("Drive ") + facts.letter;
  const std::string done = facts.origin.stackCount > 0
                               ? "all " + std::to_string(facts.origin.stackCount) + " images done"
                               : "its stack has run out";
  return {{drive + " is empty, " + done + ": answer F, then Shift+F4 puts one back"}};
}

std::string stepWord(DiskStep step, DiskAccess access) {
  switch (step) {
    case DiskStep::Open: return access == DiskAccess::Reading ? "opening it to read" : "opening it to write";
    case DiskStep::Read: return "reading";
    case DiskStep::Write: return "writing";
    case DiskStep::Flush: return "writing it out";
    case DiskStep::Verify: return "reading back";
  }
  return "";
}

Pieces busyCause(const DriveFacts& facts) {
  const Piece device = devicePath(facts);
  // The command to run is never cut; it names the device itself, which is
  // short where the drive is named by a link (/dev/disk/by-id/...).
  if (!facts.mountPoints.empty())
    return {device, {" is mounted on "}, path(facts.mountPoints.front()),
            {": run udisksctl unmount -b " + printable(facts.deviceNode.empty() ? *facts.path : facts.deviceNode)}};
  return {device, {" is in use by another program"}};
}

Pieces causeOf(const DriveFacts& facts, DiskAccess access, const DiskFailure& disk) {
  if (disk.trouble == DiskTrouble::StackEmpty) return stackEmptyCause(facts);
  if (!facts.path) return {};
  const Piece device = devicePath(facts);
  switch (disk.trouble) {
    case DiskTrouble::Missing: return missingCause(facts, disk.number == err::DeviceUnavailable);
    case DiskTrouble::Replaced:
      return plus(subject(facts), {{" is no longer the image the folder held (replaced by a link or "
                                    "another file): start volstamp again"}});
    case DiskTrouble::NotADisk: return notADiskCause(facts);
    case DiskTrouble::NoSuchDevice:
      return {device, {": no such device (is the drive plugged in?); run volstamp --drives"}};
    case DiskTrouble::NoDisk: return {device, {": no disk in the drive"}};
    case DiskTrouble::StackEmpty: break;
    case DiskTrouble::NoPermission:
      return {device, text(": permission denied for "), name(facts.user),
              facts.isBlockDevice ? text(": see Permissions in volstamp(1)", ": see volstamp(1)") : text("")};
    case DiskTrouble::WriteBits: return {device, {" has no write bits (chmod u+w)"}};
    case DiskTrouble::ReadOnly:
      return {device, {facts.isBlockDevice ? " is read-only: is the disk's write-protect tab set?"
                                           : " is on a file system mounted read-only"}};
    case DiskTrouble::Busy: return busyCause(facts);
    case DiskTrouble::Locked:
      return {device,
              {access == DiskAccess::Reading ? " is locked by a program writing it" : " is locked by another program"}};
    case DiskTrouble::EndsEarly: return {device, {" is shorter than its file system says"}};
    case DiskTrouble::WrongMedium: return {device, {": the drive cannot read this kind of disk"}};
    case DiskTrouble::IoError:
      return {device, {": " + std::string(std::strerror(disk.systemError)) + " while " + stepWord(disk.step, access)},
              {disk.left == DiskLeft::Untouched ? " (a damaged disk?)" : ""}};
    case DiskTrouble::Mismatch: return {device, {": the label read back differs (a worn disk?)"}};
  }
  return {};
}

DosError errorOf(const DiskFailure& disk) {
  if (disk.number == err::DeviceUnavailable) return DosError::InvalidDrive;
  switch (disk.trouble) {
    case DiskTrouble::Missing:
    case DiskTrouble::Replaced:
    case DiskTrouble::NoDisk:
    case DiskTrouble::StackEmpty: return DosError::NotReady;
    case DiskTrouble::NotADisk:
    case DiskTrouble::NoSuchDevice: return DosError::InvalidDrive;
    // Not a write protection, and nothing DOS knew: the cause line says it.
    case DiskTrouble::NoPermission: return DosError::GeneralFailure;
    case DiskTrouble::WriteBits:
    case DiskTrouble::ReadOnly: return DosError::WriteProtect;
    case DiskTrouble::Busy: return DosError::SharingViolation;
    case DiskTrouble::Locked: return DosError::LockViolation;
    case DiskTrouble::EndsEarly: return DosError::SectorNotFound;
    case DiskTrouble::WrongMedium: return DosError::UnknownMedia;
    case DiskTrouble::IoError: return DosError::GeneralFailure;
    case DiskTrouble::Mismatch: return DosError::DataError;
  }
  return DosError::GeneralFailure;
}

// The word of the message: the step that met the failure; opening counts
// as the operation it opened for.
DiskAccess accessOf(DiskStep step, DiskAccess access) {
  switch (step) {
    case DiskStep::Open: return access;
    case DiskStep::Read: return DiskAccess::Reading;
    case DiskStep::Write:
    case DiskStep::Flush:
    case DiskStep::Verify: return DiskAccess::Writing;
  }
  return access;
}

// The user's name as the environment gives it, when it can be this user's.
Text userOf() {
  const uid_t uid = ::geteuid();
  for (const char* variable : {"USER", "LOGNAME"}) {
    const char* name = std::getenv(variable);
    if (name == nullptr || *name == '\0' || std::strlen(name) > 32) continue;
    if ((std::strcmp(name, "root") == 0) != (uid == 0)) continue;
    return "user " + printable(name);
  }
  return "uid " + std::to_string(uid);
}

}  // namespace

Text dosErrorMessage(DosError error, DiskAccess access, char drive) {
  const Text where = " " + accessWord(access) + " drive " + Text(1, drive);
  switch (error) {
    case DosError::WriteProtect: return "Write protect error" + where;
    case DosError::NotReady: return "Not ready" + where;
    case DosError::GeneralFailure: return "General failure" + where;
    case DosError::SharingViolation: return "Sharing violation" + where;
    case DosError::LockViolation: return "Lock violation" + where;
    case DosError::DataError: return "Data error" + where;
    case DosError::SectorNotFound: return "Sector not found" + where;
    case DosError::WriteFault: return "Write fault error" + where;
    case DosError::UnknownMedia: return "Unknown media type" + where;
    case DosError::InvalidDrive: return "Invalid drive specification";
  }
  return "";
}

DriveFacts lookUpDriveFacts(char letter) {
  DriveFacts facts;
  facts.letter = upper(letter);
  facts.origin = exportedDriveOrigin(facts.letter);
  if (const auto location = driveLocation(facts.letter)) facts.path = location->path;
  facts.user = userOf();
  struct stat info {};
  if (!facts.path || ::stat(facts.path->c_str(), &info) != 0) return facts;
  facts.isFolder = S_ISDIR(info.st_mode);
  facts.isBlockDevice = S_ISBLK(info.st_mode);
  if (facts.isBlockDevice) {
    facts.mountPoints = mountPointsOfDevice(systemRoot(), DeviceNumber{major(info.st_rdev), minor(info.st_rdev)});
    if (char* node = ::realpath(facts.path->c_str(), nullptr)) {
      if (node != *facts.path) facts.deviceNode = node;
      std::free(node);
    }
  }
  return facts;
}

std::optional<DriveFailureReport> reportDriveFailure(const DriveFacts& facts, DiskAccess access, const Failure& failure,
                                                     const DiskFailure* disk, CauseLayout layout) {
  DriveFailureReport report;
  report.access = access;
  Pieces cause;
  if (disk) {
    report.error = errorOf(*disk);
    report.access = accessOf(disk->step, access);
    cause = causeOf(facts, access, *disk);
    // A label write that failed once it had begun says what it left.
    if (!cause.empty() && disk->left == DiskLeft::PutBack) cause.push_back({"; left as it was"});
    if (!cause.empty() && disk->left == DiskLeft::Damaged) cause.push_back({"; the disk is damaged: label it again"});
  } else {
    const std::string nothing = std::string("Drive ") + facts.letter + " stands for nothing: ";
    switch (failure.number) {
      case err::DeviceUnavailable:
        report.error = DosError::InvalidDrive;
        // The drive stands for nothing: the user said so, with an empty text.
        if (!facts.path && facts.origin.sameDiskAsA)
          cause = {{nothing + variableOf(facts.letter) + " names the disk of drive A; name another disk"}};
        else if (!facts.path && facts.origin.source == DriveSource::Environment)
          cause = {{nothing + variableOf(facts.letter) + " is empty"}};
        else if (!facts.path && facts.origin.source == DriveSource::CommandLine)
          cause = {{nothing + optionOf(facts.letter) + " was given an empty PATH"}};
        break;
      case err::DiskMediaError:
        report.error = DosError::GeneralFailure;
        if (facts.path) cause = {path(*facts.path), {" holds no FAT file system: is it formatted?"}};
        break;
      case err::DiskNotReady: report.error = DosError::NotReady; break;
      case err::PermissionDenied: report.error = DosError::WriteProtect; break;
      case err::DeviceFault: report.error = DosError::WriteFault; break;
      case err::DeviceIoError: report.error = DosError::GeneralFailure; break;
      default: return std::nullopt;
    }
  }
  if (!cause.empty()) report.cause = joinedRows(laidOut(cause, layout.width, std::max<std::size_t>(layout.rows, 2) - 1));
  report.lines = linesBeforeQuestion(cause, dosErrorMessage(report.error, report.access, facts.letter), layout);
  return report;
}

std::string elidePath(const std::string& path, std::size_t width) {
  static constexpr std::string_view kGap = "...";
  if (path.size() <= width) return path;
  const auto slash = path.rfind('/');
  const std::size_t nameLength = slash == std::string::npos ? path.size() : path.size() - slash;
  if (slash == std::string::npos || width < nameLength + kGap.size() + 1) return elideMiddle(path, width);
  const std::size_t kept = width - kGap.size();
  const std::size_t tail = std::max(nameLength, kept - kept / 3);
  return path.substr(0, kept - tail) + std::string(kGap) + path.substr(path.size() - tail);
}

Text cacheOnlyVerifyCause(const std::string& device, CauseLayout layout) {
  const Pieces cause{path(device), {": label written, verified from the cache only (no direct reads)"}};
  return joinedRows(laidOut(cause, layout.width, layout.rows));
}

std::string elideMiddle(const std::string& text, std::size_t width) {
  static constexpr std::string_view kGap = "...";
  if (text.size() <= width) return text;
  if (width <= kGap.size()) return text.substr(0, width);
  const std::size_t kept = width - kGap.size();
  const std::size_t head = kept / 3;
  return text.substr(0, head) + std::string(kGap) + text.substr(text.size() - (kept - head));
}

}  // namespace vs
