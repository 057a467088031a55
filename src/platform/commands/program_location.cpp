#include "platform/commands/program_location.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/disks/drive_report.h"

// The path from the configured bindir to the configured libexecdir's
// folder of the bundled commands, set by the build.
#ifndef VOLSTAMP_COMMANDS_FROM_BINDIR
#define VOLSTAMP_COMMANDS_FROM_BINDIR "../libexec/volstamp"
#endif

namespace vs {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCommands[] = {"COMMAND.COM", "LABEL.COM"};

bool isProgram(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : separator) + printable(item);
  return text;
}

}  // namespace

BundledCommands locateBundledCommands(const fs::path& programDirectory) {
  BundledCommands found;
  for (const fs::path& candidate : {programDirectory / "libexec" / "volstamp",
                                    (programDirectory / VOLSTAMP_COMMANDS_FROM_BINDIR).lexically_normal()}) {
    std::string folder = candidate.string();
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    found.looked.push_back(folder);
    if (!found.directory && isProgram(candidate / kCommands[0])) found.directory = folder;
  }
  for (const char* command : kCommands)
    if (!found.directory || !isProgram(fs::path(*found.directory) / command)) found.missing.push_back(command);
  return found;
}

BundledCommands locateBundledCommands() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    BundledCommands none;
    none.missing.assign(std::begin(kCommands), std::end(kCommands));
    return none;
  }
  return locateBundledCommands(exe.parent_path());
}

void ensureComspec(const BundledCommands& commands) {
  if (std::getenv("COMSPEC") != nullptr || !commands.directory) return;
  ::setenv("COMSPEC", (*commands.directory + "/COMMAND.COM").c_str(), 0);
}

std::string bundledCommandsReport(const BundledCommands& commands, const char* comspec) {
  std::string text = "Bundled commands: ";
  if (!commands.directory)
    text += "not found (looked in " + joined(commands.looked, " and ") +
            "): C and V cannot run LABEL.COM and VOL; reinstall volstamp";
  else if (!commands.missing.empty())
    text += printable(*commands.directory) + ", but " + joined(commands.missing, " and ") +
            " missing or not executable there: reinstall volstamp";
  else
    text += printable(*commands.directory) + " (COMMAND.COM, LABEL.COM)";
  text += "\n";
  if (comspec != nullptr) {
    const bool runs = isProgram(comspec);
    text += "COMSPEC names " + printable(comspec) + " as the interpreter" +
            (runs ? std::string(", used instead") : std::string(", which is no program that can be run")) + "\n";
  }
  return text;
}

std::string interpreterFailureMessage(const std::string& path, int error, const BundledCommands& commands,
                                      bool comspecGiven) {
  std::string text = "volstamp: the command interpreter " + printable(path) + " could not be started (" +
                     std::strerror(error) + "): C wrote no label and V read no disk.";
  if (comspecGiven)
    text += " COMSPEC names it: set COMSPEC to a command interpreter, or unset it to use the bundled one.";
  else if (!commands.directory)
    text += " The bundled commands were looked for in " + joined(commands.looked, " and ") +
            ": reinstall volstamp, or set COMSPEC to a command interpreter.";
  else
    text += " Reinstall volstamp, or set COMSPEC to a command interpreter.";
  return text + "\n";
}

}  // namespace vs
