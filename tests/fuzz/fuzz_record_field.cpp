// A field of the record of labels: whatever bytes an old label holds, the
// field is printable ASCII in double quotes, begins with no formula sign,
// and gives the bytes back.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/label_record.h"

namespace {

// Drop one leading apostrophe, undo doubled quotes, \\ and \xNN.
bool decode(const std::string& field, std::string& out) {
  if (field.size() < 2 || field.front() != '"' || field.back() != '"') return false;
  std::string body = field.substr(1, field.size() - 2);
  if (!body.empty() && body[0] == '\'') body.erase(0, 1);
  out.clear();
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '"') {
      if (i + 1 >= body.size() || body[i + 1] != '"') return false;
      ++i;
    } else if (c == '\\') {
      if (i + 1 < body.size() && body[i + 1] == '\\') {
        ++i;
      } else {
        if (i + 3 >= body.size() || body[i + 1] != 'x') return false;
        out += static_cast<char>(std::stoi(body.substr(i + 2, 2), nullptr, 16));
        i += 3;
        continue;
      }
    }
    out += body[i];
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  const std::string field = vs::recordField(value);
  for (const char c : field)
    if (c < 0x20 || c >= 0x7F) __builtin_trap();
  if (field.size() > 1 && std::string("=+-@").find(field[1]) != std::string::npos) __builtin_trap();
  std::string back;
  if (!decode(field, back) || back != value) __builtin_trap();
  return 0;
}
