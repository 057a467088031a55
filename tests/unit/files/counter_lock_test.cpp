// One program per stored number file: a second claim of the same file, by
// the same folder, a symbolic link or another name of it, is refused and
// told who holds it; the claim goes with the lock, and never to a child.

#include "platform/files/counter_lock.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_host_directory.h"

// POSIX leaves it to the program to declare this; posix_spawnp below hands it to the child.
extern char** environ;

namespace vs::testing {
namespace {

namespace fs = std::filesystem;
constexpr const char* kName = "LASTVOL.NUM";

class CounterLockTest : public ::testing::Test {
 protected:
  // Makes the folder under the test's temporary directory and returns its full path, which the
  // tests pass to claim().
  std::string folder(const std::string& name) {
    const std::string path = dir.file(name);
    fs::create_directories(path);
    return path;
  }
  TempDirectory dir;
};

TEST_F(CounterLockTest, SecondClaimOfTheSameFileIsRefusedAndNamesTheHolder) {
  const std::string first = folder("first");
  const std::string other = folder("other");
  const std::string hardLinked = folder("hard");
  const std::string linked = folder("linked");
  const std::string dangling = folder("dangling");
  const std::string absolute = folder("absolute");
  const std::string chained = folder("chained");
  dir.write("first/LASTVOL.NUM", "x");
  fs::create_hard_link(first + "/LASTVOL.NUM", hardLinked + "/LASTVOL.NUM");
  fs::create_symlink("../first/LASTVOL.NUM", linked + "/LASTVOL.NUM");
  fs::create_symlink(first + "/LASTVOL.NUM", absolute + "/LASTVOL.NUM");
  fs::create_symlink("../linked/LASTVOL.NUM", chained + "/LASTVOL.NUM");
  fs::create_symlink("../other/LASTVOL.NUM", dangling + "/LASTVOL.NUM");  // its target is made later

  CounterLock held;
  // claim() returns nothing when it succeeds and the present holder when it is refused, so a false
  // result means the claim was won.
  ASSERT_FALSE(held.claim(first, kName));
  CounterLock otherHeld;
  // The link points at a file that does not exist yet, so the claim falls on other/LASTVOL.NUM.
  // That is why the plain folder "other" is refused in the loop below.
  ASSERT_FALSE(otherHeld.claim(dangling, kName)) << "the folder its target lies in";
  for (const std::string& place : {first, first + "/", hardLinked, linked, absolute, chained, other}) {
    CounterLock second;
    const auto holder = second.claim(place, kName);
    ASSERT_TRUE(holder) << place;
    // Two locks in one process exclude each other too, so the holder named here is the test
    // itself.
    EXPECT_EQ(holder->pid, ::getpid()) << place;
    EXPECT_EQ(holder->workingDirectory, fs::current_path().string());
    const std::string message = counterInUseMessage(place, kName, *holder);
    EXPECT_NE(message.find("(process " + std::to_string(::getpid()) + ", working in "), std::string::npos) << message;
    EXPECT_NE(message.find(place), std::string::npos) << message;
  }
  // A default-made directory_iterator is the end iterator, so equality means the folder is empty:
  // neither the claim through the link nor the refused one created the file.
  EXPECT_EQ(fs::directory_iterator(other), fs::directory_iterator()) << "nothing is made";

  held.release();
  CounterLock next;
  EXPECT_FALSE(next.claim(linked, kName)) << "released with the lock";
}

TEST(CounterInUse, WhatTheOtherProcessTellsIsShownEscaped) {
  // Any local user names their own process and its folder: a title or
  // screen sequence there must not reach root's terminal.
  CounterHolder holder;
  holder.pid = 42;
  holder.program = "vs\x1B]0;owned\x07";
  // The literal is split because a hex escape takes every hex digit that follows: "\x9B1m" would
  // read the 1 as part of the number.
  holder.workingDirectory = "/tmp/\x1B[2J\\x\x9B" "1m";
  const std::string message = counterInUseMessage("/srv/\rnum", kName, holder);
  // Control bytes and 0x9B come out as \x and two hex digits. A real backslash is doubled, so a
  // name that holds the text \x1b can't be mistaken for an escaped byte.
  EXPECT_EQ(message,
            "volstamp: /srv/\\x0dnum/LASTVOL.NUM is in use by vs\\x1b]0;owned\\x07 (process 42, working in "
            "/tmp/\\x1b[2J\\\\x\\x9b1m).\nOnly one volstamp at a time may count with one LASTVOL.NUM: end the "
            "other one first, or start this one in another folder.\n");
}

TEST_F(CounterLockTest, FilesOfTheirOwnAreClaimedSideBySide) {
  const std::string a = folder("a");
  const std::string b = folder("b");
  dir.write("b/LASTVOL.NUM", "x");
  CounterLock first, second, third;
  // Folder a has no such file yet: a missing file can be claimed as well.
  EXPECT_FALSE(first.claim(a, kName));
  EXPECT_FALSE(second.claim(b, kName));
  // The claim is on the file, not its folder, so another name in a is free.
  EXPECT_FALSE(third.claim(a, "OTHER.NUM"));
}

TEST_F(CounterLockTest, ReadOnlyFolderCanBeClaimed) {
  const std::string a = folder("a");
  // Nothing can be created in the folder now for an ordinary user, so the claim must work without
  // a new file there.
  fs::permissions(a, fs::perms::owner_read | fs::perms::owner_exec);
  CounterLock first, second;
  EXPECT_FALSE(first.claim(a, kName));
  EXPECT_TRUE(second.claim(a, kName));
  // Write permission is given back so the temporary directory can be removed.
  fs::permissions(a, fs::perms::owner_all);
}

TEST_F(CounterLockTest, ACommandStartedMeanwhileDoesNotKeepTheClaim) {
  const std::string a = folder("a");
  auto lock = std::make_unique<CounterLock>();
  ASSERT_FALSE(lock->claim(a, kName));
  pid_t child = 0;
  char sleepName[] = "sleep";
  char seconds[] = "30";
  char* argv[] = {sleepName, seconds, nullptr};
  // With no file actions, the child inherits each descriptor that is not marked close-on-exec. It
  // sleeps for 30 seconds, so it is still alive when the claim is tried again.
  ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  // There is no release() here: destroying the lock must be enough to give up the claim.
  lock.reset();
  CounterLock next;
  EXPECT_FALSE(next.claim(a, kName)) << "the child holds the claim";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace vs::testing
