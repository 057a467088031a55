#include "cli/program_options.h"

namespace vs {

namespace {

constexpr const char* kUsage =
    "Usage: volstamp [-a PATH]... [-b PATH]...\n"
    "       volstamp --drives [-a PATH]... [-b PATH]...\n"
    "       volstamp --batch [-a PATH]...\n"
    "       volstamp -h | --help | -V | --version\n"
    "Writes sequentially numbered volume labels onto FAT floppy disks in drive A or B.\n"
    "\n"
    "  -a, --drive-a PATH  drive A is PATH for this run: a floppy device, an image,\n"
    "                      or a folder of images; given again, a stack of images\n"
    "  -b, --drive-b PATH  the same for drive B\n"
    "      --drives        show what drives A and B stand for and the floppy drives found\n"
    "      --batch         label every image of drive A's stack in order, without the\n"
    "                      screens, from where the last run stopped; exit status 1\n"
    "                      when an image failed\n"
    "  -h, --help          show this text\n"
    "  -V, --version       show the version\n"
    "\n"
    "Without -a/-b, VOLSTAMP_DRIVE_A and VOLSTAMP_DRIVE_B name the drives; without\n"
    "those, drive A is /dev/fd0 or the first floppy drive found, drive B the next.\n"
    "Run without arguments in an 80x25 terminal; see volstamp(1).\n";

// "--drive-a=PATH" and "-aPATH" carry their value; "--drive-a PATH" and
// "-a PATH" take the next argument.
struct DriveFlag {
  const char* shortForm;
  const char* longForm;
  DriveOption ProgramOptions::*option;
};
constexpr DriveFlag kDriveFlags[] = {{"-a", "--drive-a", &ProgramOptions::driveA},
                                     {"-b", "--drive-b", &ProgramOptions::driveB}};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::variant<ProgramOptions, UsageError> parseProgramOptions(const std::vector<std::string>& arguments) {
  ProgramOptions options;
  // --help and --version stand alone: "--help extra" blames "extra", and
  // "-a x --help" the --help.
  const auto alone = [&](std::size_t at, ProgramMode mode) -> std::variant<ProgramOptions, UsageError> {
    if (at > 0) return UsageError{arguments[at], "stands alone"};
    if (arguments.size() > 1) return UsageError{arguments[1], ""};
    options.mode = mode;
    return options;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-h" || argument == "--help") return alone(i, ProgramMode::Help);
    if (argument == "-V" || argument == "--version") return alone(i, ProgramMode::Version);
    if (argument == "--drives" || argument == "--batch") {
      const ProgramMode mode = argument == "--drives" ? ProgramMode::Drives : ProgramMode::Batch;
      if (options.mode != ProgramMode::Run && options.mode != mode)
        return UsageError{argument, "cannot go with " + std::string(mode == ProgramMode::Batch ? "--drives" : "--batch")};
      options.mode = mode;
      continue;
    }
    bool matched = false;
    for (const DriveFlag& flag : kDriveFlags) {
      std::string value;
      if (argument == flag.shortForm || argument == flag.longForm) {
        if (i + 1 >= arguments.size()) return UsageError{argument, "needs a PATH"};
        value = arguments[++i];
      } else if (startsWith(argument, std::string(flag.longForm) + "=")) {
        value = argument.substr(std::string(flag.longForm).size() + 1);
      } else if (startsWith(argument, flag.shortForm) && argument.size() > 2) {
        value = argument.substr(2);
      } else {
        continue;
      }
      DriveOption& drive = options.*flag.option;
      // An empty PATH leaves the drive standing for nothing; a stack of
      // images cannot hold "nothing".
      const bool hadEmpty = drive.paths.size() == 1 && drive.paths[0].empty();
      if (drive.given && (value.empty() || hadEmpty))
        return UsageError{argument, "with an empty PATH: a drive that stands for nothing cannot also hold a stack"};
      drive.given = true;
      drive.paths.push_back(value);
      matched = true;
      break;
    }
    if (!matched) return UsageError{argument, ""};
  }
  return options;
}

const char* usageText() { return kUsage; }

std::string usageErrorMessage(const UsageError& error) {
  const std::string message = error.why.empty() ? "volstamp: unexpected argument '" + error.argument + "'"
                                                : "volstamp: '" + error.argument + "' " + error.why;
  return message + "\n" + kUsage;
}

}  // namespace vs
