#pragma once
// The program's command line. Without arguments it runs its screens; the
// options map drives A and B for this run (-a/-b, given several times for
// a stack of images), or ask for something other than the screens
// (--help, --version, --drives, --batch).

#include <string>
#include <variant>
#include <vector>

namespace vs {

enum class ProgramMode { Run, Help, Version, Drives, Batch };

struct DriveOption {
  bool given = false;
  // Every PATH given, in order. One empty text means the drive stands for
  // nothing.
  std::vector<std::string> paths;
};

struct ProgramOptions {
  ProgramMode mode = ProgramMode::Run;
  DriveOption driveA;
  DriveOption driveB;
};

// An argument that is not accepted, and why.
struct UsageError {
  std::string argument;
  std::string why;
};

std::variant<ProgramOptions, UsageError> parseProgramOptions(const std::vector<std::string>& arguments);

// The usage text (--help), lines ending in '\n'.
const char* usageText();
// The message for standard error: the argument at fault, then the usage.
std::string usageErrorMessage(const UsageError& error);

}  // namespace vs
