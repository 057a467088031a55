#include "platform/disks/drive_map.h"

#include "platform/disks/drive_report.h"
#include "platform/files/file_outcome.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <string_view>

#include "platform/terminal/safe_text.h"

namespace vs {

namespace {

const char* variableOf(char drive) { return drive == 'A' ? "VOLSTAMP_DRIVE_A" : "VOLSTAMP_DRIVE_B"; }
std::string fromVariableOf(char drive) { return std::string(variableOf(drive)) + "_FROM"; }
// The file a stack's image in the drive was when the folder was read, as
// "DEVICE:INODE": the image is opened only as that file.
std::string fileVariableOf(char drive) { return std::string(variableOf(drive)) + "_FILE"; }

std::string fileText(const FileIdentity& file) {
  return file.known() ? std::to_string(file.device) + ":" + std::to_string(file.inode) : std::string();
}

std::optional<FileIdentity> fileOfText(const char* text) {
  if (text == nullptr) return std::nullopt;
  unsigned long long device = 0, inode = 0;
  char end = 0;
  if (std::sscanf(text, "%llu:%llu%c", &device, &inode, &end) != 2) return std::nullopt;
  const FileIdentity file{device, inode};
  if (!file.known()) return std::nullopt;
  return file;
}
const char* optionOf(char drive) { return drive == 'A' ? "-a" : "-b"; }

// The words of VOLSTAMP_DRIVE_x_FROM: the source, then for a stack "stack",
// the image's number (1-based, 0 when the drive is empty) and the count.
const char* sourceWord(DriveSource source) {
  switch (source) {
    case DriveSource::CommandLine: return "command-line";
    case DriveSource::Environment: return "environment";
    case DriveSource::Found: return "found";
    case DriveSource::Default: return "default";
  }
  return "default";
}

std::optional<DriveSource> sourceOfWord(std::string_view word) {
  for (DriveSource s : {DriveSource::CommandLine, DriveSource::Environment, DriveSource::Found, DriveSource::Default})
    if (word == sourceWord(s)) return s;
  return std::nullopt;
}

// Sets NAME=value in the environment. The drives' variables change after
// every label write on a stack, and setenv would keep every value it was
// ever given (the C library never frees a replaced one), so that labeling
// thousands of images would grow the program by every path. The entries
// are owned here instead: each is freed once a newer one has replaced it
// in the environment (getenv's callers here copy what they read).
void exportVariable(const std::string& name, const std::string& value) {
  static std::map<std::string, std::unique_ptr<char[]>> owned;
  const char* now = std::getenv(name.c_str());
  if (now != nullptr && value == now) return;
  const std::string entry = name + "=" + value;
  auto buffer = std::make_unique<char[]>(entry.size() + 1);
  std::memcpy(buffer.get(), entry.c_str(), entry.size() + 1);
  if (::putenv(buffer.get()) != 0) return;
  owned[name] = std::move(buffer);
}

// Drives A and B from the user's own mappings and the machine, which is
// searched only for a drive that nothing names: the one rule by which the
// program and a command run by hand settle them.
DriveAssignments machineDriveAssignments(const std::optional<DriveAssignment>& givenA,
                                         const std::optional<DriveAssignment>& givenB) {
  if (givenA && givenB) return assignDrives({}, false, false, givenA, givenB);
  const std::string root = systemRoot();
  return assignDrives(findFloppyDrives(root), deviceNodeExists(root, "fd0"), deviceNodeExists(root, "fd1"), givenA,
                      givenB);
}

std::optional<DriveAssignment> environmentDrive(char letter) {
  const char* value = std::getenv(variableOf(letter));
  if (value == nullptr) return std::nullopt;
  return DriveAssignment{*value == '\0' ? std::nullopt : std::optional<std::string>(value), DriveSource::Environment};
}

// The drives a command run by hand sees: the variables as the user set
// them, the rest as the program settles it. The machine is searched once
// for the same variables.
const DriveAssignments& handRunDrives() {
  struct Settled {
    std::optional<DriveAssignment> a, b;
    std::string root;
    DriveAssignments drives;
  };
  static std::optional<Settled> last;
  const auto a = environmentDrive('A'), b = environmentDrive('B');
  const auto sameGiven = [](const std::optional<DriveAssignment>& x, const std::optional<DriveAssignment>& y) {
    return x.has_value() == y.has_value() && (!x || x->path == y->path);
  };
  if (!last || !sameGiven(last->a, a) || !sameGiven(last->b, b) || last->root != systemRoot())
    last = Settled{a, b, systemRoot(), machineDriveAssignments(a, b)};
  return last->drives;
}

char upperDrive(char letter) { return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter; }

// The path opened as a folder; -1 when it is none, which leaves it to be
// judged as a disk when it is opened. A folder this user may not read is
// an error of its own.
int openFolder(const std::string& path, int& error) {
  error = 0;
  const int fd = openRetrying(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  const int held = openRetrying(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (held >= 0) {
    ::close(held);
    error = EACCES;
  }
  return -1;
}

// A drive the user named: nothing, one device or image, or a stack.
std::optional<DriveMapProblem> userDrive(const std::vector<std::string>& paths, DriveSource source,
                                         const std::string& culprit, MappedDrive& out) {
  out = MappedDrive{};
  out.source = source;
  if (paths.size() == 1 && paths[0].empty()) return std::nullopt;  // stands for nothing
  int folderError = 0;
  const int folder = paths.size() == 1 ? openFolder(paths[0], folderError) : -1;
  if (folderError != 0) return DriveMapProblem{culprit, printable(paths[0]) + ": " + std::strerror(folderError)};
  if (paths.size() == 1 && folder < 0) {
    out.path = paths[0];
    return std::nullopt;
  }
  auto stack = std::make_shared<DriveStack>();
  const StackProblem problem = folder >= 0 ? readFolderStack(folder, paths[0], stack->images)
                                           : listStack(paths, stack->images);
  if (!problem.ok()) return DriveMapProblem{culprit, printable(problem.path) + ": " + problem.why};
  if (stack->images.empty())
    return DriveMapProblem{culprit, printable(paths[0]) + ": no images in this folder (files ending in .img, .ima, .vfd, "
                                               ".flp or .dsk)"};
  stack->position = StackPosition::first(stack->images.size());
  out.stack = std::move(stack);
  return std::nullopt;
}

// The disks a drive the user named can hold: its device or image, or the
// images of its stack.
std::vector<DiskIdentity> disksOf(const MappedDrive& drive) {
  std::vector<DiskIdentity> disks;
  if (drive.holdsStack()) {
    for (std::size_t i = 0; i < drive.stack->images.size(); ++i)
      if (drive.stack->images.file(i).known()) disks.push_back(diskIdentityOf(drive.stack->images.file(i)));
  } else if (drive.path) {
    if (const auto disk = diskIdentityOf(*drive.path)) disks.push_back(*disk);
  }
  std::sort(disks.begin(), disks.end());
  return disks;
}

// A disk that both drives would hold, as B names it: one disk would get two
// numbers, one as A's and one as B's.
std::optional<std::string> sharedDisk(const MappedDrive& a, const MappedDrive& b) {
  if (!a.holdsStack() && !b.holdsStack()) {
    if (a.path && b.path && nameSameDisk(*a.path, *b.path)) return b.path;
    return std::nullopt;
  }
  const std::vector<DiskIdentity> ofA = disksOf(a);
  if (!b.holdsStack()) {
    const auto disk = b.path ? diskIdentityOf(*b.path) : std::nullopt;
    if (disk && std::binary_search(ofA.begin(), ofA.end(), *disk)) return b.path;
    return std::nullopt;
  }
  for (std::size_t i = 0; i < b.stack->images.size(); ++i) {
    const FileIdentity file = b.stack->images.file(i);
    if (file.known() && std::binary_search(ofA.begin(), ofA.end(), diskIdentityOf(file))) return b.stack->images.path(i);
  }
  return std::nullopt;
}

MappedDrive fromAssignment(const DriveAssignment& assignment) {
  MappedDrive drive;
  drive.source = assignment.source;
  drive.path = assignment.path;
  return drive;
}

}  // namespace

std::optional<std::string> MappedDrive::diskPath() const {
  if (!stack) return path;
  if (stack->position.empty()) return std::nullopt;
  return stack->images.path(stack->position.index());
}

DriveAssignments DriveMap::assignments() const {
  const auto of = [](const MappedDrive& d) { return DriveAssignment{d.holdsStack() ? d.diskPath() : d.path, d.source}; };
  return {of(a), of(b)};
}

std::string systemRoot() {
  const char* root = std::getenv("VOLSTAMP_SYSTEM_ROOT");
  return root != nullptr && *root != '\0' ? root : "/";
}

std::optional<DriveMapProblem> settleDrives(const NamedDrives& named, DriveMap& out) {
  std::optional<DriveAssignment> given[2];
  std::string culprit[2];
  for (char letter : {'A', 'B'}) {
    const auto& paths = letter == 'A' ? named.a : named.b;
    MappedDrive& drive = out.drive(letter);
    std::optional<DriveMapProblem> problem;
    if (paths) {
      culprit[letter - 'A'] = optionOf(letter);
      problem = userDrive(*paths, DriveSource::CommandLine, optionOf(letter), drive);
    } else if (const char* value = std::getenv(variableOf(letter))) {
      culprit[letter - 'A'] = variableOf(letter);
      problem = userDrive({value}, DriveSource::Environment, variableOf(letter), drive);
    } else {
      continue;
    }
    if (problem) return problem;
    given[letter - 'A'] = DriveAssignment{drive.holdsStack() ? drive.diskPath() : drive.path, drive.source};
  }
  if (given[0] && given[1]) {
    if (const auto shared = sharedDisk(out.a, out.b))
      return DriveMapProblem{culprit[1], printable(*shared) + " is a disk of drive A as well (" + culprit[0] +
                                             "); drive B must be another disk"};
    return std::nullopt;
  }
  // A drive that nothing names is a floppy drive of the machine.
  const DriveAssignments chosen = machineDriveAssignments(given[0], given[1]);
  if (!given[0]) out.a = fromAssignment(chosen.a);
  if (!given[1]) out.b = fromAssignment(chosen.b);
  return std::nullopt;
}

void exportDrives(const DriveMap& drives) {
  for (char letter : {'A', 'B'}) {
    const MappedDrive& drive = drives.drive(letter);
    std::string from = sourceWord(drive.source);
    std::string value;
    std::string file;
    if (drive.holdsStack()) {
      if (!drive.stack->position.empty()) file = fileText(drive.stack->images.file(drive.stack->position.index()));
      const StackPosition& at = drive.stack->position;
      from += " stack " + std::to_string(at.empty() ? 0 : at.index() + 1) + " " + std::to_string(at.count());
      // An empty drive still names its stack: the folder, or the last image.
      value = drive.diskPath().value_or(drive.stack->images.kind() == StackKind::Folder
                                            ? drive.stack->images.folder()
                                            : drive.stack->images.path(drive.stack->images.size() - 1));
    } else {
      value = drive.path.value_or("");
    }
    exportVariable(variableOf(letter), value);
    exportVariable(fromVariableOf(letter), from);
    exportVariable(fileVariableOf(letter), file);
  }
}

std::optional<DeviceLocation> exportedDriveLocation(char letter) {
  const char drive = upperDrive(letter);
  if (drive != 'A' && drive != 'B') return std::nullopt;
  const char* value = std::getenv(variableOf(drive));
  const char* fromText = std::getenv(fromVariableOf(drive).c_str());
  if (value != nullptr && fromText != nullptr) {
    const std::string_view from(fromText);
    const auto source = sourceOfWord(from.substr(0, from.find(' ')));
    if (*value == '\0') return std::nullopt;
    DeviceLocation location{value, source == DriveSource::Default};
    // " stack 0 N": the stack has run out and the drive holds no disk.
    location.noDisk = from.find(" stack 0 ") != std::string_view::npos;
    if (from.find(" stack ") != std::string_view::npos)
      location.image = fileOfText(std::getenv(fileVariableOf(drive).c_str())).value_or(FileIdentity{});
    return location;
  }
  // Settled as the program settles the drives. A folder of images is a
  // stack only for the program, which knows which image is in the drive;
  // run by hand, a folder is no disk (68). Drive B that is drive A's disk
  // stands for nothing.
  const DriveAssignments& drives = handRunDrives();
  if (drive == 'B' && drives.sameDisk) return std::nullopt;
  return (drive == 'A' ? drives.a : drives.b).location();
}

DriveOrigin exportedDriveOrigin(char letter) {
  const char drive = upperDrive(letter);
  DriveOrigin origin;
  if (drive != 'A' && drive != 'B') return origin;
  const char* value = std::getenv(variableOf(drive));
  const char* fromText = std::getenv(fromVariableOf(drive).c_str());
  if (value != nullptr && fromText != nullptr) {
    const std::string from(fromText);
    std::size_t image = 0, count = 0;
    char word[16] = {};
    origin.source = sourceOfWord(std::string_view(from).substr(0, from.find(' '))).value_or(DriveSource::Default);
    origin.fromProgram = true;
    const std::size_t stackAt = from.find(" stack ");
    if (stackAt != std::string::npos && std::sscanf(from.c_str() + stackAt, " %15s %zu %zu", word, &image, &count) == 3) {
      origin.holdsStack = true;
      origin.stackImage = image;
      origin.stackCount = count;
    }
    return origin;
  }
  const DriveAssignments& drives = handRunDrives();
  origin.source = (drive == 'A' ? drives.a : drives.b).source;
  origin.sameDiskAsA = drive == 'B' && drives.sameDisk;
  return origin;
}

}  // namespace vs
