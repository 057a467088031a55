// The interpreter's command tail and command line. The input is the tail's
// arguments separated by NUL bytes (a real argument never holds one).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/commands/command_line.h"

namespace {

bool hasSeparatorOrMark(const vs::Text& t) { return t.find_first_of(" \t<>") != vs::Text::npos; }

// A name without a host form passes. One that has a form must keep its length, so the mapping may
// swap bytes but not add or drop them.
void checkFileName(const vs::Text& name) {
  const auto path = vs::hostFileName(name);
  if (!path) return;
  if (path->empty() || path->size() != name.size() || path->back() == '/') __builtin_trap();
  for (char c : *path) {
    // Unsigned, so that bytes from 0x80 up don't count as below 0x20 where char is signed.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || (c >= 'a' && c <= 'z') || std::strchr("\\*?\"+,:;<=>[]|", c) != nullptr)
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vs::Text input(reinterpret_cast<const char*>(data), size);
  std::vector<vs::Text> arguments;
  // Empty arguments are kept: "/C", NUL, "dir", NUL gives "/C", "dir" and "", and empty input
  // gives one empty argument.
  for (std::size_t start = 0;;) {
    const std::size_t end = input.find('\0', start);
    arguments.push_back(input.substr(start, end == vs::Text::npos ? vs::Text::npos : end - start));
    if (end == vs::Text::npos) break;
    start = end + 1;
  }

  const auto tail = vs::commandFromTail(arguments);
  // Input that yields no command is parsed raw, NUL bytes included.
  const vs::Text line = tail ? *tail : input;
  const vs::CommandLineParse parse = vs::parseCommandLine(line);
  const vs::ParsedCommand& command = parse.command;
  // Words must hold up even when the parse reports an error; the redirection names are checked
  // only without one.
  for (const vs::Text& word : command.words) {
    if (word.empty() || hasSeparatorOrMark(word)) __builtin_trap();
    checkFileName(word);
    (void)vs::driveSpecification(word);
  }
  if (parse.error == vs::CommandLineError::None) {
    for (const vs::Text* name : {&command.inputFile, &command.outputFile}) {
      if (hasSeparatorOrMark(*name)) __builtin_trap();
      checkFileName(*name);
    }
    // An empty output name is accepted alone, but not with the append flag set.
    if (command.appendOutput && command.outputFile.empty()) __builtin_trap();
  }
  return 0;
}
