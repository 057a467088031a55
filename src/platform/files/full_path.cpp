/*
 * Builds a full path from a name the program gives, and matches 8.3 names against patterns.
 * makeFullPath takes off the drive, upper-cases and splits the rest, resolves the dot parts on a
 * list of directories and joins the result, recording where the last name begins. Matching is
 * separate: it splits a name into base and extension and compares each field with its half of the
 * pattern.
 */
#include "platform/files/full_path.h"

#include <string_view>
#include <vector>

#include "platform/failure.h"

namespace vs {
namespace {

constexpr std::string_view kForbidden = "\"+,:;<=>[]|";

bool isSeparator(char c) { return c == '\\' || c == '/'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isControl(char c) { return static_cast<unsigned char>(c) < 32; }

std::vector<Text> splitParts(const Text& rest) {
  // Starts with one part, so the result is never empty; "DIR\" gives "DIR" and an empty last part.
  std::vector<Text> parts(1);
  for (char c : rest) {
    if (isSeparator(c))
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

void checkPart(const Text& part, bool wildcardsAllowed) {
  for (char c : part) {
    if (isControl(c) || kForbidden.find(c) != std::string_view::npos) raiseError(err::BadFileName);
    if ((c == '*' || c == '?') && !wildcardsAllowed) raiseError(err::BadFileName);
  }
}

// The system reads a name longer than 8 characters before its dot as if a
// dot followed the 8th.
Text withDotAfterEighth(Text part) {
  const std::size_t dot = part.find('.');
  const std::size_t baseLength = dot == Text::npos ? part.size() : dot;
  // "TEMPORARY" becomes "TEMPORAR.Y". "LONGFILENAME.TXT" becomes "LONGFILE.NAME.TXT", whose second
  // dot makes splitShortName reject it.
  if (baseLength > 8) part.insert(8, 1, '.');
  return part;
}

bool fieldMatches(const Text& name, const Text& pattern, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    // Short fields count as padded with blanks, so "?" also matches past the end of the name,
    // while a plain pattern that ends early fails against a longer name.
    const char p = i < pattern.size() ? pattern[i] : ' ';
    const char n = i < name.size() ? name[i] : ' ';
    if (p == '*') return true;
    if (p != '?' && p != n) return false;
  }
  return true;
}

}  // namespace

Text FullPath::directory() const {
  const std::size_t start = 3;  // after "C:\"
  if (namePos <= start) return "";
  // For "C:\DIR\NAME.EXT" namePos is 7, so 7 - 3 - 1 = 3 characters, "DIR", without the closing
  // backslash.
  return path.substr(start, namePos - start - 1);
}

FullPath makeFullPath(const Text& name, const DriveExists& driveExists, bool wildcardsInName) {
  FullPath result;
  Text rest = name;
  if (rest.size() >= 2 && rest[1] == ':' && isLetter(rest[0])) {
    result.drive = upperCase(rest.substr(0, 1))[0];
    rest.erase(0, 2);
  }
  if (!driveExists(result.drive)) raiseError(err::DeviceUnavailable);

  // Every drive's current directory is its root, so a relative name and one
  // from the root lead to the same place.
  rest = upperCase(rest);
  // Only one leading separator goes; a second one leaves an empty part, which is refused below.
  if (!rest.empty() && isSeparator(rest[0])) rest.erase(0, 1);
  std::vector<Text> parts = splitParts(rest);
  Text last = parts.back();
  parts.pop_back();

  std::vector<Text> directories;
  for (const Text& part : parts) {
    if (part.empty()) raiseError(err::BadFileName);
    checkPart(part, false);
    if (part == ".") continue;
    if (part == "..") {
      if (directories.empty()) raiseError(err::PathNotFound);
      directories.pop_back();
      continue;
    }
    directories.push_back(withDotAfterEighth(part));
  }
  checkPart(last, wildcardsInName);
  // A last part of dots names a directory, so the path ends in a backslash with an empty name:
  // "SUB\.." gives "C:\", just as "A:" gives "A:\".
  if (last == "." || last == "..") {
    if (last == "..") {
      if (directories.empty()) raiseError(err::PathNotFound);
      directories.pop_back();
    }
    last.clear();
  }

  result.path = Text(1, result.drive) + ":\\";
  for (const Text& d : directories) result.path += d + "\\";
  result.namePos = result.path.size();
  result.path += withDotAfterEighth(last);
  // Measured on the finished path, with drive, resolved directories and inserted dots.
  if (result.path.size() > kMaxFullPathLength) raiseError(err::BadFileName);
  return result;
}

std::optional<ShortName> splitShortName(const Text& name) {
  const std::size_t dot = name.find('.');
  ShortName s{name.substr(0, dot), dot == Text::npos ? Text() : name.substr(dot + 1)};
  if (s.base.empty() || s.base.size() > 8 || s.extension.size() > 3) return std::nullopt;
  if (s.extension.find('.') != Text::npos) return std::nullopt;
  return s;
}

bool hasWildcards(const Text& name) { return name.find_first_of("*?") != Text::npos; }

bool isAllowedName(const Text& name) {
  for (char c : name)
    if (isControl(c) || isSeparator(c) || c == '*' || c == '?' || kForbidden.find(c) != std::string_view::npos)
      return false;
  return true;
}

bool matchesPattern(const Text& name, const Text& pattern) {
  // Without wildcards the whole text must be equal, case included, and the name need not fit 8.3.
  if (!hasWildcards(pattern)) return name == pattern;
  const auto n = splitShortName(name);
  if (!n) return false;
  const std::size_t dot = pattern.find('.');
  const Text patternBase = pattern.substr(0, dot);
  // A pattern without a dot has an empty extension field, so "*" matches only names without an
  // extension, while "*.*" matches them all.
  const Text patternExtension = dot == Text::npos ? Text() : pattern.substr(dot + 1);
  return fieldMatches(n->base, patternBase, 8) && fieldMatches(n->extension, patternExtension, 3);
}

}  // namespace vs
