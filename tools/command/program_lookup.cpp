#include "program_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

namespace vs {

namespace {

// The directory holding this program (of /proc/self/exe); "" when unknown.
std::string ownDirectory() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return "";
  path.resize(static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

bool isRunnable(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

bool isRunnableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && isRunnable(info);
}

std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

Text lowerCase(Text t) {
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return t;
}

// Compares without allocating: the current directory may have thousands of
// entries to go through.
bool equalsIgnoringCase(const char* entryName, const Text& wantedUpper) {
  if (std::strlen(entryName) != wantedUpper.size()) return false;
  for (std::size_t i = 0; i < wantedUpper.size(); ++i) {
    char c = entryName[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != wantedUpper[i]) return false;
  }
  return true;
}

// The entry of the directory whose name equals fileName without regard to
// case (an exact match preferred) and which can be run.
std::optional<std::string> findAnyCase(const std::string& directory, const Text& fileName) {
  if (isRunnableFile(joinPath(directory, fileName))) return joinPath(directory, fileName);
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return std::nullopt;
  const Text wanted = upperCase(fileName);
  std::optional<std::string> found;
  while (const dirent* entry = readdir(dir)) {
    if (!equalsIgnoringCase(entry->d_name, wanted)) continue;
    const std::string path = joinPath(directory, entry->d_name);
    if (isRunnableFile(path)) {
      found = path;
      break;
    }
  }
  closedir(dir);
  return found;
}

// The file named as typed, in upper case or in lower case, which can be
// run; the directory itself is never read.
std::optional<std::string> findAsSpelled(const std::string& directory, const Text& fileName) {
  std::vector<Text> spellings{fileName};
  for (Text spelling : {upperCase(fileName), lowerCase(fileName)})
    if (std::find(spellings.begin(), spellings.end(), spelling) == spellings.end()) spellings.push_back(spelling);
  for (const Text& spelling : spellings)
    if (isRunnableFile(joinPath(directory, spelling))) return joinPath(directory, spelling);
  return std::nullopt;
}

bool ownedByUserOrRoot(const struct stat& st) { return st.st_uid == 0 || st.st_uid == geteuid(); }

std::string ownerWords(const struct stat& st) {
  return "owned by uid " + std::to_string(st.st_uid) + ", not by you or root";
}

// Opens a program of the current folder without following a link, each
// link on the way judged on what was opened and its target read from it,
// so nothing can be swapped in between the judging and the running. The
// descriptor, or -1 with the reason in `why` ("" when there is nothing to
// run there after all).
int openTrusted(const std::string& path, std::string& why) {
  constexpr int kMostLinks = 8;
  std::string at = path;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    const int fd = open(at.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      why = "";
      return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      close(fd);
      why = "";
      return -1;
    }
    if (!ownedByUserOrRoot(st)) {
      why = path + (at == path ? " is " : " leads to " + at + ", ") + (S_ISLNK(st.st_mode) ? "a link " : "") +
            ownerWords(st);
      close(fd);
      return -1;
    }
    if (S_ISLNK(st.st_mode)) {
      std::string target(4096, '\0');
      const ssize_t length = readlinkat(fd, "", target.data(), target.size());
      close(fd);
      if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
        why = "";
        return -1;
      }
      target.resize(static_cast<std::size_t>(length));
      if (target.front() != '/') {
        const std::size_t slash = at.rfind('/');
        if (slash != std::string::npos) target = at.substr(0, slash + 1) + target;
      }
      at = target;
      continue;
    }
    if (!isRunnable(st)) {
      close(fd);
      why = "";
      return -1;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      why = path + (at == path ? "" : " leads to " + at + ", which") + " can be written by others than its owner";
      close(fd);
      return -1;
    }
    return fd;
  }
  why = path + " leads through more than " + std::to_string(kMostLinks) + " links";
  return -1;
}

// The first of the file names the current folder holds that may be run;
// one passed over is said (once) and the next name tried.
std::optional<FoundProgram> findTrustedHere(const std::vector<Text>& fileNames, const CommandSearch& search) {
  bool said = false;
  for (const Text& fileName : fileNames) {
    const std::optional<std::string> found = findAnyCase(".", fileName);
    if (!found) continue;
    std::string why;
    const int fd = openTrusted(*found, why);
    if (fd >= 0) return FoundProgram{*found, fd};
    if (!why.empty() && !said && search.passedOver) search.passedOver("Not run: " + why);
    said = said || !why.empty();
  }
  return std::nullopt;
}

Text extensionOf(const Text& fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == Text::npos || dot == 0) return "";
  return upperCase(fileName.substr(dot + 1));
}

using Finder = std::optional<std::string> (*)(const std::string&, const Text&);

// The first of the file names, in their order, that one directory holds.
std::optional<std::string> findIn(Finder find, const std::string& directory, const std::vector<Text>& fileNames) {
  for (const Text& fileName : fileNames)
    if (auto found = find(directory, fileName)) return found;
  return std::nullopt;
}

}  // namespace

CommandSearch commandSearch() {
  CommandSearch search;
  if (const char* path = std::getenv("PATH")) {
    const std::string list = path;
    std::size_t start = 0;
    for (;;) {
      const std::size_t colon = list.find(':', start);
      const std::string entry = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      search.path.push_back(entry.empty() ? "." : entry);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  search.ownDirectory = ownDirectory;
  return search;
}

std::optional<FoundProgram> findProgram(const Text& name, const CommandSearch& search) {
  Text spelled = name;
  for (char& c : spelled)
    if (c == '\\') c = '/';
  const std::size_t slash = spelled.rfind('/');
  const Text fileName = slash == Text::npos ? spelled : spelled.substr(slash + 1);
  if (fileName.empty() || fileName == "." || fileName == "..") return std::nullopt;

  const Text extension = extensionOf(fileName);
  if (extension == "BAT") return std::nullopt;
  const std::vector<Text> fileNames =
      extension.empty() ? std::vector<Text>{fileName + ".COM", fileName + ".EXE"} : std::vector<Text>{fileName};
  const auto asFound = [](std::optional<std::string> path) -> std::optional<FoundProgram> {
    if (!path) return std::nullopt;
    return FoundProgram{std::move(*path), -1};
  };

  if (slash != Text::npos) return asFound(findIn(findAnyCase, slash == 0 ? "/" : spelled.substr(0, slash), fileNames));

  if (auto found = findTrustedHere(fileNames, search)) return found;
  // A directory named again on PATH holds nothing new, and the current
  // directory has been searched already.
  std::set<std::string> searched{"."};
  for (const std::string& directory : search.path) {
    if (!searched.insert(directory).second) continue;
    if (auto found = findIn(findAsSpelled, directory, fileNames)) return asFound(std::move(found));
  }
  const std::string own = search.ownDirectory ? search.ownDirectory() : "";
  if (own.empty()) return std::nullopt;
  return asFound(findIn(findAnyCase, own, fileNames));
}

void runProgram(const FoundProgram& program, char* const argv[]) {
  if (program.fd < 0) {
    execv(program.path.c_str(), argv);
    return;
  }
  fexecve(program.fd, argv, environ);
  // A script's interpreter opens the program by its descriptor, which must
  // then stay open across the exec.
  if (errno != ENOENT) return;
  const int flags = fcntl(program.fd, F_GETFD);
  if (flags < 0 || fcntl(program.fd, F_SETFD, flags & ~FD_CLOEXEC) != 0) return;
  fexecve(program.fd, argv, environ);
  const int error = errno;
  fcntl(program.fd, F_SETFD, flags);
  errno = error;
}

}  // namespace vs
