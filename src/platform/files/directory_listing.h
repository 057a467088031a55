#pragma once
// Prints a directory listing into the console's text window: the drive
// line, the entries four to a row, and the free-space line.

#include <cstdint>

#include "platform/terminal/console.h"
#include "platform/disks/drives.h"
#include "platform/text.h"

namespace vs {

// The drive line: the drive, ":\" and its current directory.
void printDriveLine(Console& console, char drive, const Text& currentDir);
// The entries and the free-space line after the drive line; an empty
// listing raises 53 "File not found".
void printListingEntries(Console& console, const DirectoryListing& listing);
// Both.
void printDirectoryListing(Console& console, char drive, const Text& currentDir,
                           const DirectoryListing& listing);

// Free bytes as the listing reckons them: the cluster size as a signed
// 16-bit product, times the free clusters, wrapped to 32 bits.
std::int32_t listingFreeBytes(const DirectoryListing& listing);

}  // namespace vs
