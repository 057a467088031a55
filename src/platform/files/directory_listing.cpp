/*
 * Turns a DirectoryListing into console text. The full listing prints the drive line and then
 * hands over to the entry printer, so an empty listing raises its error with the drive line
 * already shown. Fixed-width entries fill the rows, and the free space, worked out from the
 * cluster figures, comes last.
 */
#include "platform/files/directory_listing.h"

#include <string>

#include "platform/failure.h"

namespace vs {
namespace {

// 8 for the base, 4 for dot and extension, 6 for the directory mark or blanks.
constexpr int kEntryWidth = 18;

Text padded(Text text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

Text entryText(const DirectoryEntry& entry) {
  Text text = padded(entry.base, 8);
  text += entry.extension.empty() ? Text(4, ' ') : padded("." + entry.extension, 4);
  text += entry.attributes == attribute::Directory ? "<DIR> " : "      ";
  return text;
}

// A signed number as the listing prints it: sign or blank, digits, blank.
Text signedNumberText(std::int32_t value) {
  // Widened first, since negating the lowest 32-bit value would overflow.
  const std::int64_t wide = value;
  const std::string digits = std::to_string(wide < 0 ? -wide : wide);
  return (wide < 0 ? "-" : " ") + digits + " ";
}

}  // namespace

std::int32_t listingFreeBytes(const DirectoryListing& listing) {
  // The cluster size is a signed 16-bit product: 512 x 64 = 32768 becomes
  // -32768. The total wraps to 32 bits like the system's arithmetic.
  const auto clusterSize = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(listing.bytesPerSector * listing.sectorsPerCluster));
  // Multiplied in 64 bits, then cut to 32: 4096 x 600000 = 2457600000 comes out as -1837367296.
  const auto total = static_cast<std::uint64_t>(static_cast<std::int64_t>(clusterSize) * listing.freeClusters);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(total));
}

void printDriveLine(Console& console, char drive, const Text& currentDir) {
  console.printLine(Text(1, drive) + ":\\" + currentDir);
}

void printDirectoryListing(Console& console, char drive, const Text& currentDir, const DirectoryListing& listing) {
  printDriveLine(console, drive, currentDir);
  printListingEntries(console, listing);
}

void printListingEntries(Console& console, const DirectoryListing& listing) {
  if (listing.entries.empty()) raiseError(err::FileNotFound);
  for (const DirectoryEntry& entry : listing.entries) {
    console.printText(entryText(entry));
    // Column minus 1 is the width already used; the row ends once a further entry would reach the
    // last column.
    if (console.state().cursorColumn - 1 + kEntryWidth >= kColumns) console.printLine("");
  }
  console.printLine("");
  console.printLine(signedNumberText(listingFreeBytes(listing)) + "Bytes free");
}

}  // namespace vs
