#pragma once
// FAT images for tests, made and inspected by the tools nobody here wrote
// (mkfs.fat, mtools, fsck.fat, fatlabel, blkid) and by our mkfloppy.
//
// Every helper runs its tool directly (no shell) and fails the current test
// with the tool's output when the tool does not succeed.

#include <optional>
#include <string>
#include <vector>

#include "temp_host_directory.h"

namespace vs::testing {

// True when the program is on PATH.
bool haveTool(const std::string& name);
// The first of the names that is missing from PATH, or "" when all are there.
std::string missingTool(const std::vector<std::string>& names);

struct ToolResult {
  int status = -1;     // exit status; -1 when it did not exit normally
  std::string output;  // standard output and standard error together
};
// Runs argv (argv[0] looked up on PATH) and collects what it prints.
ToolResult runTool(const std::vector<std::string>& argv);

// A temporary directory removed with everything in it at the end.
using TempDir = TempDirectory;

// mkfs.fat -C IMAGE KB with the FAT size (12, 16, 32; 0: mkfs.fat decides)
// and further options such as {"-s", "64"}.
std::string makeFatImage(const TempDir& dir, const std::string& name, int kilobytes, int fatBits = 0,
                         const std::vector<std::string>& options = {});
// Our own mkfloppy IMAGE SIZE.
std::string makeFloppyImage(const TempDir& dir, const std::string& name, int kilobytes = 1440);

// mcopy a file holding `contents` to ::NAME, mmd ::NAME.
void putFile(const std::string& image, const std::string& name, const std::string& contents = "x");
void makeDirectory(const std::string& image, const std::string& name);
// mlabel -i IMAGE ::LABEL.
void mtoolsWriteLabel(const std::string& image, const std::string& label);

// What the referees read from the image.
std::optional<std::string> mtoolsLabel(const std::string& image);  // mlabel -s; nullopt: no label
std::optional<unsigned long> mtoolsSerial(const std::string& image);  // minfo's serial number
long long mdirFreeBytes(const std::string& image);                   // mdir's "bytes free"
std::string fatlabelLabel(const std::string& image);                 // fatlabel IMAGE
std::string blkidValue(const std::string& image, const std::string& tag);  // blkid -o value -s TAG
int fsckStatus(const std::string& image, std::string* output = nullptr);   // fsck.fat -n

// Bytes of an image file, read or patched in place (a missing file is
// created).
std::vector<unsigned char> readImageBytes(const std::string& image, std::size_t offset, std::size_t count);
void patchImage(const std::string& image, std::size_t offset, const std::vector<unsigned char>& bytes);

}  // namespace vs::testing
