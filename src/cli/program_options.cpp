/*
 * Reads the command line into ProgramOptions, driven by the table kOptions. parseProgramOptions
 * gets options one at a time from OptionScanner, which knows only their names, and passes each to
 * Reader, which stores what it carries according to the type of its target. The first fault ends
 * the reading. Whether an option goes with the mode can be judged only at the end, by settle,
 * because the mode may be given after it.
 */
#include "cli/program_options.h"

#include <array>
#include <charconv>

#include "cli/option_scanner.h"
#include "platform/disks/drive_report.h"

namespace vs {

namespace {

// This text is fixed, not built from kOptions, so a new option has to be described here as well.
constexpr const char* kUsage =
    "Usage: volstamp [-a PATH]... [-b PATH]...\n"
    "       volstamp --drives [-a PATH]... [-b PATH]...\n"
    "       volstamp --batch [-a PATH]...\n"
    "       volstamp --batch -a DEVICE [--count N]\n"
    "       volstamp --check [--csv] [-a PATH]...\n"
    "       volstamp --help | --version\n"
    "Write sequentially numbered volume labels onto the FAT floppy disks in drive A\n"
    "or B: floppy drives, disk images, or folders of images.\n"
    "\n"
    "  -a, --drive-a=PATH  drive A is PATH for this run: a floppy device, an image,\n"
    "                      or a folder of images; given again, a stack of images\n"
    "  -b, --drive-b=PATH  the same for drive B\n"
    "      --drives        show what drives A and B stand for, and the floppy drives\n"
    "                      found\n"
    "      --batch         label every image of drive A's stack in order, without the\n"
    "                      screens, from where the last run stopped; exit status 1\n"
    "                      when an image failed; with a floppy drive, label each\n"
    "                      disk as it is inserted, until Ctrl+C or q\n"
    "      --count N       with --batch on a drive: stop after N disks labeled\n"
    "      --check         read every image of drive A's stack (or its disk) without\n"
    "                      writing: each label, and what the record says of it;\n"
    "                      exit status 1 when two share a label or the record differs\n"
    "      --csv           with --check: the table in the record's CSV quoting\n"
    "  -h, --help          show this text\n"
    "  -V, --version       show the version\n"
    "\n"
    "Without -a/-b, VOLSTAMP_DRIVE_A and VOLSTAMP_DRIVE_B name the drives; without\n"
    "those, drive A is /dev/fd0 or the first floppy drive found, drive B the next.\n"
    "Run without options in a terminal of at least 80x24.\n"
    "Full documentation: man volstamp\n";

// What an option does with what it is given: sets the mode, adds a PATH
// to a drive, sets a flag, or keeps a whole number (1 or more). Options
// that carry something take a value; the others do not.
using Target = std::variant<ProgramMode, DriveOption ProgramOptions::*, bool ProgramOptions::*,
                            std::optional<unsigned> ProgramOptions::*>;

// One bit per mode, by its place in the enum: Batch is 4, so its bit is 16, and Check is 5, so its
// bit is 32. Run has bit 1, so an option whose mask lacks it needs a mode option beside it.
constexpr unsigned modeBit(ProgramMode mode) { return 1u << static_cast<unsigned>(mode); }
constexpr unsigned kEveryMode = ~0u;
constexpr unsigned except(ProgramMode mode) { return kEveryMode & ~modeBit(mode); }

// The type held by `target` selects the Reader::apply overload that handles the option. An option
// with an empty valueName is refused a value by the scanner, so valueName must be set for the
// targets that read one.
struct Option {
  char shortName;  // '\0': none
  const char* longName;
  Target target;
  const char* valueName = "";  // how the usage names its value; "" when it takes none
  unsigned modes = kEveryMode;  // the modes it goes with
};

// The position in this table is the option's identity: the scanner returns an index into the names
// copied from it, and parseProgramOptions uses that index here. Static storage also lets Reader
// keep pointers to the entries.
const Option kOptions[] = {
    {'a', "drive-a", &ProgramOptions::driveA, "PATH"},
    {'b', "drive-b", &ProgramOptions::driveB, "PATH", except(ProgramMode::Batch) & except(ProgramMode::Check)},
    {'\0', "drives", ProgramMode::Drives},
    {'\0', "batch", ProgramMode::Batch},
    {'\0', "check", ProgramMode::Check},
    {'\0', "csv", &ProgramOptions::csv, "", modeBit(ProgramMode::Check)},
    {'\0', "count", &ProgramOptions::count, "N", modeBit(ProgramMode::Batch)},
    {'h', "help", ProgramMode::Help},
    {'V', "version", ProgramMode::Version},
};
constexpr std::size_t kOptionCount = std::size(kOptions);

std::array<OptionName, kOptionCount> optionNames() {
  std::array<OptionName, kOptionCount> names{};
  for (std::size_t i = 0; i < kOptionCount; ++i)
    names[i] = OptionName{kOptions[i].shortName, kOptions[i].longName, kOptions[i].valueName};
  return names;
}

std::string longForm(const Option& option) { return std::string("--") + option.longName; }

// The options that choose a mode the option goes with: "--check".
std::string modesOf(const Option& option) {
  // Builds the advice for an option given without its mode: for --csv, whose mask holds only
  // Check, the result is "--check".
  std::string names;
  for (const Option& other : kOptions)
    if (const auto* mode = std::get_if<ProgramMode>(&other.target); mode && (option.modes & modeBit(*mode)) != 0)
      names += (names.empty() ? "" : " or ") + longForm(other);
  return names;
}

// Gathers the options as they are read. options_.mode and modeOption_ are set together, so
// modeOption_ is not null whenever the mode is something other than Run.
class Reader {
 public:
  // A fault, or nothing when the option is taken.
  std::optional<UsageError> take(const Option& option, const ScannedOption& given) {
    // Noted even if apply then refuses it; settle needs the spelling as typed for its message.
    seen_.push_back({&option, given.spelling});
    return std::visit([&](auto target) { return apply(option, given, target); }, option.target);
  }

