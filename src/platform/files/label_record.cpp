#include "platform/files/label_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace vs {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Opening never blocks (a FIFO with no reader answers ENXIO) and never
// follows a link (ELOOP).
FileOutcome openFailure(int error) {
  if (error == ELOOP) return symbolicLinkRefusal();
  if (error == ENXIO) return {ENXIO, "not a regular file"};
  return errnoOutcome(error);
}

// The descriptor of the record, made when there is none; created tells
// whether its folder entry is new.
FileOutcome openRecord(const std::string& path, int& fd, bool& created) {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  created = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    fd = openRetrying(path.c_str(), kFlags);
    if (fd >= 0) return {};
    if (errno != ENOENT) return openFailure(errno);
    if (FileOutcome refused = refusalToCreateIn(folderOf(path)); !refused.ok()) return refused;
    fd = openRetrying(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      created = true;
      return {};
    }
    if (errno != EEXIST) return openFailure(errno);
    // Made by someone else meanwhile: append to it.
  }
  return errnoOutcome(EEXIST);
}

// One write. Should the disk take only part of it, the part is taken back
// (unless something was appended after it), so the next line starts on a
// line of its own.
FileOutcome writeOnce(int fd, std::string_view bytes) {
  ssize_t n;
  do {
    n = ::write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errnoOutcome(errno);
  if (static_cast<std::size_t>(n) == bytes.size()) return {};
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  struct stat st {};
  if (end >= n && ::fstat(fd, &st) == 0 && st.st_size == end && ::ftruncate(fd, end - n) != 0) {
    // Nothing more to do: the line is reported as not written either way.
  }
  return {ENOSPC, "only part of the line fit on the disk (" + errnoOutcome(ENOSPC).why + ")"};
}

// The last byte of the file, read through a descriptor of its own for
// reading (the record's is write-only); nullopt when it cannot be read.
std::optional<char> lastByte(int fd, off_t size) {
  if (size <= 0) return std::nullopt;
  const int reader = reopenOpenFile(fd, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (reader < 0) return std::nullopt;
  char byte = 0;
  const bool read = ::pread(reader, &byte, 1, size - 1) == 1;
  ::close(reader);
  return read ? std::optional<char>(byte) : std::nullopt;
}

// What goes in front of the line: the header into a new or empty file, a
// line feed after a last line that has none (a record edited by hand).
// Decided under the lock, which every writer takes until its line is in:
// a last byte looked at while another program's line is going in may be
// the middle of that line, and two programs may find the file empty at
// once. The wait is bounded, so a program that holds a lock for long
// cannot stop a label write.
FileOutcome leadOfLine(int fd, std::string& lead, bool& locked) {
  lead.clear();
  locked = false;
  bool held = false;  // by another program
  for (int tries = 0; tries < 500; ++tries) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      locked = true;
      break;
    }
    held = errno == EWOULDBLOCK;
    if (!held && errno != EINTR) break;  // no locks here: as found
    ::usleep(2000);
  }
  if (!locked && held) return {EWOULDBLOCK, "locked by another program for more than a second"};
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errnoOutcome(errno);
  if (now.st_size == 0) {
    lead = recordHeader();
  } else {
    const std::optional<char> last = lastByte(fd, now.st_size);
    if (last && *last != '\n') lead = "\n";
  }
  return {};
}

int dataSync(int fd) { return ::fdatasync(fd) == 0 || errno == EINVAL ? 0 : errno; }

}  // namespace

std::string recordField(std::string_view value) {
  std::string out = "\"";
  if (!value.empty()) {
    const char first = value.front();
    if (first == '=' || first == '+' || first == '-' || first == '@' || first == '\'') out += '\'';
  }
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c == '"') {
      out += "\"\"";
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}

std::string recordHeader() {
  std::string out;
  for (const char* name : {"time", "drive", "path", "serial", "label before", "label written", "result"}) {
    if (!out.empty()) out += ',';
    out += recordField(name);
  }
  return out + '\n';
}

std::string isoTime(std::time_t when) {
  // An offset has whole minutes only: a zone whose offset has seconds is
  // given by its minutes, and the time is that of the same instant at that
  // offset. An offset of a day or more has no form; the time is then UTC.
  std::tm local {};
  long minutes = 0;
  if (::localtime_r(&when, &local) != nullptr) minutes = local.tm_gmtoff / 60;
  if (std::labs(minutes) >= 24 * 60) minutes = 0;
  const std::time_t shifted = when + static_cast<std::time_t>(minutes) * 60;
  std::tm fields {};
  if (::gmtime_r(&shifted, &fields) == nullptr) return "";
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &fields) == 0) return "";
  const long whole = std::labs(minutes);
  char zone[8];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", minutes < 0 ? '-' : '+', whole / 60, whole % 60);
  return std::string(text) + zone;
}

std::string serialText(std::uint32_t serial) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X-%04X", static_cast<unsigned>(serial >> 16),
                static_cast<unsigned>(serial & 0xFFFFu));
  return text;
}

std::string recordLine(const LabelWrite& write) {
  const std::string serial = write.serial ? serialText(*write.serial) : "";
  const std::string fields[] = {isoTime(write.when), std::string(1, write.drive), write.device, serial,
                                write.labelBefore, write.labelWritten, write.result};
  std::string out;
  for (const auto& field : fields) {
    if (!out.empty()) out += ',';
    out += recordField(field);
  }
  return out + '\n';
}

std::optional<std::string> labelRecordPath() {
  const char* path = std::getenv("VOLSTAMP_RECORD");
  if (path == nullptr) return std::string(kRecordFileName);
  if (*path == '\0') return std::nullopt;
  return std::string(path);
}

FileOutcome appendRecordLine(const std::string& path, std::string_view line) {
  int fd = -1;
  bool created = false;
  if (FileOutcome failed = openRecord(path, fd, created); !failed.ok()) return failed;
  struct stat st {};
  FileOutcome outcome;
  if (::fstat(fd, &st) != 0) outcome = errnoOutcome(errno);
  else if (!created) outcome = refusalToWrite(st, false);
  if (outcome.ok()) outcome = refusalOfKernelFile(fd);
  std::string lead;
  bool locked = false;
  if (outcome.ok()) outcome = leadOfLine(fd, lead, locked);
  if (outcome.ok()) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // What goes in front goes with the line in the same write.
    outcome = writeOnce(fd, lead + std::string(line));
  }
  // The line is in: the next writer may look at the file's end.
  if (locked) ::flock(fd, LOCK_UN);
  if (outcome.ok())
    if (const int e = dataSync(fd)) outcome = {e, "written, but not made durable: " + errnoOutcome(e).why};
  if (::close(fd) != 0 && errno != EINTR && outcome.ok()) outcome = errnoOutcome(errno);
  if (outcome.ok() && created)
    if (const int e = syncFolder(folderOf(path))) outcome = {e, "written, but its folder not made durable: " + errnoOutcome(e).why};
  return outcome;
}

}  // namespace vs
