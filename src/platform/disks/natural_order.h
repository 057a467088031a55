#pragma once
// The order of the images of a stack: as a person counts, so disk2 comes
// before disk10.

#include <string_view>

namespace vs {

// Negative, zero or positive as `a` sorts before, with or after `b`.
//
// Runs of digits compare by value, everything else byte by byte with the
// letters A-Z and a-z taken alike. Only when two names are alike in that
// sense does the first difference in the number of leading zeros (fewer
// first) or in exact bytes (upper case first) decide. Zero means the names
// are the same bytes, so the order is total and a sort stable whatever it
// meets.
int naturalCompare(std::string_view a, std::string_view b);

inline bool naturalLess(std::string_view a, std::string_view b) { return naturalCompare(a, b) < 0; }

}  // namespace vs
