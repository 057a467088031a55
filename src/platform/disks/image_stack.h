#pragma once
// A stack of floppy images for one drive: the image files of a folder, or
// images named one by one. One image of the stack is in the drive at a
// time, and after the last one the drive is empty (StackPosition).
//
// A folder's stack holds only regular files whose names end in .img, .ima,
// .vfd, .flp or .dsk (any case), in natural order. A symbolic link is left
// out, even one to an image: labels are never written through a link, and
// a stack that silently skipped it at the write would relabel the wrong
// disk's number. Hidden names (a leading dot, such as the "._disk1.img"
// files a Mac leaves on a stick) are left out as well. A file with several
// names in the folder (hard links, as a dedup tool leaves them) is one disk:
// it is in the stack once, under the first of its names in natural order.
// All of these are counted, so that the caller can say what it left out.
//
// Each image keeps the file it was (device and inode), so that it is
// opened only as that file (openStackImage), never as whatever its name
// stands for later.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disks/file_identity.h"

namespace vs {

enum class StackKind { Folder, List };

// Why a stack could not be made: an errno value, and words to show after
// "PATH: ", such as "a symbolic link; name the image it points to".
// error 0: the stack was made.
struct StackProblem {
  int error = 0;
  std::string path;
  std::string why;
  bool ok() const { return error == 0; }
};

class ImageStack {
 public:
  struct Skipped {
    std::size_t links = 0;   // symbolic links with an image's name
    std::size_t hidden = 0;  // image names that begin with a dot
    std::size_t others = 0;  // directories, FIFOs, devices with an image's name
    std::size_t otherNames = 0;  // further names of a file that is in the stack already
  };

  // A folder's stack from names already known (in-memory drives, tests);
  // they are put in natural order.
  static ImageStack ofFolderNames(std::string folder, const std::vector<std::string>& names);

  StackKind kind() const { return kind_; }
  // The folder's absolute path; empty for a list.
  const std::string& folder() const { return folder_; }
  std::size_t size() const { return spans_.size(); }
  bool empty() const { return spans_.empty(); }
  // A folder image's file name, or a listed image's absolute path.
  std::string_view name(std::size_t index) const;
  // Where the image is opened.
  std::string path(std::size_t index) const;
  // The file the image was when the stack was read; not known() for a
  // stack made from names alone.
  FileIdentity file(std::size_t index) const { return spans_.at(index).file; }
  // What tells this stack from another in a saved position: the folder's
  // absolute path, or 16 hex digits of a hash of a list's paths in order.
  std::string identity() const;
  // The index of the image of that name; the hint is tried first.
  std::optional<std::size_t> find(std::string_view name, std::size_t hint = 0) const;
  const Skipped& skipped() const { return skipped_; }

 private:
  friend StackProblem readFolderStack(int fd, const std::string& folder, ImageStack& out);
  friend StackProblem listStack(const std::vector<std::string>& paths, ImageStack& out);
  struct Span {
    std::uint32_t start;
    std::uint32_t length;
    FileIdentity file;
  };
  bool add(std::string_view name, FileIdentity file = {});
  void sortNaturally();
  // Keeps each file once, under its first name in the stack's order.
  void dropOtherNames();

  StackKind kind_ = StackKind::List;
  std::string folder_;
  // Every name in one buffer, so that a large folder costs its names and
  // 24 bytes an image, not an allocation per file.
  std::string names_;
  std::vector<Span> spans_;
  Skipped skipped_;
};

// Whether the name ends in one of the image extensions, any case.
bool hasImageExtension(std::string_view name);

// The image files of a folder, read with one pass over its entries; each
// file named like an image is looked at (fstatat, not following links) for
// its type and identity.
StackProblem readFolderStack(const std::string& folder, ImageStack& out);
// The same for a folder already open on `fd` (O_DIRECTORY), which it
// takes over and closes; `folder` is how it was named.
StackProblem readFolderStack(int fd, const std::string& folder, ImageStack& out);

// Images named one by one, in the order given. Each must be a regular file
// (any name), not a symbolic link, and none may be named twice (by any of
// its names).
StackProblem listStack(const std::vector<std::string>& paths, ImageStack& out);

// The image of a stack in its drive: an index, or empty after the last.
// Next after the last image empties the drive and an empty drive stays
// empty, so running past the end never starts over on a labeled disk.
// Previous from empty puts the last image back; at the first image it
// stays there, as there is nothing before it.
class StackPosition {
 public:
  StackPosition() = default;  // an empty drive of an empty stack
  static StackPosition first(std::size_t count) { return StackPosition(count, 0); }
  static StackPosition at(std::size_t count, std::size_t index) { return StackPosition(count, index); }
  static StackPosition emptyAfter(std::size_t count) { return StackPosition(count, count); }

  bool empty() const { return index_ >= count_; }
  // The image's index; equal to count() when the drive is empty.
  std::size_t index() const { return index_; }
  std::size_t count() const { return count_; }

  void next() {
    if (index_ < count_) ++index_;
  }
  void previous() {
    if (index_ > 0) --index_;
  }
  bool operator==(const StackPosition&) const = default;

 private:
  StackPosition(std::size_t count, std::size_t index) : count_(count), index_(index < count ? index : count) {}
  std::size_t count_ = 0;
  std::size_t index_ = 0;
};

}  // namespace vs
