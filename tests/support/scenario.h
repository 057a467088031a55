#pragma once
// A whole program run in-process: the real flows over scripted platform
// services, an inspectable screen and an in-memory current directory.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "flow/flows.h"
#include "flow/step_runner.h"
#include "platform/commands/disk_changing_shell.h"
#include "platform/disks/disk_changer.h"
#include "platform/error_trap.h"
#include "scripted_platform.h"

namespace vs::testing {

class ScenarioFiles;
}  // namespace vs::testing
namespace vs {
class MemoryHostFiles;
}
namespace vs::testing {

// Where a scenario's files, disks and commands are: all in memory with a
// recording command shell, or a real temporary current directory, the
// drives VOLSTAMP_DRIVE_A/B name and the bundled interpreter on a pty.
enum class Platform { InMemory, RealDisks };

class Scenario {
 public:
  explicit Scenario(Platform platform = Platform::InMemory);
  ~Scenario();

  // Runs the program from start-up; the exit status, or nothing when the
  // script ran out of keys first.
  std::optional<int> run();
  // Runs one flow from its start (or a label), with the trap armed.
  std::optional<int> runFrom(Target target);

  App& app() { return runner.app(); }
  // Screen text: a whole row, or `length` characters from row, column.
  std::string row(int r) const { return console.rowText(r); }
  std::string at(int r, int column, int length) const {
    return console.rowText(r).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
  }
  // The row with trailing blanks removed.
  std::string trimmedRow(int r) const;

  // The current directory.
  void putFile(const std::string& name, const std::string& bytes);
  std::optional<std::string> file(const std::string& name) const;
  void setReadOnly(const std::string& name);
  // The in-memory host, to make faults happen (InMemory scenarios only).
  MemoryHostFiles& memoryHost();

  // Start-up straight through the three-second pause: a stored number file
  // and a clock that moves one second a reading.
  void prepareNormalStart(const std::string& stored = std::string("\x0B\x00", 2) + "00000000001");

  RecordingDisplay display;
  Console console{display};
  ScriptedKeyboard keyboard;
  FakeClock clock;
  FakeShell shell;
  // No stack drive until a test gives one; F4 and Shift+F4 reach it from
  // the keyboard, and label commands through the shell, as in the program.
  MemoryDiskChanger changer;
  // Runs right after each command, before the flow goes on (to look at
  // the screen the command left).
  std::function<void(const Text& commandLine)> afterCommand;

 private:
  class ObservedShell : public CommandShell {
   public:
    ObservedShell(CommandShell& shell, Scenario& scenario) : shell_(shell), scenario_(scenario) {}
    void runCommand(const Text& commandLine) override {
      shell_.runCommand(commandLine);
      if (scenario_.afterCommand) scenario_.afterCommand(commandLine);
    }

   private:
    CommandShell& shell_;
    Scenario& scenario_;
  };

  std::unique_ptr<CommandShell> realShell_;
  ObservedShell observedShell_;
  DiskChangingShell labelShell_;
  std::unique_ptr<ScenarioFiles> disk_;

 public:
  FileStore& files;
  ErrorTrap trap;
  StepRunner runner;
};

}  // namespace vs::testing
