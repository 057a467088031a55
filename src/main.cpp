// VOLSTAMP: writes sequentially numbered volume labels onto FAT floppy disks.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "batch/batch_mode.h"
#include "check/check_mode.h"
#include "cli/program_options.h"
#include "cli/standard_output.h"
#include "flow/flows.h"
#include "labeling/stored_number_file.h"
#include "platform/files/channel_file_store.h"
#include "platform/files/counter_lock.h"
#include "platform/disks/disk_change_keys.h"
#include "platform/disks/disk_changer.h"
#include "platform/disks/disk_drives.h"
#include "platform/disks/drive_map.h"
#include "platform/disks/drive_report.h"
#include "platform/disks/floppy_detection.h"
#include "platform/disks/stack_status.h"
#include "platform/files/posix_host_files.h"
#include "platform/files/record_index.h"
#include "platform/files/standard_descriptors.h"
#include "platform/files/working_directory.h"
#include "platform/commands/disk_changing_shell.h"
#include "platform/commands/program_location.h"
#include "platform/commands/pty_command_shell.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal_clock.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_mode.h"

namespace {

// Puts the first image not labeled yet into each stack drive, as the record
// of labels written tells; false (with a message) when that record cannot be
// read, so that nobody labels over what it would have told.
bool startStacksAtFirstUnlabeled(vs::DriveMapChanger& changer) {
  if (changer.stackDrives().empty()) return true;
  const vs::RecordReading record = vs::FileRecordReader().read();
  if (record.state != vs::RecordReading::State::Unreadable) {
    changer.startAtFirstUnlabeled(record);
    return true;
  }
  std::cerr << "volstamp: " << vs::printable(record.path) << ": " << record.why.why
            << "; without the record of labels written the images of a stack labeled already cannot be told from "
               "the others. Make it readable, name another with VOLSTAMP_RECORD, or set VOLSTAMP_RECORD= to start "
               "without that memory.\n";
  return false;
}

// --drives: what drives A and B stand for, and the floppy drives found. A
// stack drive shows the image a start here would put in it.
int showDrives(vs::DriveMap& drives) {
  using namespace vs;
  DriveMapChanger changer(drives);
  if (!startStacksAtFirstUnlabeled(changer)) return 1;
  const auto stackOf = [](const MappedDrive& drive) -> std::optional<StackInDrive> {
    if (!drive.holdsStack()) return std::nullopt;
    return StackInDrive{&drive.stack->images, drive.stack->position};
  };
  std::cout << drivesReport(drives.assignments(), findFloppyDrives(systemRoot(), DiskProbe::Read), pathExists,
                            DriveStacks{stackOf(drives.a), stackOf(drives.b)})
            << "\n"
            << bundledCommandsReport(locateBundledCommands(), std::getenv("COMSPEC"));
  return 0;
}

int run(vs::DriveMap& mapped) {
  using namespace vs;
  exportDrives(mapped);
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
  const BundledCommands commands = locateBundledCommands();
  const bool comspecGiven = std::getenv("COMSPEC") != nullptr;
  ensureComspec(commands);
  // Each stack drive holds its first image not labeled yet.
  DriveMapChanger changer(mapped);
  if (!startStacksAtFirstUnlabeled(changer)) return 1;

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
  DiskChangingShell labelShell(shell, changer);
  ErrorTrap trap(console, keyboard, clock, files);
  StepRunner runner(Services{console, keyboard, clock, files, labelShell, trap, changer});
  if (!changer.stackDrives().empty()) {
    keyboard.handleKeysBeneath(diskChangeKeys(changer, [&runner] { return runner.app().labelingDrive(); }));
    changer.observe([&display](const std::vector<StackDriveState>& states) {
      display.showDriveStatus(stackStatusLine(states), stackTitle(states));
    });
  }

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
  if (const auto& unstarted = shell.unstarted())
    std::cerr << interpreterFailureMessage(unstarted->path, unstarted->error, commands, comspecGiven);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vs;
  // Before anything else: a closed descriptor must not be taken by the
  // first file the program opens.
  openMissingStandardDescriptors();
  ignoreFileSizeLimitSignal();
  const auto parsed = parseProgramOptions({argv + (argc > 0 ? 1 : 0), argv + argc});
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::cerr << usageErrorMessage(*error);
    return 2;
  }
  const ProgramOptions& options = std::get<ProgramOptions>(parsed);
  if (options.mode == ProgramMode::Help) {
    std::cout << usageText();
    return finishStandardOutput(0);
  }
  if (options.mode == ProgramMode::Version) {
    std::cout << "volstamp " VOLSTAMP_VERSION "\n";
    return finishStandardOutput(0);
  }
  const auto named = [](const DriveOption& option) {
    return option.given ? std::optional(option.paths) : std::nullopt;
  };
  DriveMap drives;
  if (const auto problem = settleDrives(NamedDrives{named(options.driveA), named(options.driveB)}, drives)) {
    std::cerr << "volstamp: " << problem->culprit << ": " << problem->why << "\n";
    return 2;
  }
  if (options.mode == ProgramMode::Drives) return finishStandardOutput(showDrives(drives));
  if (options.mode == ProgramMode::Batch) return runBatch(drives, options.count);
  if (options.mode == ProgramMode::Check) return runCheck(drives, options.csv ? CheckFormat::Csv : CheckFormat::Plain);
  return run(drives);
}
