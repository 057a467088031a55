#pragma once
// What every flow works with: the state record and the platform services.

#include "flow/app_state.h"
#include "platform/disks/disk_changer.h"
#include "platform/terminal/console.h"
#include "platform/error_trap.h"
#include "platform/files/file_store.h"
#include "platform/terminal/keyboard.h"

namespace vs {

class StepRunner;

struct Services {
  Console& console;
  Keyboard& keyboard;
  Clock& clock;
  FileStore& files;
  CommandShell& shell;
  ErrorTrap& trap;
  // The stack drives' images: the terminate dialog saves where they are.
  DiskChanger& changer;
};

struct App : AppState, Services {
  App(const Services& services, StepRunner& stepRunner) : Services(services), runner(stepRunner) {}

  // The drive labeling writes to ("" while none is chosen): driveLetter,
  // except while drive selection polls, when every key polled passes
  // through driveLetter and the drive chosen before still holds.
  Text labelingDrive() const {
    return driveLetter == "A" || driveLetter == "B" ? driveLetter : driveBeforeSelection;
  }

  // One keyboard poll, upper case.
  Text poll() { return upperCase(keyboard.pollKey()); }
  // "Writing a text at a row and column": move there, write it, end the line.
  void writeAt(int row, int column, const Text& text) {
    console.moveCursor(row, column);
    console.printLine(text);
  }

  StepRunner& runner;
};

}  // namespace vs
