#pragma once
// The command shell of a program whose drives may hold stacks of images:
// after each label write that the labeling step's command tried on a stack
// drive (" LABEL.COM A:00000000001 exit"), the next image goes into that
// drive, as if the user had taken the labeled disk out and put the next
// one in. That is so also when LABEL.COM failed, since the write was
// tried; but not when the interpreter could not be started at all (the
// failure that runCommand raises), since nothing was tried. Every other
// command line (the disk view's VOL) leaves the disks where they are.

#include <optional>
#include <string_view>

#include "platform/disks/disk_changer.h"
#include "platform/files/file_store.h"

namespace vs {

// The drive a label command line writes to: its first word is LABEL.COM
// (any case) and its second begins with the drive letter and a colon;
// nullopt for any other command line.
std::optional<char> labelCommandDrive(std::string_view commandLine);

class DiskChangingShell : public CommandShell {
 public:
  DiskChangingShell(CommandShell& shell, DiskChanger& changer) : shell_(shell), changer_(changer) {}
  void runCommand(const Text& commandLine) override;

 private:
  CommandShell& shell_;
  DiskChanger& changer_;
};

}  // namespace vs
