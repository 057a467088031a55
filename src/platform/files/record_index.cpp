/*
 * Reads the record of label writes back into memory and answers from it whether a disk has been
 * labeled before. Bytes reach a LineReader in pieces, which joins them into lines; each line is
 * split into quoted fields, unescaped, checked as a write and handed to RecordIndex, which keeps
 * the ok ones. A LineReader needs finish() after its last feed(), or a last line without a line
 * feed is lost. judgeDisk looks a disk's serial and label up in that index, and its verdict points
 * into the reading, which must outlive it. The last two functions word what a write went over.
 */
#include "platform/files/record_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/safe_text.h"

namespace vs {
namespace {

constexpr std::size_t kFieldCount = 7;
// A line holds two paths and labels at most, escaped; a longer one is not
// the writer's.
constexpr std::size_t kLongestLine = 64 * 1024;

// Upper-case hex only: 'a' gives -1, so both escapes and serials in lower case are refused.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Text withoutTrailingBlanks(Text text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Lines of the record's bytes fed in pieces; a last line without its line
// feed (an append under way, or cut short) is taken when it parses.
class LineReader {
 public:
  explicit LineReader(RecordReading& out) : out_(out) {}
  // A piece may end anywhere in a line: what follows its last line feed waits in pending_ for the
  // next piece. "ab\ncd" and then "e\n" give the lines "ab" and "cde".
  void feed(std::string_view bytes) {
    for (;;) {
      const std::size_t end = bytes.find('\n');
      if (end == std::string_view::npos) break;
      take(bytes.substr(0, end));
      bytes.remove_prefix(end + 1);
    }
    append(bytes);
  }
  void finish() {
    // An over-long line has had pending_ emptied, so tooLong_ must be tested as well or such a
    // last line would go uncounted.
    if (!pending_.empty() || tooLong_) take({});
  }

 private:
  void append(std::string_view part) {
    if (tooLong_) return;
    // Bounds the memory a single line can take. A line of exactly 64 KB still fits; past that the
    // rest is dropped until take() resets the flag.
    if (pending_.size() + part.size() > kLongestLine) {
      tooLong_ = true;
      pending_.clear();
      return;
    }
    pending_.append(part);
  }
  void take(std::string_view tail) {
    append(tail);
    ++out_.lines;
    if (tooLong_) {
      ++out_.strangeLines;
    } else if (auto write = parseRecordLine(pending_)) {
      // A well-formed line of a failed write also comes here; add() drops it, and it does not
      // count as strange.
      out_.index.add(std::move(*write));
    } else if (!(out_.lines == 1 && pending_ + "\n" == recordHeader())) {
      ++out_.strangeLines;
    }
    pending_.clear();
    tooLong_ = false;
  }

  RecordReading& out_;
  std::string pending_;
  bool tooLong_ = false;
};

}  // namespace

bool RecordedWrite::ok() const { return result == "ok" || result.starts_with("ok ("); }

std::optional<std::string> unescapeRecordField(std::string_view escaped) {
  // One apostrophe goes, not a run of them: ''A becomes 'A.
  if (!escaped.empty() && escaped.front() == '\'') escaped.remove_prefix(1);
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i + 1 < escaped.size() && escaped[i + 1] == '\\') {
      out += '\\';
      ++i;
      continue;
    }
    // An escape needs four characters, backslash, x and two digits, so the second digit at i + 3
    // must still lie inside the text.
    if (i + 3 >= escaped.size() || escaped[i + 1] != 'x') return std::nullopt;
    const int high = hexValue(escaped[i + 2]), low = hexValue(escaped[i + 3]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high << 4 | low);
    // Together with the loop's own ++i this steps over all four characters: \x4F gives 4 << 4 | 15
    // = 79, the letter O.
    i += 3;
  }
  return out;
}

