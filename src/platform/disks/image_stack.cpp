/*
 * Gathers the file names of floppy images into one character buffer, with a span for each name
 * that gives its place there and the file it stood for. Sorting and dropping duplicates rearrange
 * the spans, while the characters stay where they were appended. The two readers fill a local
 * stack and move it into the caller's only at the end, so a failure leaves the caller's stack as
 * it was. A folder's stack is sorted by name, which lookup relies on for its binary search; a list
 * keeps the order given and is scanned.
 */
#include "platform/disks/image_stack.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/disks/natural_order.h"
#include "platform/files/file_outcome.h"

namespace vs {
namespace {

StackProblem problem(int error, const std::string& path, std::string why) {
  return StackProblem{error, path, std::move(why)};
}

StackProblem fromErrno(int error, const std::string& path) { return problem(error, path, std::strerror(error)); }

// 64-bit FNV-1a: enough to tell one list from another, and stable from
// one build to the next, unlike std::hash.
std::uint64_t fnv1a(std::uint64_t hash, std::string_view bytes) {
  for (const char c : bytes) {
    // Without the cast, a byte from 0x80 up would be sign-extended where char is signed, and the
    // same path would hash differently there.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace

bool hasImageExtension(std::string_view name) {
  // Five characters is the least, so a bare ".img" is refused and "a.img" passes; the dot must
  // stand fourth from the end.
  if (name.size() < 5 || name[name.size() - 4] != '.') return false;
  char ext[3];
  for (int k = 0; k < 3; ++k) {
    const char c = name[name.size() - 3 + static_cast<std::size_t>(k)];
    ext[k] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  for (const char* known : {"img", "ima", "vfd", "flp", "dsk"})
    if (std::memcmp(ext, known, 3) == 0) return true;
  return false;
}

std::string_view ImageStack::name(std::size_t index) const {
  // An index past the end throws std::out_of_range. The view returned points into names_, so it
  // must not outlive the stack.
  const Span s = spans_.at(index);
  return std::string_view(names_).substr(s.start, s.length);
}

std::string ImageStack::path(std::size_t index) const {
  if (kind_ == StackKind::List) return std::string(name(index));
  std::string p = folder_;
  // The root folder already ends in a slash, so "/" and "a.img" give "/a.img".
  if (p.empty() || p.back() != '/') p += '/';
  p += name(index);
  return p;
}

std::string ImageStack::identity() const {
  if (kind_ == StackKind::Folder) return folder_;
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  // The zero byte after each name keeps the lists "ab", "c" and "a", "bc" apart. Its length is
  // given because a view made from "\0" alone would be empty.
  for (std::size_t i = 0; i < size(); ++i) hash = fnv1a(fnv1a(hash, name(i)), std::string_view("\0", 1));
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

std::optional<std::size_t> ImageStack::find(std::string_view wanted, std::size_t hint) const {
  if (hint < size() && name(hint) == wanted) return hint;
  if (kind_ == StackKind::Folder) {
    // A folder's names are in natural order, a total order: one search.
    const auto it = std::lower_bound(spans_.begin(), spans_.end(), wanted, [&](const Span& s, std::string_view w) {
      return naturalLess(std::string_view(names_).substr(s.start, s.length), w);
    });
    // The search gives the first name not less than the wanted one, which may be another name or
    // the end, so both are checked.
    const auto index = static_cast<std::size_t>(it - spans_.begin());
    if (index < size() && name(index) == wanted) return index;
    return std::nullopt;
  }
  for (std::size_t i = 0; i < size(); ++i)
    if (name(i) == wanted) return i;
  return std::nullopt;
}

bool ImageStack::add(std::string_view name, FileIdentity file) {
  constexpr std::size_t limit = std::numeric_limits<std::uint32_t>::max();
  // Start and length are stored in 32 bits; refusing here, before anything changes, keeps both
  // from being cut short.
  if (names_.size() + name.size() > limit) return false;
  spans_.push_back(Span{static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()), file});
  names_.append(name);
  return true;
}

void ImageStack::sortNaturally() {
  const std::string_view all(names_);
  std::sort(spans_.begin(), spans_.end(), [all](const Span& a, const Span& b) {
    return naturalLess(all.substr(a.start, a.length), all.substr(b.start, b.length));
  });
}

void ImageStack::dropOtherNames() {
  std::vector<std::uint32_t> order(spans_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
    // Indices are ordered by file, then by place in the stack, so the names of one file are
    // neighbours with the earliest in front. With files 5, 3, 5 the order is 1, 0, 2, and index 2
    // is dropped as it follows index 0 with the same file. Spans without a known file are never
    // dropped.
    return spans_[a].file != spans_[b].file ? spans_[a].file < spans_[b].file : a < b;
  });
  std::vector<bool> drop(spans_.size(), false);
  for (std::size_t k = 1; k < order.size(); ++k)
    if (spans_[order[k]].file.known() && spans_[order[k]].file == spans_[order[k - 1]].file) drop[order[k]] = true;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < spans_.size(); ++i)
    if (!drop[i]) spans_[kept++] = spans_[i];
  skipped_.otherNames += spans_.size() - kept;
  spans_.resize(kept);
}

ImageStack ImageStack::ofFolderNames(std::string folder, const std::vector<std::string>& names) {
  ImageStack stack;
  stack.kind_ = StackKind::Folder;
  stack.folder_ = std::move(folder);
  for (const auto& n : names) stack.add(n);
  stack.sortNaturally();
  return stack;
}

StackProblem readFolderStack(const std::string& folder, ImageStack& out) {
  const int fd = openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fromErrno(errno, folder);
  // The descriptor now belongs to the overload, which closes it on failure too.
  return readFolderStack(fd, folder, out);
}

StackProblem readFolderStack(int fd, const std::string& folder, ImageStack& out) {
  ImageStack stack;
  stack.kind_ = StackKind::Folder;
  // The folder's own path, as the system names the folder opened.
  char resolved[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(self.c_str(), resolved, sizeof resolved);
  // readlink writes no terminating zero and cuts a long path silently, so a completely filled
  // buffer counts as possibly cut and realpath is asked instead.
  if (n > 0 && static_cast<std::size_t>(n) < sizeof resolved && resolved[0] == '/') {
    stack.folder_.assign(resolved, static_cast<std::size_t>(n));
  } else if (char* real = ::realpath(folder.c_str(), nullptr)) {
    stack.folder_ = real;
    std::free(real);
  } else {
    // Saved first, because close may change errno.
    const int error = errno;
    ::close(fd);
    return fromErrno(error, folder);
  }
  // From here on the directory stream owns fd, and closedir closes it; fstatat below still uses it
  // while the stream is open.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    return fromErrno(error, folder);
  }
  int readError = 0;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      readError = errno;
      break;
    }
    const std::string_view name(entry->d_name);
    if (!hasImageExtension(name)) continue;
    if (name.front() == '.') {
      ++stack.skipped_.hidden;
      continue;
    }
    if (entry->d_type == DT_LNK) {
      ++stack.skipped_.links;
      continue;
    }
    // Some file systems report no type, so DT_UNKNOWN goes on to fstatat, which settles it.
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) {
      ++stack.skipped_.others;
      continue;
    }
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    if (S_ISLNK(st.st_mode)) {
      ++stack.skipped_.links;
    } else if (!S_ISREG(st.st_mode)) {
      ++stack.skipped_.others;
    } else if (!stack.add(name, fileIdentityOf(st))) {
      readError = EOVERFLOW;
      break;
    }
  }
  ::closedir(dir);
  if (readError != 0) return fromErrno(readError, stack.folder_);
  // Sorting must come first: dropOtherNames keeps whichever name of a file stands earliest.
  stack.sortNaturally();
  stack.dropOtherNames();
  out = std::move(stack);
  return {};
}

