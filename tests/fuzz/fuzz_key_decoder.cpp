// The key decoder over terminal bytes cut into chunks of any size. The
// first bytes choose the cuts; the rest is what the terminal sent.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace {

void checkEvents(const std::vector<vs::KeyEvent>& events) {
  for (const vs::KeyEvent& e : events) {
    if (e.kind != vs::KeyEvent::Kind::Key) {
      if (!e.key.empty()) __builtin_trap();
      continue;
    }
    // A key text is one byte, or the byte 0 and a scan code.
    const bool single = e.key.size() == 1;
    const bool extended = e.key.size() == 2 && e.key[0] == '\0';
    if (!single && !extended) __builtin_trap();
    if (e.raw.empty()) __builtin_trap();
  }
}

bool sameEvents(const std::vector<vs::KeyEvent>& a, const std::vector<vs::KeyEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].key != b[i].key || a[i].raw != b[i].raw) return false;
  return true;
}

void append(std::vector<vs::KeyEvent>& to, std::vector<vs::KeyEvent> events) {
  checkEvents(events);
  for (auto& e : events) to.push_back(std::move(e));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<std::size_t> cuts;
  const std::size_t cutCount = in.ConsumeIntegralInRange<std::size_t>(0, 16);
  for (std::size_t i = 0; i < cutCount; ++i) cuts.push_back(in.ConsumeIntegralInRange<std::size_t>(0, 24));
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  // Cut where the first bytes say, the last piece taking the rest.
  vs::KeyDecoder split;
  std::vector<vs::KeyEvent> splitEvents;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    const std::size_t n = std::min(cut, bytes.size() - at);
    append(splitEvents, split.feed(std::string_view(bytes).substr(at, n)));
    at += n;
  }
  append(splitEvents, split.feed(std::string_view(bytes).substr(at)));

  vs::KeyDecoder whole;
  std::vector<vs::KeyEvent> wholeEvents;
  append(wholeEvents, whole.feed(bytes));

  // How the bytes arrive must not change what they mean.
  if (!sameEvents(splitEvents, wholeEvents)) __builtin_trap();
  if (split.pending() != whole.pending()) __builtin_trap();
  append(splitEvents, split.flush());
  if (split.pending()) __builtin_trap();
  // After a flush the decoder starts afresh.
  const std::vector<vs::KeyEvent> next = split.feed("\x1b[A");
  if (next.size() != 1 || next[0].key != vs::extendedKey(vs::scan::Up)) __builtin_trap();
  return 0;
}