// Walks the line one quoted field at a time; the line "a","b""c" gives a and b"c. After a comma
// another opening quote is demanded, so a trailing comma makes the line invalid, as does an empty
// line.
std::optional<std::vector<std::string>> splitRecordLine(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  for (;;) {
    if (i >= line.size() || line[i] != '"') return std::nullopt;
    ++i;
    std::string body;
    for (;;) {
      if (i >= line.size()) return std::nullopt;  // no closing quote
      // A quote inside a field is either half of a doubled pair, which stands for one quote, or
      // the end of the field. Commas between the quotes are plain text.
      if (line[i] == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          body += '"';
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      body += line[i++];
    }
    auto field = unescapeRecordField(body);
    if (!field) return std::nullopt;
    fields.push_back(std::move(*field));
    // The line must end right at a closing quote; a carriage return or blank after it is refused
    // below.
    if (i == line.size()) return fields;
    if (line[i] != ',') return std::nullopt;
    ++i;
  }
}

// Eight digits of four bits fill the 32 bits exactly, so nothing can overflow: 1A2B-3C4D gives
// 0x1A2B3C4D.
std::optional<std::uint32_t> parseSerialText(std::string_view text) {
  if (text.size() != 9 || text[4] != '-') return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 4) continue;
    const int digit = hexValue(text[i]);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::optional<RecordedWrite> parseRecordLine(std::string_view line) {
  auto fields = splitRecordLine(line);
  if (!fields || fields->size() != kFieldCount) return std::nullopt;
  std::vector<std::string>& f = *fields;
  if (f[1].size() != 1) return std::nullopt;
  RecordedWrite write;
  // An empty serial field is valid and leaves the serial unset; one that is filled but malformed
  // rejects the whole line.
  if (!f[3].empty()) {
    write.serial = parseSerialText(f[3]);
    if (!write.serial) return std::nullopt;
  }
  write.time = std::move(f[0]);
  write.drive = f[1][0];
  write.device = std::move(f[2]);
  write.labelBefore = std::move(f[4]);
  write.labelWritten = std::move(f[5]);
  write.result = std::move(f[6]);
  return write;
}

namespace {

// The serial takes a fixed four bytes, lowest first, so no separator is needed and two different
// pairs cannot share a key. Both add() and writtenOk() build their keys here, which is why
// trailing blanks make no difference to a match.
std::string serialAndLabel(std::uint32_t serial, const Text& label) {
  std::string key(4, '\0');
  for (int i = 0; i < 4; ++i) key[static_cast<std::size_t>(i)] = static_cast<char>(serial >> (8 * i));
  return key + withoutTrailingBlanks(label);
}

}  // namespace

void RecordIndex::add(RecordedWrite write) {
  if (!write.ok() || !write.serial || write.labelWritten.empty()) return;
  // The position the write will have once pushed. The maps hold positions rather than pointers
  // because the vector may move its elements as it grows; a later write overwrites the entry, so
  // the last one wins.
  const std::size_t at = writes_.size();
  lastBySerial_[*write.serial] = at;
  lastBySerialAndLabel_[serialAndLabel(*write.serial, write.labelWritten)] = at;
  writes_.push_back(std::move(write));
}

// The pointer holds until the next add() or until the index goes away.
const RecordedWrite* RecordIndex::writtenOk(std::uint32_t serial, const Text& label) const {
  const auto found = lastBySerialAndLabel_.find(serialAndLabel(serial, label));
  return found == lastBySerialAndLabel_.end() ? nullptr : &writes_[found->second];
}

const RecordedWrite* RecordIndex::lastWrittenOk(std::uint32_t serial) const {
  const auto found = lastBySerial_.find(serial);
  return found == lastBySerial_.end() ? nullptr : &writes_[found->second];
}

const RecordedWrite* alreadyLabeled(const RecordIndex& record, const DiskMarks& disk) {
  if (!disk.serial || disk.label.empty()) return nullptr;
  return record.writtenOk(*disk.serial, disk.label);
}

// A Missing or Unreadable record has an empty index, so its verdict looks like that for a disk
// never labeled; callers who must tell these apart have to look at the record's state. For a
// user's choice `labeled` is still set, so the write can say what it went over.
DiskVerdict judgeDisk(const RecordReading& record, const DiskMarks& disk, DiskChooser chooser) {
  DiskVerdict verdict;
  if (record.state == RecordReading::State::Off) return verdict;
  verdict.labeled = alreadyLabeled(record.index, disk);
  verdict.passBy = verdict.labeled != nullptr && chooser == DiskChooser::Program;
  return verdict;
}

RecordReading readRecordFile(const std::string& path) {
  RecordReading reading;
  reading.path = path;
  const auto unreadable = [&](FileOutcome why) {
    reading.state = RecordReading::State::Unreadable;
    reading.why = std::move(why);
    // Writes indexed before a failure are thrown away, so part of a record is never taken for the
    // whole.
    reading.index = {};
    return reading;
  };
  const int fd = openRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) {
      reading.state = RecordReading::State::Missing;
      return reading;
    }
    if (errno == ELOOP) return unreadable({ELOOP, "a symbolic link; the record is never read through a link"});
    return unreadable(errnoOutcome(errno));
  }
  struct stat st {};
  FileOutcome refused;
  // Asks about the open descriptor, not the path, so the file checked is the file read even if the
  // name is given to another meanwhile.
  if (::fstat(fd, &st) != 0) refused = errnoOutcome(errno);
  else if (!S_ISREG(st.st_mode)) refused = {EINVAL, "not a regular file"};
  else if (static_cast<std::uint64_t>(st.st_size) > kRecordReadLimit)
    refused = {EFBIG, "longer than " + std::to_string(kRecordReadLimit >> 20) +
                          " MB; move it aside, or name a new one with VOLSTAMP_RECORD"};
  if (!refused.ok()) {
    ::close(fd);
    return unreadable(std::move(refused));
  }
  LineReader lines(reading);
  std::string buffer(64 * 1024, '\0');
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close() may change errno.
      const int error = errno;
      ::close(fd);
      return unreadable(errnoOutcome(error));
    }
    if (n == 0) break;
    // Counted again here because the file can grow after its size was checked.
    total += static_cast<std::uint64_t>(n);
    if (total > kRecordReadLimit) {
      ::close(fd);
      return unreadable({EFBIG, "grew past " + std::to_string(kRecordReadLimit >> 20) + " MB while it was read"});
    }
    lines.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  ::close(fd);
  lines.finish();
  reading.state = RecordReading::State::Read;
  return reading;
}

