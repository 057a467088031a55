#pragma once
// The program's command line. Without arguments it runs its screens; the
// options map drives A and B for this run (-a/-b, given several times for
// a stack of images), or ask for something other than the screens
// (--help, --version, --drives, --batch, --check). The options are read by
// getopt_long's rules (cli/option_scanner.h); the program takes no
// operands.
//
// A new option is one line of the table in program_options.cpp and, when
// it carries something, its field here.

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vs {

// --help and --version act as soon as they are read; the others say what
// a run does, one of them at a time.
enum class ProgramMode { Run, Help, Version, Drives, Batch, Check };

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
  bool csv = false;  // --check's table in the record's quoting
  std::optional<unsigned> count;  // --batch on a drive: stop after N disks labeled
};

// An argument that is not accepted, and why.
struct UsageError {
  std::string argument;
  std::string why;
};

std::variant<ProgramOptions, UsageError> parseProgramOptions(const std::vector<std::string>& arguments);

// The usage text (--help), lines ending in '\n'.
const char* usageText();
// The one line for standard error, '\n' included: the argument at fault
// (its control bytes escaped), why, and where to read more.
std::string usageErrorMessage(const UsageError& error);
// Every long option ("--drive-a"), in the table's order.
std::vector<std::string> longOptionNames();

}  // namespace vs
