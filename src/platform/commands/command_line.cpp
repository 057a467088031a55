/*
 * Breaks an interpreter's tail down in stages, with plain return values and no shared state.
 * commandFromTail yields the line that parseCommandLine splits, and that parser keeps redirection
 * names just as typed. hostFileName and driveSpecification are separate checks for names and
 * words, so a successful parse does not mean that a name is usable.
 */
#include "platform/commands/command_line.h"

#include <cstring>

namespace vs {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t'; }
bool isRedirectionMark(char c) { return c == '<' || c == '>'; }

// Longest full path the system accepts.
constexpr std::size_t maxPathLength = 129;

}  // namespace

std::optional<Text> commandFromTail(const std::vector<Text>& arguments) {
  Text tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  if (tail.size() < 2 || tail[0] != '/' || (tail[1] != 'C' && tail[1] != 'c')) return std::nullopt;
  std::size_t start = 2;
  // "/C  DIR" keeps its second blank, "/CDIR" gives "DIR", and a bare "/C" gives an empty line,
  // not nullopt.
  if (start < tail.size() && tail[start] == ' ') ++start;
  return tail.substr(start);
}

CommandLineParse parseCommandLine(const Text& line) {
  CommandLineParse result;
  ParsedCommand& command = result.command;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    if (isSeparator(line[i])) {
      ++i;
      continue;
    }
    if (isRedirectionMark(line[i])) {
      const bool input = line[i] == '<';
      bool append = false;
      ++i;
      // Only ">" doubles: in "<<X" the second mark ends the name before it starts, so the parse
      // fails with MissingFileName.
      if (!input && i < n && line[i] == '>') {
        append = true;
        ++i;
      }
      while (i < n && isSeparator(line[i])) ++i;
      const std::size_t nameStart = i;
      while (i < n && !isSeparator(line[i]) && !isRedirectionMark(line[i])) ++i;
      if (i == nameStart) {
        result.error = CommandLineError::MissingFileName;
        return result;
      }
      Text name = line.substr(nameStart, i - nameStart);
      if (input) {
        command.inputFile = std::move(name);
      } else {
        command.outputFile = std::move(name);
        // Set for each output mark, so ">>A >B" ends with B and no appending.
        command.appendOutput = append;
      }
      continue;
    }
    const std::size_t wordStart = i;
    while (i < n && !isSeparator(line[i]) && !isRedirectionMark(line[i])) ++i;
    command.words.push_back(line.substr(wordStart, i - wordStart));
  }
  return result;
}

std::optional<std::string> hostFileName(const Text& name) {
  if (name.empty() || name.size() > maxPathLength) return std::nullopt;
  std::string path;
  path.reserve(name.size());
  for (char c : upperCase(name)) {
    const auto byte = static_cast<unsigned char>(c);
    // The unsigned byte keeps characters from 0x80 up from counting as control characters.
    // Refusing zero here also matters below, where strchr would match it as the end of its list.
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
    if (c == '*' || c == '?' || std::strchr("\"+,:;<=>[]|", c) != nullptr) return std::nullopt;
    path += c == '\\' ? '/' : c;
  }
  // A name must end in a file name, not in a directory.
  if (path.back() == '/') return std::nullopt;
  return path;
}

std::optional<char> driveSpecification(const Text& word) {
  // The exact length refuses "A:X".
  if (word.size() != 2 || word[1] != ':') return std::nullopt;
  const char letter = upperCase(word.substr(0, 1))[0];
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return letter;
}

}  // namespace vs
