/*
 * Checks how parseProgramOptions() reads argument lists, which do not include the program's name.
 * It returns a variant holding either ProgramOptions or a UsageError, so one table lists command
 * lines that must be accepted with the mode and drive paths they give, and a second lists those
 * that must be refused with the exact message. Each loop asserts which alternative is held before
 * it takes it out. A last test holds the usage text against the list of long option names.
 */
#include "cli/program_options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vs {
namespace {

// One accepted command line and what it must yield. The drive columns are compared through
// pathsOf(), which supplies the {"-"} marker.
struct Accepted {
  std::vector<std::string> arguments;
  ProgramMode mode;
  std::vector<std::string> driveA;  // {"-"}: not given
  std::vector<std::string> driveB;
};

// Keeps an option that was not given apart from one given with an empty PATH: without -b the
// result is {"-"}, with --drive-b= it is {""}.
std::vector<std::string> pathsOf(const DriveOption& option) {
  return option.given ? option.paths : std::vector<std::string>{"-"};
}

TEST(ProgramOptions, AcceptedCommandLines) {
  // An option that needs a PATH takes the next argument whatever it looks like, so --drive-a
  // --help gives the path "--help" and mode Run. A value attached with '=' starts after the first
  // one: --drive-a=a=b gives "a=b". Repeating -a adds to the stack in order, and repeating the
  // same mode option is no conflict.
  const Accepted cases[] = {
      {{}, ProgramMode::Run, {"-"}, {"-"}},
      {{"--"}, ProgramMode::Run, {"-"}, {"-"}},
      {{"-h"}, ProgramMode::Help, {"-"}, {"-"}},
      {{"--help"}, ProgramMode::Help, {"-"}, {"-"}},
      {{"-V"}, ProgramMode::Version, {"-"}, {"-"}},
      {{"--version"}, ProgramMode::Version, {"-"}, {"-"}},
      {{"--vers"}, ProgramMode::Version, {"-"}, {"-"}},  // a unique prefix
      {{"--drives"}, ProgramMode::Drives, {"-"}, {"-"}},  // exact, though a prefix of none other
      {{"--ba"}, ProgramMode::Batch, {"-"}, {"-"}},
      // Short options bundle; --help and --version act at once, whatever follows.
      {{"-hV"}, ProgramMode::Help, {"-"}, {"-"}},
      {{"-Vh"}, ProgramMode::Version, {"-"}, {"-"}},
      {{"--help", "extra"}, ProgramMode::Help, {"-"}, {"-"}},
      {{"extra", "--help"}, ProgramMode::Help, {"-"}, {"-"}},
      {{"-a", "x", "--help", "--bogus"}, ProgramMode::Help, {"x"}, {"-"}},
      {{"--batch", "-b", "x", "-V"}, ProgramMode::Version, {"-"}, {"x"}},
      {{"-a", "/dev/sdb"}, ProgramMode::Run, {"/dev/sdb"}, {"-"}},
      {{"--drive-a", "x.img", "--drive-b=y.img"}, ProgramMode::Run, {"x.img"}, {"y.img"}},
      {{"--drive-a=a=b", "--drive-b="}, ProgramMode::Run, {"a=b"}, {""}},
      {{"--drive-b", "x", "--drive-a", "--help"}, ProgramMode::Run, {"--help"}, {"x"}},
      {{"-ax.img", "-b", ""}, ProgramMode::Run, {"x.img"}, {""}},
      {{"-a", "1.img", "-a", "2.img", "--drives"}, ProgramMode::Drives, {"1.img", "2.img"}, {"-"}},
      {{"-a", "-b"}, ProgramMode::Run, {"-b"}, {"-"}},  // a PATH may begin with a dash
      {{"-a", "--"}, ProgramMode::Run, {"--"}, {"-"}},
      {{"-a", "-"}, ProgramMode::Run, {"-"}, {"-"}},
      {{"--batch"}, ProgramMode::Batch, {"-"}, {"-"}},
      {{"-a", "floppies", "--batch", "--batch"}, ProgramMode::Batch, {"floppies"}, {"-"}},
      {{"--drives", "--"}, ProgramMode::Drives, {"-"}, {"-"}},
      {{"--check"}, ProgramMode::Check, {"-"}, {"-"}},
      {{"--csv", "-a", "floppies", "--che"}, ProgramMode::Check, {"floppies"}, {"-"}},
      {{"--batch", "-a", "/dev/fd0", "--count", "3"}, ProgramMode::Batch, {"/dev/fd0"}, {"-"}},
  };
  for (const Accepted& c : cases) {
    const auto parsed = parseProgramOptions(c.arguments);
    // The message after << is built only when the assertion fails, so std::get<UsageError> is not
    // reached for a result that holds ProgramOptions. Stopping here also keeps the std::get below
    // from throwing.
    ASSERT_TRUE(std::holds_alternative<ProgramOptions>(parsed))
        << ::testing::PrintToString(c.arguments) << ": " << usageErrorMessage(std::get<UsageError>(parsed));
    const auto& options = std::get<ProgramOptions>(parsed);
    EXPECT_EQ(options.mode, c.mode) << ::testing::PrintToString(c.arguments);
    // Help and Version act at once, so only their mode is compared.
    if (c.mode == ProgramMode::Help || c.mode == ProgramMode::Version) continue;
    EXPECT_EQ(pathsOf(options.driveA), c.driveA) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(pathsOf(options.driveB), c.driveB) << ::testing::PrintToString(c.arguments);
  }
}

TEST(ProgramOptions, UsageErrorsAreOneLineNamingTheArgumentAtFault) {
  // The message names the option as the user typed it, so the prefix --ba is reported as '--ba'.
  // When two modes clash the later one is blamed: --batch --check names --check. An option that
  // does not fit the mode is blamed wherever it stands, as -b is with --batch. In -ax -xV the
  // first argument is -a with the path "x", so the fault is the -x in the second, and the message
  // quotes both the letter and its bundle. After -- nothing is read as an option, so -a there is
  // an unexpected argument.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "'--bogus' is not an option"},
      {{"--bogus=1"}, "'--bogus=1' is not an option"},
      {{"---"}, "'---' is not an option"},
      {{"-x"}, "'-x' is not an option"},
      {{"-ax", "-xV"}, "'-x' (in -xV) is not an option"},
      {{"extra"}, "unexpected argument 'extra'"},
      {{"--csv"}, "'--csv' goes only with --check"},
      {{"--check", "-b", "x"}, "'-b' cannot go with --check"},
      {{"--batch", "--check"}, "'--check' cannot go with --batch"},
      {{"--c"}, "'--c' is ambiguous: it could be --check, --csv or --count"},
      {{"--count=2"}, "'--count' goes only with --batch"},
      {{"--batch", "--count=0"}, "'--count' needs a N of 1 or more, not '0'"},
      {{"--batch", "--count", "x"}, "'--count' needs a N of 1 or more, not 'x'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--", "-a", "x"}, "unexpected argument '-a'"},
      {{"--batch", "extra"}, "unexpected argument 'extra'"},
      {{"--drive"}, "'--drive' is ambiguous: it could be --drive-a, --drive-b or --drives"},
      {{"--drive-=x"}, "'--drive-' is ambiguous: it could be --drive-a or --drive-b"},
      {{"--help=x"}, "'--help=x' gives a value to --help, which takes none"},
      {{"--he=", "x"}, "'--he=' gives a value to --help, which takes none"},
      {{"-a"}, "'-a' needs a PATH"},
      {{"-b", "x", "--drive-b"}, "'--drive-b' needs a PATH"},
      {{"-b", "x", "--drive-"}, "'--drive-' is ambiguous: it could be --drive-a or --drive-b"},
      {{"-a", "", "-a", "x"}, "'-a' with an empty PATH: a drive that stands for nothing cannot also hold a stack"},
      {{"-a", "x", "--drive-a="}, "'--drive-a' with an empty PATH: a drive that stands for nothing cannot also hold a stack"},
      {{"--batch", "--drives"}, "'--drives' cannot go with --batch"},
      {{"--drives", "-a", "x", "--ba"}, "'--ba' cannot go with --drives"},
      // Drive B has no part in a batch, wherever it is given.
      {{"--batch", "-b", "x"}, "'-b' cannot go with --batch"},
      {{"--drive-b=x", "-a", "y", "--batch"}, "'--drive-b' cannot go with --batch"},
      // The user's bytes reach the terminal escaped, and on one line.
      {{"--\x1b]0;owned\a"}, "'--\\x1b]0;owned\\x07' is not an option"},
      {{"two\nlines"}, "unexpected argument 'two\\x0alines'"},
  };
  for (const auto& [arguments, why] : cases) {
    const auto parsed = parseProgramOptions(arguments);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << ::testing::PrintToString(arguments);
    // The table holds only the middle part; the program name before it and the hint and newline
    // after it are the same for each error.
    EXPECT_EQ(usageErrorMessage(std::get<UsageError>(parsed)), "volstamp: " + why + ". Try 'volstamp --help'.\n")
        << ::testing::PrintToString(arguments);
  }
}

TEST(ProgramOptions, UsageTextFitsTheTerminalAndNamesEveryOptionAndTheManual) {
  const std::string usage = usageText();
  std::istringstream lines(usage);
  std::string line, last;
  // getline() drops the newline, so 80 counts only what is shown on the line. A newline at the
  // very end of the text adds no empty line, so last ends up as the real closing line.
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), 80u) << line;
    last = line;
  }
  EXPECT_NE(last.find("man volstamp"), std::string::npos) << last;
  // The names come from longOptionNames() and not from a list kept here, so an option added there
  // also needs a mention in the usage text.
  for (const std::string& option : longOptionNames()) EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace vs
