/*
 * Runs each command line through the wrapped shell, then reads the same text again to decide
 * whether a disk change follows. The decision rests on the first two words alone, so the command's
 * own result plays no part.
 */
#include "platform/commands/disk_changing_shell.h"

#include <vector>

namespace vs {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (out.size() < 2) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = line.find_first_of(" \t", at);
    out.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    // After the line's last word this is npos, from which the next search finds nothing and the
    // loop ends.
    at = end;
  }
  return out;
}

bool isLabelProgram(std::string_view word) {
  constexpr std::string_view kLabel = "LABEL.COM";
  if (word.size() != kLabel.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (upper(word[i]) != kLabel[i]) return false;
  return true;
}

}  // namespace

std::optional<char> labelCommandDrive(std::string_view commandLine) {
  const auto w = words(commandLine);
  // The name must match in full, so "LABEL A:" gives nullopt, while "label.com a:1" gives 'A'.
  if (w.size() < 2 || !isLabelProgram(w[0]) || w[1].size() < 2 || w[1][1] != ':') return std::nullopt;
  const char drive = upper(w[1][0]);
  if (drive < 'A' || drive > 'Z') return std::nullopt;
  return drive;
}

void DiskChangingShell::runCommand(const Text& commandLine) {
  // A failure to start the interpreter propagates before the change.
  shell_.runCommand(commandLine);
  if (const auto drive = labelCommandDrive(commandLine)) changer_.putInNext(*drive);
}

}  // namespace vs
