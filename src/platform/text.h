#pragma once
// Texts are byte strings of the machine's code page (CP437). std::string
// compares byte-wise as unsigned chars, with a prefix ordering below the
// longer text, which is exactly the comparison the flows rely on.

#include <string>

namespace vs {

using Text = std::string;

inline Text upperCase(Text t) {
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return t;
}

}  // namespace vs