RecordReading FileRecordReader::read() {
  if (!path_) {
    RecordReading off;
    off.state = RecordReading::State::Off;
    return off;
  }
  return readRecordFile(*path_);
}

RecordReading MemoryRecordReader::read() {
  RecordReading reading;
  reading.path = "VOLSTAMP.CSV";
  if (off) {
    reading.state = RecordReading::State::Off;
    reading.path.clear();
    return reading;
  }
  // The order of tests matters: `off` wins over a refusal, and a refusal over the lack of writes,
  // which leaves the state at Missing.
  if (!refusal.ok()) {
    reading.state = RecordReading::State::Unreadable;
    reading.why = refusal;
    return reading;
  }
  if (writes.empty()) return reading;
  LineReader lines(reading);
  lines.feed(recordHeader());
  for (const LabelWrite& write : writes) lines.feed(recordLine(write));
  lines.finish();
  reading.state = RecordReading::State::Read;
  return reading;
}

std::string overNote(const RecordedWrite& labeled, std::time_t now, std::size_t width) {
  // The recorded time is 2026-12-24T12:03:05+01:00: its date, and its hours
  // and minutes.
  const std::string& t = labeled.time;
  // Sixteen characters reach the end of the minutes, so the substr calls below stay in range. A
  // time of another shape is shown whole, made printable.
  const bool full = t.size() >= 16 && t[10] == 'T';
  std::string when = full ? t.substr(11, 5) : printable(t);
  if (full && isoTime(now).substr(0, 10) != t.substr(0, 10)) when = t.substr(0, 10) + " " + when;
  std::string label = printable(labeled.labelWritten);
  const auto note = [&] { return "over " + label + " (labeled " + when + ")"; };
  // When the note is too wide the date goes first, then the label loses one character a round:
  // 00000000001 becomes 0000000... and so on, down to three characters. With that label the note
  // takes 32 columns, or 43 with the date.
  if (note().size() > width && full) when = t.substr(11, 5);
  while (note().size() > width && label.size() > 3) label = label.substr(0, label.size() - 4) + "...";
  return note();
}

// `result` must be that of an ok write, since text of any other form is replaced. `over` brings
// the closing bracket, so an existing note loses its own: "ok (x)" becomes "ok (x; over ...)",
// which RecordedWrite::ok() still accepts.
std::string overResult(const RecordedWrite& labeled, const std::string& result) {
  const std::string over = "over " + labeled.labelWritten + " labeled " + labeled.time + ")";
  if (result.starts_with("ok (") && result.ends_with(")")) return result.substr(0, result.size() - 1) + "; " + over;
  return "ok (" + over;
}

}  // namespace vs
