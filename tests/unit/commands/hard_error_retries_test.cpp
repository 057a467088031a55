// The bundled commands' question after a drive failure, driven through
// pipes: the cause line, DOS's message, the answer, and what a Retry does.

#include "platform/commands/hard_error_prompt.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fat_images.h"
#include "platform/disks/disk_failure.h"
#include "platform/disks/fat_volume.h"
#include "unreliable_medium.h"

namespace vs {
namespace {

using namespace vs::testing;

// The keys come from a pipe filled beforehand; what is said goes into a
// pipe read afterwards. Drive A is the image the program would have
// exported, so that the cause line names it.
class HardErrorRetries : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"VOLSTAMP_DRIVE_A", "VOLSTAMP_DRIVE_A_FROM"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("VOLSTAMP_DRIVE_A", "/srv/floppies/a.img", 1);
    ::setenv("VOLSTAMP_DRIVE_A_FROM", "command-line", 1);
    ASSERT_EQ(::pipe2(keys_, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(said_, O_CLOEXEC | O_NONBLOCK), 0);
  }
  void TearDown() override {
    for (int fd : {keys_[0], keys_[1], said_[0], said_[1]}) ::close(fd);
    for (const auto& [name, value] : saved_) value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }

  DiskOutcome run(const std::string& keys, const std::function<void()>& operation) {
    EXPECT_EQ(::write(keys_[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    ::close(keys_[1]);
    keys_[1] = -1;
    return withHardErrorRetries(TerminalPort{keys_[0], said_[1]}, 'A', DiskAccess::Writing, operation,
                                kLabelCommandLayout);
  }
  std::string said() {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(said_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

 private:
  int keys_[2] = {-1, -1};
  int said_[2] = {-1, -1};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

std::vector<std::uint8_t> floppyBytes(const TempDir& dir) {
  const std::string image = makeFloppyImage(dir, "a.img");
  const auto bytes = readImageBytes(image, 0, 1474560);
  return {bytes.begin(), bytes.end()};
}

// A medium that does not keep the write: the label read back differs, a
// data error; Retry writes again and, with the fault gone, the label is on
// the medium.
TEST_F(HardErrorRetries, ADataErrorThenRetryOnceTheFaultIsGone) {
  TempDir dir;
  UnreliableMedium disk(floppyBytes(dir));
  disk.failWrites(true);
  int tries = 0;
  const DiskOutcome outcome = run("R", [&] {
    if (++tries == 2) disk.failWrites(false);
    FatVolume(disk).writeLabel("00000000042", 0);
  });
  EXPECT_EQ(outcome, DiskOutcome::Done);
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(said(),
            "/srv/floppies/a.img:\r\nthe label read back differs (a worn disk?)\r\n"
            "Data error writing drive A\r\n"
            "Abort, Retry, Fail?R\r\n");
  MemoryBlockDevice medium(disk.medium());
  EXPECT_EQ(FatVolume(medium).label()->trimmed, "00000000042") << "the label is on the medium itself";
}

// A Retry that fails again starts a new page (the program's screen goes
// back to the command's first row) and says it all again, cause included,
// whether the cause is the same or another.
TEST_F(HardErrorRetries, ARetryThatFailsAgainSaysItAllAgainOnANewPage) {
  const DiskFailure locked = diskFailure(DiskTrouble::Locked);
  const DiskFailure missing = failureForErrno(ENOENT, false);
  const DiskFailure* const thrown[] = {&locked, &locked, &missing};
  int tries = 0;
  EXPECT_EQ(run("RRF", [&] { raiseError(*thrown[tries++]); }), DiskOutcome::Declined);
  const std::string lockedRows =
      "/srv/floppies/a.img is locked by another program\r\n"
      "Lock violation writing drive A\r\nAbort, Retry, Fail?";
  EXPECT_EQ(said(), lockedRows + "R\r\n\f" + lockedRows + "R\r\n\f" +
                        "Drive A is /srv/floppies/a.img (-a), which does not exist\r\n"
                        "Not ready writing drive A\r\nAbort, Retry, Fail?F\r\n");
}

// A drive that does not exist is said once, with no question; a failure
// that is not the drive's passes through untouched.
TEST_F(HardErrorRetries, NoQuestionForADriveThatDoesNotExistAndNoneForOtherFailures) {
  EXPECT_EQ(run("R", [] { raiseError(diskFailure(DiskTrouble::NotADisk)); }), DiskOutcome::InvalidDrive);
  EXPECT_EQ(said(), "Drive A is /srv/floppies/a.img (-a),\r\nnot an image or a block device\r\n"
                    "Invalid drive specification\r\n");
  try {
    withHardErrorRetries(TerminalPort{-1, -1}, 'A', DiskAccess::Writing, [] { raiseError(err::TooManyFiles); },
                         kLabelCommandLayout);
    ADD_FAILURE() << "the failure did not pass through";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, err::TooManyFiles);
  }
}

}  // namespace
}  // namespace vs
