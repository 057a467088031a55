/*
 * Builds FAT disk images for the tests and reads them back through external tools, so that results
 * are judged by independent programs. Every tool runs through runTool, which collects its output
 * and exit status. runOk adds a test failure for a nonzero status, while blkidValue and fsckStatus
 * use runTool directly because a nonzero status can be a valid answer there. An image is known
 * only by its path and has to be made before the other helpers use it. readImageBytes and
 * patchImage bypass the tools and work on byte offsets.
 */
#include "fat_images.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

// POSIX leaves this declaration to the program. It stands outside the namespace so that it names
// the C library's variable.
extern char** environ;

namespace vs::testing {
namespace {

std::string joined(const std::vector<std::string>& argv) {
  std::string s;
  for (const auto& a : argv) s += (s.empty() ? "" : " ") + a;
  return s;
}

// Runs the tool and fails the test when it does not succeed.
std::string runOk(const std::vector<std::string>& argv) {
  const ToolResult r = runTool(argv);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The caller
  // therefore goes on with whatever output there was.
  EXPECT_EQ(r.status, 0) << joined(argv) << ":\n" << r.output;
  return r.output;
}

}  // namespace

bool haveTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  dirs += ":/usr/sbin:/sbin";
  std::size_t start = 0;
  // Walks the colon-separated list; min turns "not found" into the end of the string, so the last
  // entry is tried too. For "/bin::/sbin" the entries end at 4, 5 and 11, the empty middle one is
  // skipped, and start = 12 ends the loop.
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Gives the first name not found, or an empty string when all are there, ready for a skip message.
std::string missingTool(const std::vector<std::string>& names) {
  for (const auto& n : names)
    if (!haveTool(n)) return n;
  return "";
}

ToolResult runTool(const std::vector<std::string>& argv) {
  // mtools refuses images whose geometry is no floppy's without this.
  ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  ToolResult result;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output and error share one pipe, so messages appear in the result too. Input comes
  // from /dev/null: a tool that asks a question gets end of file and cannot hang the test.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The spawn call finds the end of the arguments by this null pointer. The others point into
  // argv, which outlives the call.
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n;
    // Reads to end of file before waiting for the child; the other way round, a tool that fills
    // the pipe would block for good. End of file comes only because the parent's own write end is
    // closed by now. A read interrupted by a signal is repeated.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) result.output.append(buffer, static_cast<std::size_t>(n));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A tool that was killed by a signal, or never started, leaves the status at its initial
    // value.
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  }
  ::close(pipeFds[0]);
  return result;
}

std::string makeFatImage(const TempDir& dir, const std::string& name, int kilobytes, int fatBits,
                         const std::vector<std::string>& options) {
  const std::string image = dir.file(name);
  std::vector<std::string> argv{"mkfs.fat", "-C"};
  // With fatBits 0 the option is left out and mkfs.fat picks the FAT size itself.
  if (fatBits != 0) argv.insert(argv.end(), {"-F", std::to_string(fatBits)});
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {image, std::to_string(kilobytes)});
  runOk(argv);
  return image;
}

std::string makeFloppyImage(const TempDir& dir, const std::string& name, int kilobytes) {
  const std::string image = dir.file(name);
  runOk({std::string(VOLSTAMP_BUILD_DIR) + "/mkfloppy", image, std::to_string(kilobytes)});
  return image;
}

void putFile(const std::string& image, const std::string& name, const std::string& contents) {
  const std::string source = image + ".source";
  // The temporary stream is closed at the end of this statement, so the contents are on disk
  // before mcopy reads them.
  std::ofstream(source, std::ios::binary) << contents;
  runOk({"mcopy", "-i", image, source, "::" + name});
  std::filesystem::remove(source);
}

void makeDirectory(const std::string& image, const std::string& name) { runOk({"mmd", "-i", image, "::" + name}); }

void mtoolsWriteLabel(const std::string& image, const std::string& label) {
  runOk({"mlabel", "-i", image, "::" + label});
}

// No label and unreadable output are kept apart: an empty result is accepted quietly only if
// mlabel says "has no label"; otherwise the test fails with the output shown.
std::optional<std::string> mtoolsLabel(const std::string& image) {
  const std::string out = runOk({"mlabel", "-s", "-i", image, "::"});
  std::smatch m;
  if (std::regex_search(out, m, std::regex(" Volume label is (.*)"))) {
    std::string label = m[1];
    while (!label.empty() && (label.back() == '\n' || label.back() == '\r' || label.back() == ' ')) label.pop_back();
    return label;
  }
  EXPECT_NE(out.find("has no label"), std::string::npos) << out;
  return std::nullopt;
}

std::optional<unsigned long> mtoolsSerial(const std::string& image) {
  const std::string out = runOk({"minfo", "-i", image, "::"});
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("serial number: ([0-9A-Fa-f]+)"))) return std::nullopt;
  // The digits are hexadecimal without a prefix: "0000001F" gives 31.
  return std::stoul(m[1], nullptr, 16);
}

long long mdirFreeBytes(const std::string& image) {
  const std::string out = runOk({"mdir", "-i", image, "::"});
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("([0-9 ]+) bytes free"))) {
    ADD_FAILURE() << "no free space in mdir output:\n" << out;
    return -1;
  }
  // mdir groups digits with blanks, so "1 457 664" has to become "1457664" before conversion.
  std::string digits;
  for (char c : m[1].str())
    if (c != ' ') digits += c;
  return std::stoll(digits);
}

std::string fatlabelLabel(const std::string& image) {
  std::string out = runOk({"fatlabel", image});
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// blkid reports a missing tag by a nonzero status and no output, which comes back as an empty
// string and not as a test failure.
std::string blkidValue(const std::string& image, const std::string& tag) {
  // -p probes the device itself, not blkid's cache.
  std::string out = runTool({"blkid", "-p", "-o", "value", "-s", tag, image}).output;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

int fsckStatus(const std::string& image, std::string* output) {
  // With -n the check changes nothing on the image, so it can stand between other steps of a test.
  const ToolResult r = runTool({"fsck.fat", "-n", image});
  if (output != nullptr) *output = r.output;
  return r.status;
}

std::vector<unsigned char> readImageBytes(const std::string& image, std::size_t offset, std::size_t count) {
  // The bytes start at zero, so a read that runs past the end of the image still returns count
  // bytes, with zeros at the tail.
  std::vector<unsigned char> bytes(count);
  std::ifstream in(image, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  return bytes;
}

void patchImage(const std::string& image, std::size_t offset, const std::vector<unsigned char>& bytes) {
  // Opening for both reading and writing keeps the existing contents but does not create a file,
  // so an absent one is made first. Only the given bytes change: {0x00} at 0x26 replaces the
  // single byte at offset 38.
  if (!std::filesystem::exists(image)) std::ofstream(image, std::ios::binary).flush();  // a new file
  std::fstream io(image, std::ios::binary | std::ios::in | std::ios::out);
  io.seekp(static_cast<std::streamoff>(offset));
  io.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vs::testing
