#include "cli/program_options.h"

#include <gtest/gtest.h>

namespace vs {
namespace {

struct Accepted {
  std::vector<std::string> arguments;
  ProgramMode mode;
  std::vector<std::string> driveA;  // {"-"}: not given
  std::vector<std::string> driveB;
};

std::vector<std::string> pathsOf(const DriveOption& option) {
  return option.given ? option.paths : std::vector<std::string>{"-"};
}

TEST(ProgramOptions, AcceptedCommandLines) {
  const Accepted cases[] = {
      {{}, ProgramMode::Run, {"-"}, {"-"}},
      {{"-h"}, ProgramMode::Help, {"-"}, {"-"}},
      {{"--help"}, ProgramMode::Help, {"-"}, {"-"}},
      {{"-V"}, ProgramMode::Version, {"-"}, {"-"}},
      {{"--version"}, ProgramMode::Version, {"-"}, {"-"}},
      {{"--drives"}, ProgramMode::Drives, {"-"}, {"-"}},
      {{"-a", "/dev/sdb"}, ProgramMode::Run, {"/dev/sdb"}, {"-"}},
      {{"--drive-a", "x.img", "--drive-b=y.img"}, ProgramMode::Run, {"x.img"}, {"y.img"}},
      {{"-ax.img", "-b", ""}, ProgramMode::Run, {"x.img"}, {""}},
      {{"-a", "1.img", "-a", "2.img", "--drives"}, ProgramMode::Drives, {"1.img", "2.img"}, {"-"}},
      {{"-a", "-b"}, ProgramMode::Run, {"-b"}, {"-"}},  // a PATH may begin with a dash
      {{"--batch"}, ProgramMode::Batch, {"-"}, {"-"}},
      {{"-a", "floppies", "--batch", "-b", "x.img", "--batch"}, ProgramMode::Batch, {"floppies"}, {"x.img"}},
  };
  for (const Accepted& c : cases) {
    const auto parsed = parseProgramOptions(c.arguments);
    ASSERT_TRUE(std::holds_alternative<ProgramOptions>(parsed)) << ::testing::PrintToString(c.arguments);
    const auto& options = std::get<ProgramOptions>(parsed);
    EXPECT_EQ(options.mode, c.mode) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(pathsOf(options.driveA), c.driveA) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(pathsOf(options.driveB), c.driveB) << ::testing::PrintToString(c.arguments);
  }
}

TEST(ProgramOptions, UsageErrorsBlameTheArgumentAtFault) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "volstamp: unexpected argument '--bogus'"},
      {{"--help", "extra"}, "volstamp: unexpected argument 'extra'"},
      {{"extra", "--help"}, "volstamp: unexpected argument 'extra'"},
      {{"-V", "-a", "x"}, "volstamp: unexpected argument '-a'"},
      {{"-a", "x", "--help"}, "volstamp: '--help' stands alone"},
      {{"-a"}, "volstamp: '-a' needs a PATH"},
      {{"-b", "x", "--drive-b"}, "volstamp: '--drive-b' needs a PATH"},
      {{"-a", "", "-a", "x"}, "volstamp: '-a' with an empty PATH: a drive that stands for nothing cannot also hold a stack"},
      {{"-a", "x", "-a", ""}, "volstamp: '-a' with an empty PATH: a drive that stands for nothing cannot also hold a stack"},
      {{"--batch", "--drives"}, "volstamp: '--drives' cannot go with --batch"},
      {{"--drives", "-a", "x", "--batch"}, "volstamp: '--batch' cannot go with --drives"},
      {{"--batch", "extra"}, "volstamp: unexpected argument 'extra'"},
  };
  for (const auto& [arguments, first] : cases) {
    const auto parsed = parseProgramOptions(arguments);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << ::testing::PrintToString(arguments);
    const std::string message = usageErrorMessage(std::get<UsageError>(parsed));
    EXPECT_EQ(message.substr(0, message.find('\n')), first) << ::testing::PrintToString(arguments);
    EXPECT_NE(message.find("Usage: volstamp"), std::string::npos);
  }
}

}  // namespace
}  // namespace vs
