// Directory searches of the file channels: deleting by pattern and listing.

#include <algorithm>
#include <limits>

#include "platform/files/channel_file_store.h"
#include "platform/files/directory_listing.h"
#include "platform/failure.h"

namespace vs {
namespace {

// Names with a leading dot are the host's hidden files.
bool isHidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

Text entryName(const DirectoryEntry& e) { return e.extension.empty() ? e.base : e.base + "." + e.extension; }

}  // namespace

void ChannelFileStore::deleteFiles(const Text& pattern) {
  const FullPath path = fullPath(pattern, true);
  if (path.drive != 'C') raiseError(err::DeviceUnavailable);
  if (path.name().empty()) raiseError(err::BadFileName);

  FullPath directoryPath = path;
  directoryPath.path.resize(path.namePos);
  const std::string directory = hostPath(directoryPath);
  std::vector<HostDirectoryItem> items;
  if (const int e = host_.list(directory, items)) raiseError(hostErrorNumber(e, HostOperation::Search));
  std::erase_if(items, [&](const HostDirectoryItem& item) {
    return !item.status.isRegular || isHidden(item.name) || !matchesPattern(item.name, path.name());
  });
  if (items.empty()) raiseError(err::FileNotFound);

  HostStatus dir;
  const bool directoryWritable = host_.status(directory, dir) == 0 && dir.writable;
  for (const HostDirectoryItem& item : items) {
    FullPath itemPath = directoryPath;
    itemPath.path += item.name;
    for (const auto& c : channels_)
      if (c && c->fullPath == itemPath.path) raiseError(err::FileAlreadyOpen);
    // The read-only attribute, and a directory that takes no changes, are
    // judged from the mode so that they hold for root as well.
    if (!item.status.writable || !directoryWritable) raiseError(err::PathFileAccessError);
    if (const int e = host_.remove(hostPath(itemPath))) raiseError(hostErrorNumber(e, HostOperation::Delete));
    temporaries_.erase(itemPath.path);  // deleted as the program meant to
  }
}

DirectoryListing ChannelFileStore::hostListing(const FullPath& path, const Text& pattern) {
  FullPath directoryPath = path;
  directoryPath.path.resize(path.namePos);
  const std::string directory = hostPath(directoryPath);
  DirectoryListing listing;
  std::vector<HostDirectoryItem> items;
  if (const int e = host_.list(directory, items)) {
    const int number = hostErrorNumber(e, HostOperation::Search);
    if (number != err::FileNotFound) raiseError(number);
    return listing;  // no such directory: nothing found
  }
  for (const HostDirectoryItem& item : items) {
    if (isHidden(item.name) || !(item.status.isRegular || item.status.isDirectory)) continue;
    const Text name = upperCase(item.name);
    const auto shortName = splitShortName(name);
    if (!shortName || !isAllowedName(name) || !matchesPattern(name, pattern)) continue;
    std::uint8_t attributes = item.status.isDirectory ? attribute::Directory : 0;
    if (!item.status.writable) attributes |= attribute::ReadOnly;
    listing.entries.push_back({shortName->base, shortName->extension, attributes});
  }

  HostFreeSpace space;
  if (host_.freeSpace(directory, space) == 0 && space.blockSize > 0) {
    // Clusters of the host's block size, at most 32 sectors so that the
    // signed 16-bit cluster size stays positive; the total is held below
    // 2 GiB so that the 32-bit figure stays true on a large disk.
    const auto sectorsPerCluster = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(space.blockSize / 512, 1, 32));
    const std::uint64_t clusterBytes = 512ull * sectorsPerCluster;
    const std::uint64_t freeBytes = std::min<std::uint64_t>(space.freeBlocks * space.blockSize,
                                                           std::numeric_limits<std::int32_t>::max());
    listing.bytesPerSector = 512;
    listing.sectorsPerCluster = sectorsPerCluster;
    listing.freeClusters = static_cast<std::uint32_t>(freeBytes / clusterBytes);
  }
  return listing;
}

void ChannelFileStore::listFiles(const Text& pattern) {
  const FullPath path = fullPath(pattern, true);
  const Text namePattern = path.name().empty() ? "*.*" : path.name();
  DirectoryListing listing;
  try {
    if (path.drive == 'C') {
      listing = hostListing(path, namePattern);
    } else {
      listing = drives_.listRoot(path.drive);
      // Only the root directory of a disk can be searched.
      if (!path.directory().empty()) listing.entries.clear();
      std::erase_if(listing.entries, [&](const DirectoryEntry& e) {
        return (e.attributes & (attribute::Hidden | attribute::System | attribute::VolumeLabel)) != 0 || !matchesPattern(entryName(e), namePattern);
      });
    }
  } catch (const Failure& failure) {
    // The drive line stands before anything that needs the disk: a missing
    // or unreadable disk fails after it. Only a drive that stands for
    // nothing fails before it, as an unknown letter does.
    if (failure.number != err::DeviceUnavailable) printDriveLine(console_, path.drive, "");
    throw;
  }
  printDriveLine(console_, path.drive, "");
  printListingEntries(console_, listing);
}

}  // namespace vs
