#pragma once
// Name handling: a file name or pattern as the program gives it
// ("LASTVOL.NUM", "A:", "\COMMAND.COM") made into a full path such as
// "C:\LASTVOL.NUM", and the matching of 8.3 names against patterns.

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/text.h"

namespace vs {

struct FullPath {
  char drive = 'C';
  Text path;                  // "C:\DIR\NAME.EXT": drive, colon, directory from the root, name
  std::size_t namePos = 0;    // where the last name part begins in `path`

  Text name() const { return path.substr(namePos); }
  // The directories below the root, joined by backslashes ("" for the root).
  Text directory() const;
};

inline constexpr std::size_t kMaxFullPathLength = 129;

// The drive letters that exist; the letter is in upper case.
using DriveExists = std::function<bool(char)>;

// Raises 68 for a drive that does not exist, 64 for forbidden characters, a
// wildcard where none is allowed (anywhere but the last name part when
// `wildcardsInName`), an empty name part inside the path or a full path over
// 129 characters, and 76 for a ".." that climbs above the root.
// The current directory of every drive is its root.
FullPath makeFullPath(const Text& name, const DriveExists& driveExists, bool wildcardsInName);

struct ShortName {
  Text base;       // 1..8 characters
  Text extension;  // 0..3 characters
};

// The name split at its dot when it fits 8.3 (no second dot), else nothing.
std::optional<ShortName> splitShortName(const Text& name);

// Whether an 8.3 name matches a pattern name part: "*" fills the rest of its
// field with "?", and "?" stands for any character or for none.
bool matchesPattern(const Text& name, const Text& pattern);

bool hasWildcards(const Text& name);

// A name part the program could give: no control characters, separators,
// wildcards or any of "+,:;<=>[]|.
bool isAllowedName(const Text& name);

}  // namespace vs
