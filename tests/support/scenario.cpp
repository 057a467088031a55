/*
 * Runs the program's flows inside a test by joining scripted keys and clock to a file store and a
 * command shell picked by platform. ScenarioFiles owns the store and the directory behind it, in
 * memory or on disk. A run ends by exception: ProgramExit carries the status out, and
 * ScriptExhausted means the keys ran out first.
 */
#include "scenario.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/files/channel_file_store.h"
#include "platform/disks/disk_change_keys.h"
#include "platform/disks/disk_drives.h"
#include "platform/disks/drives.h"
#include "platform/files/memory_host_files.h"
#include "platform/files/posix_host_files.h"
#include "platform/commands/pty_command_shell.h"
#include "temp_host_directory.h"

namespace vs::testing {

namespace {

constexpr const char* kCurrentDirectory = "/volstamp";

// Drives A and B with a fixed root directory.
class FakeDiskDrives : public DiskDrives {
 public:
  bool isDiskDrive(char letter) const override { return letter == 'A' || letter == 'B'; }
  DirectoryListing listRoot(char) override { return listing; }
  DirectoryListing listing{{{"README", "", 0x20}}, 512, 1, 2847};
};

std::string pathOf(const std::string& name) { return std::string(kCurrentDirectory) + "/" + name; }

}  // namespace

// Exactly one of memory and real is set, and the methods choose their backend by testing memory.
class ScenarioFiles {
 public:
  ScenarioFiles(Console& console, Platform platform) {
    if (platform == Platform::InMemory) {
      memory = std::make_unique<MemoryHostFiles>();
      memory->makeDirectory(kCurrentDirectory);
      store = std::make_unique<ChannelFileStore>(*memory, fakeDrives, console, kCurrentDirectory);
    } else {
      // The interpreter runs in the program's working directory, which is
      // the current drive's directory.
      real = std::make_unique<TempDirectory>();
      // With a null buffer getcwd allocates the string, which the destructor frees. The working
      // directory belongs to the whole process, so RealDisks scenarios that overlap must end in
      // reverse order of their construction.
      previousDirectory = ::getcwd(nullptr, 0);
      if (::chdir(real->path().c_str()) != 0) throw std::runtime_error("chdir");
      store = std::make_unique<ChannelFileStore>(posix, mappedDrives, console, real->path());
    }
  }
  ~ScenarioFiles() {
    // The store goes first, then the process leaves the temporary directory; real is destroyed
    // only after this body, so the directory is no longer the current one when it is removed.
    store.reset();
    if (previousDirectory) {
      [[maybe_unused]] int ignored = ::chdir(previousDirectory);
      std::free(previousDirectory);
    }
  }

  void put(const std::string& name, const std::string& bytes) {
    if (memory)
      memory->putFile(pathOf(name), bytes);
    else
      real->write(name, bytes);
  }
  std::optional<std::string> get(const std::string& name) const {
    return memory ? memory->file(pathOf(name)) : real->read(name);
  }
  void makeReadOnly(const std::string& name) {
    if (memory)
      memory->setWritable(pathOf(name), false);
    else
      real->setMode(name, 0444);
  }

  std::unique_ptr<MemoryHostFiles> memory;
  FakeDiskDrives fakeDrives;
  std::unique_ptr<TempDirectory> real;
  PosixHostFiles posix;
  MappedDiskDrives mappedDrives;
  char* previousDirectory = nullptr;
  std::unique_ptr<ChannelFileStore> store;
};

namespace {

// Returns a reference either to the fake or to the shell it has just stored in real, so real must
// already be constructed and must outlive the result.
CommandShell& shellFor(Platform platform, FakeShell& fake, std::unique_ptr<CommandShell>& real, Console& console,
                       Keyboard& keyboard) {
  if (platform == Platform::InMemory) return fake;
  real = std::make_unique<PtyCommandShell>(console, keyboard);
  return *real;
}

}  // namespace

// Members are built in the order the header declares them, and that order matters: realShell_ has
// to exist before shellFor assigns it, and disk_ before files binds to its store. A label command
// passes through labelShell_ to observedShell_, which calls the chosen shell and then
// afterCommand.
Scenario::Scenario(Platform platform)
    : observedShell_(shellFor(platform, shell, realShell_, console, keyboard), *this),
      labelShell_(observedShell_, changer),
      disk_(std::make_unique<ScenarioFiles>(console, platform)),
      files(*disk_->store),
      trap(console, keyboard, clock, files),
      runner(Services{console, keyboard, clock, files, labelShell_, trap, changer}) {
  registerFlows(runner);
  // The drive is handed over as a callable, because the app's labeling drive can change while
  // flows run.
  keyboard.handleKeysBeneath(diskChangeKeys(changer, [this] { return runner.app().labelingDrive(); }));
}

// Defined here, where ScenarioFiles is complete, as unique_ptr needs that to delete it.
Scenario::~Scenario() = default;

// Arms the handler itself because the flow is entered without going through StartUp. Exceptions
// other than the two caught here reach the test.
std::optional<int> Scenario::runFrom(Target target) {
  try {
    runner.armWithHandler(FlowId::ErrorPrompt);
    runner.run(target);
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const ScriptExhausted&) {
    return std::nullopt;
  }
}

std::optional<int> Scenario::run() {
  try {
    runner.run({FlowId::StartUp});
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const ScriptExhausted&) {
    return std::nullopt;
  }
}

std::string Scenario::trimmedRow(int r) const {
  std::string text = row(r);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void Scenario::putFile(const std::string& name, const std::string& bytes) { disk_->put(name, bytes); }

std::optional<std::string> Scenario::file(const std::string& name) const { return disk_->get(name); }

// Only an InMemory scenario has this object; under RealDisks the pointer is null.
MemoryHostFiles& Scenario::memoryHost() { return *disk_->memory; }

void Scenario::setReadOnly(const std::string& name) { disk_->makeReadOnly(name); }

void Scenario::prepareNormalStart(const std::string& stored) {
  putFile("LASTVOL.NUM", stored);
  // The step is in hundredths of a second, so 100 is one second.
  clock.step = 100;
}

}  // namespace vs::testing
