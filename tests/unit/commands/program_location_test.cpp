/*
 * Checks how the folder holding COMMAND.COM and LABEL.COM is found from the program's own folder,
 * and what the user is told when it is not. Both tests build a prefix in a temporary directory,
 * hand a folder of it to locateBundledCommands and compare the directory chosen, the names missing
 * and the folders looked in. The second test passes that same search result on to
 * bundledCommandsReport and interpreterFailureMessage, so their wording is checked against a
 * search that really failed.
 */
#include "platform/commands/program_location.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "temp_host_directory.h"

namespace vs {
namespace {

namespace fs = std::filesystem;

// A prefix with bin/ and the commands where a layout puts them.
struct Layout {
  testing::TempDirectory root;
  fs::path bin() const { return fs::path(root.path()) / "bin"; }
  // The mode is set after the write, so a test can plant a command that is present but not
  // executable, as 0644 does below.
  void command(const std::string& relative, unsigned mode = 0755) const {
    fs::create_directories((fs::path(root.path()) / relative).parent_path());
    root.write(relative, "#!/bin/sh\n");
    root.setMode(relative, mode);
  }
};

TEST(ProgramLocation, FindsTheCommandsBesideTheProgramOrWhereTheInstallPutThem) {
  Layout installed;
  fs::create_directories(installed.bin());
  installed.command("libexec/volstamp/COMMAND.COM");
  installed.command("libexec/volstamp/LABEL.COM");
  const BundledCommands found = locateBundledCommands(installed.bin());
  ASSERT_TRUE(found.directory.has_value());
  EXPECT_EQ(*found.directory, installed.root.path() + "/libexec/volstamp");
  EXPECT_TRUE(found.missing.empty());
  // Order counts: the folder below the program's own comes first, then the one below its parent.
  // For a program in P/bin that is P/bin/libexec/volstamp, then P/libexec/volstamp.
  EXPECT_EQ(found.looked, (std::vector<std::string>{installed.bin().string() + "/libexec/volstamp",
                                                     installed.root.path() + "/libexec/volstamp"}));

  Layout buildTree;
  buildTree.command("libexec/volstamp/COMMAND.COM");
  buildTree.command("libexec/volstamp/LABEL.COM", 0644);  // not executable
  const BundledCommands partial = locateBundledCommands(buildTree.root.path());
  ASSERT_TRUE(partial.directory.has_value());
  EXPECT_EQ(*partial.directory, buildTree.root.path() + "/libexec/volstamp");
  // A file without execute bits is reported as missing, yet the directory still counts as found.
  EXPECT_EQ(partial.missing, std::vector<std::string>{"LABEL.COM"});
}

TEST(ProgramLocation, CommandsNotFoundAreSaidWithEveryFolderLookedIn) {
  Layout empty;
  fs::create_directories(empty.bin());
  const BundledCommands none = locateBundledCommands(empty.bin());
  EXPECT_FALSE(none.directory.has_value());
  EXPECT_EQ(none.missing, (std::vector<std::string>{"COMMAND.COM", "LABEL.COM"}));
  const std::string installedDir = empty.root.path() + "/libexec/volstamp";

  const std::string report = bundledCommandsReport(none, nullptr);
  EXPECT_NE(report.find("not found (looked in " + empty.bin().string() + "/libexec/volstamp and " + installedDir),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("reinstall volstamp"), std::string::npos) << report;

  const std::string message = interpreterFailureMessage("/w/COMMAND.COM", ENOENT, none, false);
  EXPECT_EQ(message, "volstamp: the command interpreter /w/COMMAND.COM could not be started (No such file or "
                     "directory): C wrote no label and V read no disk. The bundled commands were looked for in " +
                         empty.bin().string() + "/libexec/volstamp and " + installedDir +
                         ": reinstall volstamp, or set COMSPEC to a command interpreter.\n");
  // The literal is split because C is a hex digit and would otherwise be read as part of the \x1b
  // escape. The message must show that byte as the four characters \x1b.
  const std::string given = interpreterFailureMessage("/opt/\x1b" "CMD", EACCES, none, true);
  EXPECT_NE(given.find("/opt/\\x1bCMD could not be started (Permission denied)"), std::string::npos) << given;
  EXPECT_NE(given.find("COMSPEC names it"), std::string::npos) << given;
}

}  // namespace
}  // namespace vs
