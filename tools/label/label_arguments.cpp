/*
 * Joins the arguments with blanks and scans the result once, left to right, so "A:" and "X" as two
 * arguments read the same as "A: X" in one.
 */
#include "label_arguments.h"

namespace vs {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

LabelRequest readLabelArguments(const std::vector<Text>& arguments) {
  Text line;
  for (const Text& argument : arguments) line += argument + " ";

  LabelRequest request;
  std::size_t i = 0;
  while (i < line.size() && isSeparator(line[i])) ++i;
  // "a:disk1 x" gives drive A and label "disk1"; in "1:x" no letter precedes the colon, so all of
  // it becomes the label.
  if (i + 1 < line.size() && line[i + 1] == ':') {
    const char letter = upperCase(line.substr(i, 1))[0];
    if (letter >= 'A' && letter <= 'Z') {
      request.drive = letter;
      i += 2;
    }
  }
  while (i < line.size() && isSeparator(line[i])) ++i;
  const std::size_t start = i;
  while (i < line.size() && !isSeparator(line[i])) ++i;
  request.label = line.substr(start, i - start);
  return request;
}

}  // namespace vs
