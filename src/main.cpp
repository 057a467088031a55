// VOLSTAMP: writes sequentially numbered volume labels onto FAT floppy disks.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "flow/flows.h"
#include "labeling/stored_number_file.h"
#include "platform/files/channel_file_store.h"
#include "platform/files/counter_lock.h"
#include "platform/disks/disk_drives.h"
#include "platform/files/posix_host_files.h"
#include "platform/files/working_directory.h"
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
    std::cout << "volstamp " VOLSTAMP_VERSION "\n";
    return 0;
  }
  // "--help extra" blames "extra": the first argument that is not accepted.
  const bool firstAccepted = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0;
  std::cerr << "volstamp: unexpected argument '" << argv[firstAccepted ? 2 : 1] << "'\n" << kUsage;
  return 2;
}

int run() {
  using namespace vs;
  const std::string directory = workingDirectory();
  // Settled before anything is drawn or written: a second program on the
  // same LASTVOL.NUM touches nothing.
  CounterLock counterLock;
  if (const auto holder = counterLock.claim(directory, stored_number::kFileName)) {
    std::cerr << counterInUseMessage(directory, stored_number::kFileName, *holder);
    return 1;
  }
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
  ChannelFileStore files(host, drives, console, directory);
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
  files.removeTemporaryFiles();
  display.finish();
  session.restore();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = handleArguments(argc, argv)) return *status;
  return run();
}