  // Once every option is read: each goes with the mode chosen.
  std::optional<UsageError> settle() const {
    // Reports the first misfit in command-line order. "--check -b X" gives "'-b' cannot go with
    // --check"; "--count 3" alone gives "'--count' goes only with --batch".
    for (const auto& [option, spelling] : seen_)
      if ((option->modes & modeBit(options_.mode)) == 0)
        return UsageError{spelling, modeOption_ != nullptr ? "cannot go with " + longForm(*modeOption_)
                                                           : "goes only with " + modesOf(*option)};
    return std::nullopt;
  }

  ProgramOptions options() const { return options_; }

 private:
  std::optional<UsageError> apply(const Option& option, const ScannedOption& given, ProgramMode mode) {
    // Help and Version may replace a mode already chosen, and the same mode may be given twice;
    // two different modes among the others are refused, whichever comes first.
    if (mode != ProgramMode::Help && mode != ProgramMode::Version && options_.mode != ProgramMode::Run &&
        options_.mode != mode)
      return UsageError{given.spelling, "cannot go with " + longForm(*modeOption_)};
    options_.mode = mode;
    modeOption_ = &option;
    return std::nullopt;
  }

  std::optional<UsageError> apply(const Option&, const ScannedOption& given, DriveOption ProgramOptions::*field) {
    DriveOption& drive = options_.*field;
    // An empty PATH leaves the drive standing for nothing; a stack of
    // images cannot hold "nothing".
    const bool hadEmpty = drive.paths.size() == 1 && drive.paths[0].empty();
    // Refuses an empty PATH after another PATH and another PATH after an empty one. A single empty
    // PATH is accepted and stored, with `given` set, which keeps it distinct from a drive not
    // mentioned at all.
    if (drive.given && (given.value.empty() || hadEmpty))
      return UsageError{given.spelling,
                        "with an empty PATH: a drive that stands for nothing cannot also hold a stack"};
    drive.given = true;
    drive.paths.push_back(given.value);
    return std::nullopt;
  }

  std::optional<UsageError> apply(const Option&, const ScannedOption&, bool ProgramOptions::*field) {
    options_.*field = true;
    return std::nullopt;
  }

  std::optional<UsageError> apply(const Option& option, const ScannedOption& given,
                                  std::optional<unsigned> ProgramOptions::*field) {
    unsigned number = 0;
    const char* end = given.value.data() + given.value.size();
    // from_chars takes no sign or leading space for an unsigned number and reports overflow as an
    // error. "12x" parses as 12 but stops short of `end`, so it is refused too. When the option is
    // repeated, the last number stands.
    const auto [stop, error] = std::from_chars(given.value.data(), end, number);
    if (given.value.empty() || error != std::errc() || stop != end || number == 0)
      return UsageError{given.spelling, std::string("needs a ") + option.valueName + " of 1 or more, not '" +
                                            given.value + "'"};
    options_.*field = number;
    return std::nullopt;
  }

  ProgramOptions options_;
  const Option* modeOption_ = nullptr;
  std::vector<std::pair<const Option*, std::string>> seen_;
};

}  // namespace

// Exactly one of the two comes back: complete options, or the first fault met.
std::variant<ProgramOptions, UsageError> parseProgramOptions(const std::vector<std::string>& arguments) {
  const auto names = optionNames();
  OptionScanner scanner(names, arguments);
  Reader reader;
  while (const auto next = scanner.next()) {
    if (const auto* fault = std::get_if<ScanFault>(&*next)) return UsageError{fault->argument, fault->why};
    const auto& given = std::get<ScannedOption>(*next);
    if (auto error = reader.take(kOptions[given.index], given)) return *error;
    // --help and --version act at once, as in every GNU program: what
    // follows them is not read.
    const ProgramMode mode = reader.options().mode;
    // Returning here skips the operand check and settle, so "--csv --help" and "x --help" both
    // show the help. A fault in an earlier argument has already returned.
    if (mode == ProgramMode::Help || mode == ProgramMode::Version) return reader.options();
  }
  // Looked at only after the loop, when the scanner has collected every operand. The empty reason
  // makes usageErrorMessage say "unexpected argument".
  if (!scanner.operands().empty()) return UsageError{scanner.operands().front(), ""};
  if (auto error = reader.settle()) return *error;
  return reader.options();
}

const char* usageText() { return kUsage; }

std::string usageErrorMessage(const UsageError& error) {
  const std::string message =
      error.why.empty() ? "unexpected argument '" + error.argument + "'" : "'" + error.argument + "' " + error.why;
  // The whole message goes through printable, not just the argument, since the reason can quote
  // user text as well, such as a refused number or the bundle around a bad letter.
  return "volstamp: " + printable(message) + ". Try 'volstamp --help'.\n";
}

std::vector<std::string> longOptionNames() {
  std::vector<std::string> names;
  for (const Option& option : kOptions) names.push_back(longForm(option));
  return names;
}

}  // namespace vs
