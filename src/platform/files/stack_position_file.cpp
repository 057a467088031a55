/*
 * Keeps each drive's place in its image stack as a small text file, so that a later start can
 * resume there. Saving formats the positions, parses the result as a check and then replaces the
 * file; loading reads the bytes and runs the same parser, which refuses spellings the writer does
 * not make. The file store and the memory store share the formatter, the parser and the check, and
 * differ in where the bytes live. savedPositionOf and resumePosition translate between a live
 * stack and its saved form.
 */
#include "platform/files/stack_position_file.h"

#include <cerrno>

#include "platform/files/replace_file.h"

namespace vs {
namespace {

constexpr std::string_view kHeader = "VOLSTAMP LASTVOL.POS 1";
constexpr std::size_t kNumberLimit = 11;  // what LASTVOL.NUM's record holds
// Nine digits stay below 2^32, so an index cannot overflow even a 32-bit size_t.
constexpr std::size_t kIndexDigits = 9;
constexpr char kHex[] = "0123456789ABCDEF";

// Gives false so that a caller can set the reason and fail in one return statement.
bool refuse(std::string& why, std::string words) {
  why = std::move(words);
  return false;
}

// Blanks part fields and line feeds part lines, so both must be escaped for a text to stay one
// field; the backslash must be because it starts an escape. Bytes from 0x7F up are escaped too,
// which keeps the file plain ASCII.
bool mustEscape(unsigned char c) { return c <= 0x20 || c >= 0x7F || c == '\\'; }

std::string escaped(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    // char may be signed, and a negative value shifted below would index outside kHex. A blank,
    // 0x20, comes out as \x20.
    const auto c = static_cast<unsigned char>(ch);
    if (!mustEscape(c)) {
      out += ch;
      continue;
    }
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the escapes the writer makes: the file has one spelling for a text.
bool unescaped(std::string_view field, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    // A byte the writer would have escaped may not stand bare.
    if (mustEscape(c) && c != '\\') return false;
    if (c != '\\') {
      out += field[i];
      continue;
    }
    // i is below the size here, so the subtraction cannot wrap.
    if (field.size() - i < 4 || field[i + 1] != 'x') return false;
    const int high = hexValue(field[i + 2]);
    const int low = hexValue(field[i + 3]);
    if (high < 0 || low < 0) return false;
    const auto byte = static_cast<unsigned char>(high * 16 + low);
    // An escape for a byte that needs none is refused: \x41 is not another way to write A. A zero
    // byte is refused as well, so a path or name holding one cannot be saved.
    if (!mustEscape(byte) || byte == 0) return false;
    out += static_cast<char>(byte);
    i += 3;
  }
  return true;
}

// Fields parted by single blanks; an empty field makes the line invalid.
bool splitFields(std::string_view line, std::vector<std::string_view>& fields) {
  // The fields are views into `line`, so its bytes must outlive them. Two blanks in a row, or one
  // at either end, make an empty field and fail.
  fields.clear();
  std::size_t start = 0;
  for (;;) {
    const auto blank = line.find(' ', start);
    const auto field = line.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
    if (field.empty()) return false;
    fields.push_back(field);
    if (blank == std::string_view::npos) return true;
    start = blank + 1;
  }
}

bool parseIndex(std::string_view digits, std::size_t& out) {
  // No leading zeros, so each index has one spelling: 0 and 7 pass, 007 does not.
  if (digits.empty() || digits.size() > kIndexDigits || (digits.size() > 1 && digits[0] == '0')) return false;
  out = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::size_t>(c - '0');
  }
  return true;
}

// Lower-case digits, unlike the upper-case ones of the escapes.
bool isListHash(std::string_view text) {
  if (text.size() != 16) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// One drive line; false and why for anything but the writer's form.
bool parseDrive(std::string_view line, const SavedPositions& sofar, SavedDrivePosition& d, std::string& why) {
  // Two forms pass: four fields, as in "A folder /images empty", and six, as in "B list
  // 0123456789abcdef image 3 /images/c.img".
  std::vector<std::string_view> f;
  if (!splitFields(line, f) || (f.size() != 4 && f.size() != 6)) return refuse(why, "a drive line of the wrong form");
  if (f[0] != "A" && f[0] != "B") return refuse(why, "a drive other than A or B");
  d.drive = f[0][0];
  // `sofar` holds the drives of the lines before this one, so a second line for a drive is refused
  // rather than replacing the first.
  if (sofar.of(d.drive) != nullptr) return refuse(why, "drive " + std::string(f[0]) + " twice");
  if (f[1] == "folder") {
    d.kind = StackKind::Folder;
    if (!unescaped(f[2], d.identity) || d.identity.empty() || d.identity[0] != '/')
      return refuse(why, "a folder that is no absolute path");
  } else if (f[1] == "list") {
    d.kind = StackKind::List;
    if (!isListHash(f[2])) return refuse(why, "a list hash that is not 16 hex digits");
    d.identity = f[2];
  } else {
    return refuse(why, "a stack that is neither folder nor list");
  }
  if (f.size() == 4) {
    if (f[3] != "empty") return refuse(why, "a drive line of the wrong form");
    d.empty = true;
    return true;
  }
  if (f[3] != "image" || !parseIndex(f[4], d.index)) return refuse(why, "an image without a proper index");
  if (!unescaped(f[5], d.name)) return refuse(why, "an image name with a bad escape");
  // An image in a folder stack is a bare file name, so that it cannot lead out of the folder; an
  // image in a list stack must be an absolute path.
  const bool folderName = d.name.find('/') == std::string::npos && d.name != "." && d.name != "..";
  if (d.kind == StackKind::Folder ? !folderName : d.name[0] != '/')
    return refuse(why, "an image name that does not fit its stack");
  return true;
}

}  // namespace

// Points into `drives`, so it holds until that vector changes.
const SavedDrivePosition* SavedPositions::of(char drive) const {
  for (const auto& d : drives)
    if (d.drive == drive) return &d;
  return nullptr;
}

SavedDrivePosition savedPositionOf(char drive, const ImageStack& stack, const StackPosition& position) {
  SavedDrivePosition d;
  d.drive = drive;
  d.kind = stack.kind();
  d.identity = stack.identity();
  // An index at or past the stack's end is saved as empty, so the stack is never asked for a name
  // it does not have.
  d.empty = position.empty() || position.index() >= stack.size();
  if (!d.empty) {
    d.index = position.index();
    d.name = std::string(stack.name(position.index()));
  }
  return d;
}

StackPosition resumePosition(const ImageStack& stack, const SavedDrivePosition* saved) {
  const auto first = StackPosition::first(stack.size());
  // A position counts only for the stack it was saved from: with another kind or identity the
  // drive starts at the first image.
  if (saved == nullptr || saved->kind != stack.kind() || saved->identity != stack.identity()) return first;
  // A drive that had run out stays empty after a restart instead of beginning its stack again.
  if (saved->empty) return StackPosition::emptyAfter(stack.size());
  const auto index = stack.find(saved->name, saved->index);
  // An image that find() cannot locate in the stack sends the drive back to the first one.
  return index ? StackPosition::at(stack.size(), *index) : first;
}

// Checks nothing itself; the stores do that before they keep the text. With number 42 and an empty
// drive A the lines are the header, "number 42", "A folder /images empty" and "end".
std::string formatPositions(const SavedPositions& positions) {
  std::string out(kHeader);
  out += '\n';
  if (!positions.number.empty()) out += "number " + escaped(positions.number) + '\n';
  for (const auto& d : positions.drives) {
    out += d.drive;
    out += d.kind == StackKind::Folder ? " folder " : " list ";
    out += escaped(d.identity);
    if (d.empty) out += " empty\n";
    else out += " image " + std::to_string(d.index) + ' ' + escaped(d.name) + '\n';
  }
  out += "end\n";
  return out;
}

bool parsePositions(std::string_view bytes, SavedPositions& out, std::string& why) {
  // `out` is emptied at once and filled at the very end from `p`, so a failed parse never leaves
  // some of the drives in it.
  out = SavedPositions();
  SavedPositions p;
  if (bytes.size() > kPositionFileLimit) return refuse(why, "longer than any position file");
  if (bytes.empty() || bytes.back() != '\n') return refuse(why, "cut short (no line end at its end)");
  // Without this the split below would yield an empty line after "end". The split gives at least
  // one line whatever the input, so lines[0] exists.
  bytes.remove_suffix(1);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const auto end = bytes.find('\n', start);
    lines.push_back(bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (lines[0] != kHeader) return refuse(why, "not a position file of this version");
  // The end line shows that the text is complete: a file cut off at a line boundary still ends in
  // a line feed but lacks this.
  if (lines.size() < 2 || lines.back() != "end") return refuse(why, "cut short (no end line)");
  std::size_t i = 1;
  // The number line is optional and is recognised here alone, right after the header; further down
  // it would be read as a drive line and refused.
  if (lines[i].substr(0, 7) == "number ") {
    if (!unescaped(lines[i].substr(7), p.number) || p.number.empty() || p.number.size() > kNumberLimit)
      return refuse(why, "a number line of the wrong form");
    ++i;
  }
  // Stops before the last line, already known to be "end"; no drive lines at all is valid.
  for (; i + 1 < lines.size(); ++i) {
    SavedDrivePosition d;
    if (!parseDrive(lines[i], p, d, why)) return false;
    p.drives.push_back(std::move(d));
  }
  if (i + 1 != lines.size()) return refuse(why, "cut short (no end line)");
  out = std::move(p);
  return true;
}

namespace {

// The file's bytes as loaded: unusable unless they are exactly the writer's.
PositionLoad parsed(std::string_view bytes) {
  PositionLoad result;
  std::string why;
  if (parsePositions(bytes, result.positions, why)) {
    result.state = PositionLoadState::Loaded;
  } else {
    result.state = PositionLoadState::Unusable;
    result.why = "damaged: " + why;
  }
  return result;
}

// Nothing is saved that the next start would refuse.
FileOutcome checkSavable(const std::string& bytes) {
  // Runs the loader's parser over the new text, so a number longer than 11 bytes or a drive C is
  // reported at save time, while the earlier saved state is still there.
  SavedPositions check;
  std::string why;
  if (!parsePositions(bytes, check, why)) return {EINVAL, "not saved, it would be " + why};
  return {};
}

}  // namespace

PositionLoad FileStackPositionStore::load() {
  PositionLoad result;
  std::string bytes;
  const FileOutcome read = readSmallFile(path_, kPositionFileLimit, bytes);
  // No file is no error: the result goes back as PositionLoad starts out, without a reason.
  if (read.error == ENOENT) return result;
  result.state = PositionLoadState::Unusable;
  if (!read.ok()) {
    result.why = read.why;
    return result;
  }
  return parsed(bytes);
}

FileOutcome FileStackPositionStore::save(const SavedPositions& positions) {
  const std::string bytes = formatPositions(positions);
  // Must come before replaceFile, so that a refused save leaves the existing file untouched.
  if (FileOutcome refused = checkSavable(bytes); !refused.ok()) return refused;
  return replaceFile(path_, bytes);
}

PositionLoad MemoryStackPositionStore::load() { return bytes ? parsed(*bytes) : PositionLoad(); }

FileOutcome MemoryStackPositionStore::save(const SavedPositions& positions) {
  // Counts every call, refused ones included; `bytes` changes only once the check has passed, as
  // the file would.
  ++saves;
  if (!refusal.ok()) return refusal;
  std::string formatted = formatPositions(positions);
  if (FileOutcome refused = checkSavable(formatted); !refused.ok()) return refused;
  bytes = std::move(formatted);
  return {};
}

}  // namespace vs
