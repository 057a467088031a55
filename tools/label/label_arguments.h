#pragma once
// What LABEL.COM's command line asks for: "d:LABEL" or "d: LABEL"; the first
// word after the drive is the label, further words are ignored.

#include <optional>
#include <vector>

#include "platform/text.h"

namespace vs {

struct LabelRequest {
  std::optional<char> drive;  // upper case; nullopt when none was named
  Text label;                 // as typed; "" when none was given
};

LabelRequest readLabelArguments(const std::vector<Text>& arguments);

}  // namespace vs
