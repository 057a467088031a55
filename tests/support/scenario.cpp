#include "scenario.h"

#include "platform/channel_file_store.h"
#include "platform/drives.h"
#include "platform/memory_host_files.h"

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

class ScenarioFiles {
 public:
  explicit ScenarioFiles(Console& console) : store(host, drives, console, kCurrentDirectory) {
    host.makeDirectory(kCurrentDirectory);
  }
  MemoryHostFiles host;
  FakeDiskDrives drives;
  ChannelFileStore store;
};

Scenario::Scenario()
    : disk_(std::make_unique<ScenarioFiles>(console)),
      files(disk_->store),
      trap(console, keyboard, clock, files),
      runner(Services{console, keyboard, clock, files, shell, trap}) {
  registerFlows(runner);
}

Scenario::~Scenario() = default;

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

void Scenario::putFile(const std::string& name, const std::string& bytes) { disk_->host.putFile(pathOf(name), bytes); }

std::optional<std::string> Scenario::file(const std::string& name) const { return disk_->host.file(pathOf(name)); }

void Scenario::setReadOnly(const std::string& name) { disk_->host.setWritable(pathOf(name), false); }

void Scenario::prepareNormalStart(const std::string& stored) {
  putFile("LASTVOL.NUM", stored);
  clock.step = 100;
}

}  // namespace vs::testing
