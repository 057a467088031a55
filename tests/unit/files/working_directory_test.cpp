// The program's folder as the current drive's directory, also when the
// folder has been removed under it.

#include "platform/files/working_directory.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "file_store_fixture.h"

namespace vs::testing {
namespace {

// Runs the test in a folder of its own and goes back afterwards.
class InOwnFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    folder_ = std::filesystem::path(base_.path()) / "d";
    std::filesystem::create_directory(folder_);
    ASSERT_EQ(::chdir(folder_.c_str()), 0);
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  TempDirectory base_;
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

TEST_F(InOwnFolder, IsTheFoldersPath) {
  EXPECT_EQ(workingDirectory(), std::filesystem::canonical(folder_).string());
}

TEST_F(InOwnFolder, RemovedFolderIsReachedAsDotAndFailsAsAMissingPath) {
  std::filesystem::remove(folder_);
  ASSERT_EQ(workingDirectory(), ".");
  PosixHostFiles host;
  ListedDrives drives;
  Display display;
  Console console{display};
  ChannelFileStore files(host, drives, console, workingDirectory());
  EXPECT_EQ(failureOf([&] { files.openRecordFile("LASTVOL.NUM", 1, 13); }), err::PathNotFound);
  EXPECT_EQ(failureOf([&] { files.openForReading("TEMPOR.FIL", 1); }), err::FileNotFound);
  EXPECT_EQ(failureOf([&] { files.fileLength(1); }), err::BadFileNameOrNumber);
  EXPECT_FALSE(std::filesystem::exists(folder_));
}

}  // namespace
}  // namespace vs::testing
