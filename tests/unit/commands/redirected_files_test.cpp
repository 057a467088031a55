// The files of a command's redirections in a real folder: what each kind of
// name planted where the output or input should go gets, and that nothing
// it stands for changes.

#include "platform/commands/redirected_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "temp_host_directory.h"

namespace vs::testing {
namespace {

namespace fs = std::filesystem;

// Unlike both kOutput and the "old report" text, so a write that went through a link or a second
// name shows as a change in PRECIOUS.TXT.
const std::string kPrecious(1000, 'p');
const std::string kOutput = "\r\n Volume in drive A is 00000000001\r\n";

// A short write fails the check too. The ASSERT leaves just this helper; the calling test goes on.
void writeAllTo(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// An error ends the loop just as end of file does, so a failed read comes back as a shorter or
// empty string.
std::string readAllFrom(int fd) {
  std::string bytes;
  char buffer[256];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
  return bytes;
}

class RedirectedFiles : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("PRECIOUS.TXT", kPrecious); }
  std::string path(const std::string& name = "TEMPOR.FIL") const { return dir.file(name); }
  // Lists the whole folder, hidden names included, so a scratch file left behind under whatever
  // name breaks the comparison.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.path())) found.insert(entry.path().filename().string());
    return found;
  }
  // Looks at the name itself without following it: a link to a regular file gives false.
  bool isRegularFile(const std::string& name) const { return fs::is_regular_file(fs::symlink_status(path(name))); }

  TempDirectory dir;
};

// One thing that may already stand at TEMPOR.FIL when a redirection is opened; the name goes into
// the failure trace.
struct Planted {
  const char* name;
  std::function<void(const TempDirectory&)> plant;
};

const Planted kMissing{"nothing", [](const TempDirectory&) {}};
const Planted kSymlink{"a symbolic link to a file",
                       [](const TempDirectory& d) { fs::create_symlink("PRECIOUS.TXT", d.file("TEMPOR.FIL")); }};
// Creating a file through this link would make NOWHERE.TXT appear, which the output test checks
// for.
const Planted kDanglingLink{"a link to nothing",
                            [](const TempDirectory& d) { fs::create_symlink("NOWHERE.TXT", d.file("TEMPOR.FIL")); }};
// Both names share one file, so writing TEMPOR.FIL in place would alter PRECIOUS.TXT.
const Planted kHardLink{"a second name of a file",
                        [](const TempDirectory& d) { fs::create_hard_link(d.file("PRECIOUS.TXT"), d.file("TEMPOR.FIL")); }};
const Planted kOldFile{"an old file", [](const TempDirectory& d) { d.write("TEMPOR.FIL", "old report"); }};
const Planted kReadOnly{"a read-only file", [](const TempDirectory& d) {
                          d.write("TEMPOR.FIL", "old report");
                          d.setMode("TEMPOR.FIL", 0444);
                        }};
const Planted kFifo{"a FIFO", [](const TempDirectory& d) { ASSERT_EQ(::mkfifo(d.file("TEMPOR.FIL").c_str(), 0666), 0); }};
const Planted kDirectory{"a directory", [](const TempDirectory& d) { fs::create_directory(d.file("TEMPOR.FIL")); }};
const Planted kDeviceLink{"a link to a device",
                          [](const TempDirectory& d) { fs::create_symlink("/dev/null", d.file("TEMPOR.FIL")); }};

TEST_F(RedirectedFiles, OutputReplacesLinksAndFilesAndRefusesTheRest) {
  struct Case {
    const Planted& planted;
    bool append;
    bool accepted;
    std::string after;  // what TEMPOR.FIL then holds, as a regular file of its own
  };
  // The first nine rows replace (>), the other eight append (>>). Replacing puts a new file where
  // a link or second name stood, so those are accepted; appending would have to write into what
  // the name stands for, so they are refused. Appending to an old file gives "old report" followed
  // by kOutput.
  const Case cases[] = {
      {kMissing, false, true, kOutput},         {kSymlink, false, true, kOutput},
      {kDanglingLink, false, true, kOutput},    {kHardLink, false, true, kOutput},
      {kOldFile, false, true, kOutput},         {kDeviceLink, false, true, kOutput},
      {kReadOnly, false, false, ""},            {kFifo, false, false, ""},
      {kDirectory, false, false, ""},           {kMissing, true, true, kOutput},
      {kOldFile, true, true, "old report" + kOutput}, {kSymlink, true, false, ""},
      {kDanglingLink, true, false, ""},         {kHardLink, true, false, ""},
      {kReadOnly, true, false, ""},             {kFifo, true, false, ""},
      {kDirectory, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.append ? ">>" : ">") + " onto " + c.planted.name);
    // The cases share one folder, so the previous plant has to go first. remove_all deletes a link
    // itself, not its target, and also clears a directory.
    fs::remove_all(path());
    c.planted.plant(dir);
    const std::set<std::string> before = names();
    const auto plantedStatus = fs::symlink_status(path());

    std::optional<RedirectedOutput> output = RedirectedOutput::open(path(), c.append);
    ASSERT_EQ(output.has_value(), c.accepted);
    if (output) {
      writeAllTo(output->fd(), kOutput);
      EXPECT_TRUE(output->finish());
      // Destroyed before the checks, so that whatever its destructor does is part of what they
      // see.
      output.reset();
      EXPECT_TRUE(isRegularFile("TEMPOR.FIL"));
      // In the hard link case the count was 2 before; 1 shows that TEMPOR.FIL is now a file of its
      // own.
      EXPECT_EQ(fs::hard_link_count(path()), 1u);
      EXPECT_EQ(dir.read("TEMPOR.FIL"), c.after);
    } else {
      EXPECT_EQ(fs::symlink_status(path()).type(), plantedStatus.type());
    }
    EXPECT_EQ(dir.read("PRECIOUS.TXT"), kPrecious);
    EXPECT_FALSE(fs::exists(path("NOWHERE.TXT")));
    std::set<std::string> expected = before;
    // Adds a name just where nothing was planted; elsewhere TEMPOR.FIL is in the set already, so
    // the listing must be unchanged.
    expected.insert("TEMPOR.FIL");
    EXPECT_EQ(names(), expected);  // no scratch name left
  }
}

