// What a child program prints, through the teletype filter onto the console
// model: only teletype bytes pass, and the screen stays 25 x 80 with the
// cursor and window in range whatever the child sends. The first bytes choose
// the chunk sizes and where the cursor and text window start.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/terminal/console.h"
#include "platform/commands/teletype_filter.h"

namespace {

bool passes(unsigned char c) {
  return c >= 0x20 ? c != 0x7F : (c == '\r' || c == '\n' || c == '\b' || c == '\t' || c == '\f' || c == 0x07);
}

void checkScreen(const vs::Console& console) {
  const vs::ConsoleState& s = console.state();
  if (s.cursorRow < 1 || s.cursorRow > vs::kRows) __builtin_trap();
  if (s.cursorColumn < 1 || s.cursorColumn > vs::kColumns + 1) __builtin_trap();
  if (s.windowTop < 1 || s.windowTop > s.windowBottom || s.windowBottom > vs::kRows) __builtin_trap();
  for (int row = 1; row <= vs::kRows; ++row)
    if (console.rowText(row).size() != static_cast<std::size_t>(vs::kColumns)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  vs::Display nothing;
  vs::Console console(nothing);
  const int top = in.ConsumeIntegralInRange<int>(1, vs::kRows);
  console.setTextWindow(top, in.ConsumeIntegralInRange<int>(top, vs::kRows));
  console.placeCursor(in.ConsumeIntegralInRange<int>(1, vs::kRows), in.ConsumeIntegralInRange<int>(1, vs::kColumns));

  vs::TeletypeFilter filter;
  std::string everything;
  std::string shownInChunks;
  while (in.remaining_bytes() > 0) {
    const std::string chunk = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(1, 64));
    everything += chunk;
    const std::string shown = filter.feed(chunk);
    shownInChunks += shown;
    if (shown.size() > chunk.size()) __builtin_trap();
    for (char c : shown)
      if (!passes(static_cast<unsigned char>(c))) __builtin_trap();
    console.systemWrite(shown);
    checkScreen(console);
  }
  // How the output was cut into reads must not change what shows.
  if (vs::TeletypeFilter().feed(everything) != shownInChunks) __builtin_trap();
  // The program's own output after the child ends.
  console.endLine();
  console.printText("after");
  checkScreen(console);
  return 0;
}
