// VOLSTAMP: writes sequentially numbered volume labels onto FAT floppy disks.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "flow/flows.h"
#include "platform/files/channel_file_store.h"
#include "platform/disks/disk_drives.h"
#include "platform/files/posix_host_files.h"
#include "platform/files/standard_descriptors.h"
#include "platform/commands/program_location.h"
#include "platform/commands/pty_command_shell.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal_clock.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_mode.h"

namespace {

constexpr const char* kUsage =
    "Usage: volstamp [--help | --version]\n"
    "Writes sequentially numbered volume labels onto FAT floppy disks in drive A or B.\n"
    "Drives: VOLSTAMP_DRIVE_A and VOLSTAMP_DRIVE_B name the floppy device or image\n"
    "(default /dev/fd0 and /dev/fd1). Run without arguments in an 80x25 terminal.\n";

// Arguments: none, or --help / --version. Returns an exit status when the
// program is to end without running.
std::optional<int> handleArguments(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << kUsage;
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "volstamp 1.0.0\n";
    return 0;
  }
  std::cerr << "volstamp: unexpected argument '" << argv[1] << "'\n" << kUsage;
  return 2;
}

int run() {
  using namespace vs;
  if (const auto tooSmall = terminalTooSmallMessage()) {
    std::cerr << *tooSmall;
    return 1;
  }
  ensureComspec();

  TerminalSession session;
  session.open();
  TerminalDisplay display(STDOUT_FILENO, &session);
  Console console(display);
  display.attach(console);
  TerminalKeyboard keyboard(STDIN_FILENO, &display);
  SystemClock clock(&keyboard);
  MappedDiskDrives drives;
  PosixHostFiles host;
  ChannelFileStore files(host, drives, console, std::filesystem::current_path().string());
  PtyCommandShell shell(console, keyboard);
  ErrorTrap trap(console, keyboard, clock, files);
  StepRunner runner(Services{console, keyboard, clock, files, shell, trap});

  int status = 0;
  try {
    runVolstamp(runner);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  files.closeAll();
  display.finish();
  session.restore();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  vs::openMissingStandardDescriptors();
  if (const auto status = handleArguments(argc, argv)) return *status;
  return run();
}