TEST_F(RedirectedFiles, TheNameKeepsItsOldContentUntilTheOutputIsFinished) {
  // With the second name planted, the old content to be kept is kPrecious, readable under both
  // names.
  kHardLink.plant(dir);
  {
    std::optional<RedirectedOutput> output = RedirectedOutput::open(path(), false);
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->waitsForName());
    writeAllTo(output->fd(), kOutput);
    EXPECT_EQ(dir.read("TEMPOR.FIL"), kPrecious);
  }
  // Never finished (the command was killed): nothing changed, nothing left.
  EXPECT_EQ(dir.read("TEMPOR.FIL"), kPrecious);
  EXPECT_EQ(names(), (std::set<std::string>{"PRECIOUS.TXT", "TEMPOR.FIL"}));

  // A name that became read-only or a directory while the command ran is
  // not replaced after all.
  for (const Planted* meanwhile : {&kReadOnly, &kDirectory}) {
    SCOPED_TRACE(meanwhile->name);
    fs::remove_all(path());
    std::optional<RedirectedOutput> output = RedirectedOutput::open(path(), false);
    ASSERT_TRUE(output);
    writeAllTo(output->fd(), kOutput);
    // Planted after open(), which would have refused either one by itself, so here the refusal has
    // to come from finish().
    meanwhile->plant(dir);
    EXPECT_FALSE(output->finish());
    output.reset();
    EXPECT_EQ(names(), (std::set<std::string>{"PRECIOUS.TXT", "TEMPOR.FIL"}));
    EXPECT_NE(dir.read("TEMPOR.FIL"), kOutput);
  }
}

TEST_F(RedirectedFiles, NewFilesGetTheModeOfAnyNewFile) {
  // The mask belongs to the whole process, so it is put back right after open(), ahead of the
  // assertions that could leave the test. The mode must follow the mask in force at open(),
  // although finish() runs later: 0666 without the bits of 027 is 0640.
  const mode_t mask = ::umask(027);
  std::optional<RedirectedOutput> output = RedirectedOutput::open(path(), false);
  ::umask(mask);
  ASSERT_TRUE(output);
  ASSERT_TRUE(output->finish());
  struct stat st {};
  ASSERT_EQ(::stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(RedirectedFiles, AFolderWithoutWriteBitsTakesNoNewOutputEvenForRoot) {
  dir.write("OLD.TXT", "old");
  // Root passes the kernel's permission check whatever the mode, so for root the refusals below
  // depend on the folder's mode bits being looked at.
  dir.setMode(".", 0555);
  EXPECT_FALSE(RedirectedOutput::open(path(), false));
  EXPECT_FALSE(RedirectedOutput::open(path("OLD.TXT"), false));
  // Appending to a name that does not exist would add an entry to the folder, so it is refused
  // like a new output.
  EXPECT_FALSE(RedirectedOutput::open(path(), true));
  // Appending changes no entry of the folder.
  std::optional<RedirectedOutput> output = RedirectedOutput::open(path("OLD.TXT"), true);
  ASSERT_TRUE(output);
  // An append goes straight into the existing file, so there is no name to take over at the end.
  EXPECT_FALSE(output->waitsForName());
  writeAllTo(output->fd(), "er");
  EXPECT_TRUE(output->finish());
  // Without the write bits an ordinary user could not remove the folder's entries afterwards.
  dir.setMode(".", 0755);
  EXPECT_EQ(dir.read("OLD.TXT"), "older");
  EXPECT_EQ(names(), (std::set<std::string>{"OLD.TXT", "PRECIOUS.TXT"}));
}

TEST_F(RedirectedFiles, InputIsARegularFileOnlyAndNeverWaits) {
  struct Case {
    const Planted& planted;
    bool opens;
  };
  // Links are fine here, since reading changes nothing, but what they lead to must be a regular
  // file: the link to /dev/null is refused. A plain blocking open of the FIFO would wait for a
  // writer and hang the test.
  for (const Case& c : {Case{kMissing, false}, Case{kSymlink, true}, Case{kHardLink, true}, Case{kReadOnly, true},
                        Case{kFifo, false}, Case{kDirectory, false}, Case{kDeviceLink, false}}) {
    SCOPED_TRACE(c.planted.name);
    fs::remove_all(path());
    c.planted.plant(dir);
    const int fd = openRedirectedInput(path());
    EXPECT_EQ(fd >= 0, c.opens);
    if (fd < 0) continue;
    // The descriptor must be in ordinary blocking mode, as a command expects of its input, and
    // close-on-exec, so that it does not leak into a program started later.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_FALSE(readAllFrom(fd).empty());
    ::close(fd);
  }
}

}  // namespace
}  // namespace vs::testing
