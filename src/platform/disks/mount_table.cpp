/*
 * Turns mountinfo text into pairs of device number and mount point. The text is cut into lines,
 * each line into fields at its blanks, and the fields needed are then checked and converted. A
 * line that fails a check gives nullopt and is passed over, so one bad line does not lose the
 * rest.
 */
#include "platform/disks/mount_table.h"

#include <charconv>

namespace vs {
namespace {

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// The blank-separated fields of a line; the kernel never writes two blanks
// in a row, so an empty field makes the line malformed.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // With <=, a line ending in a blank yields a last empty field, and an empty line yields one
  // empty field.
  while (start <= line.size()) {
    const std::size_t end = std::min(line.find(' ', start), line.size());
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

std::optional<unsigned> parseNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "8x" is caught by comparing the
  // end; overflow comes back as an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<DeviceNumber> parseDeviceNumber(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto major = parseNumber(text.substr(0, colon));
  const auto minor = parseNumber(text.substr(colon + 1));
  if (!major || !minor) return std::nullopt;
  return DeviceNumber{*major, *minor};
}

std::string decodeMountField(std::string_view field) {
  std::string decoded;
  decoded.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The first digit stops at 3 so that the value fits a byte: \377 is 255. For \040 the sum is 0
    // * 64 + 4 * 8 + 0 = 32, a blank.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        isOctal(field[i + 2]) && isOctal(field[i + 3])) {
      decoded += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      decoded += field[i];
    }
  }
  return decoded;
}

// ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [TAGS...] - TYPE SOURCE SUPER-OPTIONS
std::optional<MountEntry> parseMountInfoLine(std::string_view line) {
  const auto fields = fieldsOf(line);
  if (fields.size() < 6) return std::nullopt;
  if (!parseNumber(fields[0]) || !parseNumber(fields[1])) return std::nullopt;
  const auto device = parseDeviceNumber(fields[2]);
  if (!device || fields[4].empty()) return std::nullopt;
  // Decoded only after the split, since a decoded blank would otherwise cut the mount point in
  // two.
  return MountEntry{*device, decodeMountField(fields[4])};
}

std::vector<MountEntry> parseMountInfo(std::string_view text) {
  std::vector<MountEntry> entries;
  std::size_t start = 0;
  // With <, unlike in fieldsOf, the newline that ends the text starts no further line.
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (auto entry = parseMountInfoLine(text.substr(start, end - start))) entries.push_back(std::move(*entry));
    start = end + 1;
  }
  return entries;
}

}  // namespace vs