StackProblem listStack(const std::vector<std::string>& paths, ImageStack& out) {
  ImageStack stack;
  if (paths.empty()) return problem(EINVAL, "", "no image named");
  struct Seen {
    FileIdentity file;
    std::size_t index;
    // Compares the file first, then the index, so after sorting, equal files are adjacent in the
    // order they were named.
    auto operator<=>(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (const auto& given : paths) {
    struct stat st {};
    if (::lstat(given.c_str(), &st) != 0) return fromErrno(errno, given);
    if (S_ISLNK(st.st_mode))
      return problem(ELOOP, given, "a symbolic link; name the image it points to");
    if (!S_ISREG(st.st_mode)) return problem(EINVAL, given, "not a regular file");
    seen.push_back({fileIdentityOf(st), seen.size()});
    std::error_code failed;
    // Made absolute so that the name, and the identity hashed from it, do not depend on the
    // current directory.
    const auto absolute = std::filesystem::absolute(given, failed).lexically_normal();
    if (failed) return fromErrno(failed.value(), given);
    if (!stack.add(absolute.native(), fileIdentityOf(st))) return problem(EOVERFLOW, given, std::strerror(EOVERFLOW));
  }
  // The same file twice (by any of its names) would take two numbers.
  std::sort(seen.begin(), seen.end());
  for (std::size_t k = 1; k < seen.size(); ++k) {
    if (seen[k].file != seen[k - 1].file) continue;
    // For a.img, b.img, a.img the sorted neighbours carry indices 0 and 2, so the third argument
    // is reported as the repeat of the first.
    const std::string twice = paths[seen[k].index];
    const std::string first = paths[seen[k - 1].index];
    return problem(EINVAL, twice, "named twice (also as " + first + ")");
  }
  out = std::move(stack);
  return {};
}

}  // namespace vs
