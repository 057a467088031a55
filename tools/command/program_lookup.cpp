#include "program_lookup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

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

bool isRunnableFile(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// Compares without allocating: a directory like /usr/bin has thousands of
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
std::optional<std::string> findInDirectory(const std::string& directory, const Text& fileName) {
  const std::string where = directory.empty() ? "." : directory;
  if (isRunnableFile(joinPath(where, fileName))) return joinPath(where, fileName);
  DIR* dir = opendir(where.c_str());
  if (dir == nullptr) return std::nullopt;
  const Text wanted = upperCase(fileName);
  std::optional<std::string> found;
  while (const dirent* entry = readdir(dir)) {
    if (!equalsIgnoringCase(entry->d_name, wanted)) continue;
    const std::string path = joinPath(where, entry->d_name);
    if (isRunnableFile(path)) {
      found = path;
      break;
    }
  }
  closedir(dir);
  return found;
}

// True the first time a directory is met; a directory met again (a PATH
// entry repeated, or /bin beside the /usr/bin it links to) holds nothing
// new, and reading it again costs as much as the first time.
bool firstVisit(const std::string& directory, std::set<std::pair<dev_t, ino_t>>& visited) {
  struct stat info {};
  if (stat(directory.empty() ? "." : directory.c_str(), &info) != 0) return true;
  return visited.insert({info.st_dev, info.st_ino}).second;
}

Text extensionOf(const Text& fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == Text::npos || dot == 0) return "";
  return upperCase(fileName.substr(dot + 1));
}

}  // namespace

std::vector<std::string> commandSearchDirectories() {
  std::vector<std::string> directories{"."};
  if (const char* path = std::getenv("PATH")) {
    const std::string list = path;
    std::size_t start = 0;
    for (;;) {
      const std::size_t colon = list.find(':', start);
      const std::string entry = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      directories.push_back(entry.empty() ? "." : entry);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  if (const std::string own = ownDirectory(); !own.empty()) directories.push_back(own);
  return directories;
}

std::optional<std::string> findProgram(const Text& name, const std::vector<std::string>& directories) {
  Text spelled = name;
  for (char& c : spelled)
    if (c == '\\') c = '/';
  const std::size_t slash = spelled.rfind('/');
  const Text fileName = slash == Text::npos ? spelled : spelled.substr(slash + 1);
  if (fileName.empty() || fileName == "." || fileName == "..") return std::nullopt;

  std::vector<std::string> searched = directories;
  if (slash != Text::npos) searched = {slash == 0 ? "/" : spelled.substr(0, slash)};

  const Text extension = extensionOf(fileName);
  if (extension == "BAT") return std::nullopt;
  std::set<std::pair<dev_t, ino_t>> visited;
  for (const std::string& directory : searched) {
    if (!firstVisit(directory, visited)) continue;
    if (!extension.empty()) {
      if (auto found = findInDirectory(directory, fileName)) return found;
      continue;
    }
    for (const char* tried : {".COM", ".EXE"})
      if (auto found = findInDirectory(directory, fileName + tried)) return found;
  }
  return std::nullopt;
}

}  // namespace vs
