// Two users of one disk: the lock a label write takes and a read shares,
// and the signals a label write holds back until it is flushed.

#include <signal.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "failure_of.h"
#include "fat_images.h"
#include "platform/disks/disk_drives.h"
#include "platform/disks/held_signals.h"
#include "platform/failure.h"

namespace vs {
namespace {

using namespace vs::testing;

// Another process's hold on the image, as an open file description of its
// own with a flock on it.
class OtherHolder {
 public:
  OtherHolder(const std::string& path, int lock) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd_, lock | LOCK_NB), 0);
  }
  ~OtherHolder() { ::close(fd_); }
  OtherHolder(const OtherHolder&) = delete;
  OtherHolder& operator=(const OtherHolder&) = delete;

 private:
  int fd_;
};

TEST(DiskLock, AWriteHoldsTheDiskAloneAndReadsShareIt) {
  TempDir dir;
  const std::string image = makeFloppyImage(dir, "a.img");
  const DeviceLocation where{image, false};
  struct Case {
    const char* held;
    int lock;  // 0: nobody holds the disk
    int readFailure;
    int writeFailure;
  };
  for (const Case& c : {Case{"nobody", 0, 0, 0}, Case{"a reader", LOCK_SH, 0, err::PermissionDenied},
                        Case{"a writer", LOCK_EX, err::PermissionDenied, err::PermissionDenied}}) {
    SCOPED_TRACE(c.held);
    std::optional<OtherHolder> other;
    if (c.lock != 0) other.emplace(image, c.lock);
    EXPECT_EQ(failureOf([&] { openBlockDevice(where, DeviceAccess::ReadOnly); }), c.readFailure);
    EXPECT_EQ(failureOf([&] { openBlockDevice(where, DeviceAccess::ReadWrite); }), c.writeFailure);
  }
  // Our own devices hold the disk while they are open, and only then.
  {
    const auto writer = openBlockDevice(where, DeviceAccess::ReadWrite);
    EXPECT_EQ(failureOf([&] { openBlockDevice(where, DeviceAccess::ReadOnly); }), err::PermissionDenied);
  }
  const auto reader = openBlockDevice(where, DeviceAccess::ReadOnly);
  EXPECT_EQ(failureOf([&] { openBlockDevice(where, DeviceAccess::ReadOnly); }), 0);
  EXPECT_EQ(failureOf([&] { openBlockDevice(where, DeviceAccess::ReadWrite); }), err::PermissionDenied);
}

// udev reads a disk under a shared lock for a moment after every change: a
// write waits for it up to about 3 s, and then calls the disk busy.
TEST(DiskLock, AWriteWaitsForAReaderAMomentOnly) {
  TempDir dir;
  const std::string image = makeFloppyImage(dir, "a.img");
  const DeviceLocation where{image, false};
  using Clock = std::chrono::steady_clock;
  struct Case {
    int heldMs;
    int failure;
    int atLeastMs, atMostMs;  // when the open gives up or succeeds
  };
  for (const Case& c : {Case{1000, 0, 900, 2500}, Case{5000, err::PermissionDenied, 2500, 4500}}) {
    SCOPED_TRACE(c.heldMs);
    auto other = std::make_unique<OtherHolder>(image, LOCK_SH);
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(c.heldMs));
      other.reset();
    });
    const auto start = Clock::now();
    EXPECT_EQ(failureOf([&] { openBlockDevice(where, DeviceAccess::ReadWrite); }), c.failure);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    release.join();
    EXPECT_GE(waited, c.atLeastMs);
    EXPECT_LE(waited, c.atMostMs);
  }
}

TEST(DiskLock, ALabelWriteOnABusyDiskChangesNothing) {
  if (auto tool = missingTool({"mlabel", "fsck.fat"}); !tool.empty()) GTEST_SKIP() << tool;
  TempDir dir;
  const std::string image = makeFloppyImage(dir, "a.img");
  mtoolsWriteLabel(image, "OLD");
  const auto before = readImageBytes(image, 0, 1440 * 1024);
  const char* saved = std::getenv("VOLSTAMP_DRIVE_A");
  const std::string savedValue = saved ? saved : "";
  ::setenv("VOLSTAMP_DRIVE_A", image.c_str(), 1);
  {
    OtherHolder other(image, LOCK_SH);
    EXPECT_EQ(failureOf([&] { writeVolumeLabel('A', "NEW"); }), err::PermissionDenied);
  }
  EXPECT_EQ(readImageBytes(image, 0, 1440 * 1024), before);
  writeVolumeLabel('A', "NEW");
  EXPECT_EQ(mtoolsLabel(image), "NEW");
  if (saved) ::setenv("VOLSTAMP_DRIVE_A", savedValue.c_str(), 1);
  else ::unsetenv("VOLSTAMP_DRIVE_A");
}

volatile sig_atomic_t delivered = 0;
void countSignal(int) { delivered = delivered + 1; }

TEST(HeldSignals, SignalsFromOutsideWaitUntilTheHoldEnds) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGPIPE, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(strsignal(signal));
    struct sigaction count {}, previous {};
    count.sa_handler = countSignal;
    sigemptyset(&count.sa_mask);
    ASSERT_EQ(sigaction(signal, &count, &previous), 0);
    delivered = 0;
    {
      const HeldSignals outer;
      {
        const HeldSignals inner;
        ASSERT_EQ(raise(signal), 0);
      }
      EXPECT_EQ(delivered, 0) << "an inner hold gives back the outer one's mask";
    }
    EXPECT_EQ(delivered, 1);
    sigaction(signal, &previous, nullptr);
  }
  // A fault of the process's own is never held.
  const HeldSignals held;
  sigset_t now;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &now), 0);
  EXPECT_EQ(sigismember(&now, SIGSEGV), 0);
  EXPECT_EQ(sigismember(&now, SIGTERM), 1);
}

}  // namespace
}  // namespace vs
