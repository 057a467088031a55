#pragma once
// File channels over either host backend, for tests that must hold on both:
// a real temporary directory through POSIX calls, or the in-memory host.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/channel_file_store.h"
#include "platform/terminal/console.h"
#include "platform/failure.h"
#include "platform/files/memory_host_files.h"
#include "platform/files/posix_host_files.h"
#include "temp_host_directory.h"

namespace vs::testing {

// The current directory of drive C on one of the backends.
class HostBackend {
 public:
  virtual ~HostBackend() = default;
  virtual HostFiles& host() = 0;
  virtual std::string directory() const = 0;
  virtual void put(const std::string& name, const std::string& bytes) = 0;
  virtual std::optional<std::string> read(const std::string& name) const = 0;
  // Takes the write bits away from a file or directory ("" is the directory itself).
  virtual void makeReadOnly(const std::string& name) = 0;
  virtual void makeDirectory(const std::string& name) = 0;
  virtual void removeCurrentDirectory() = 0;
};

class PosixBackend : public HostBackend {
 public:
  HostFiles& host() override { return host_; }
  std::string directory() const override { return dir_.path(); }
  void put(const std::string& name, const std::string& bytes) override { dir_.write(name, bytes); }
  std::optional<std::string> read(const std::string& name) const override { return dir_.read(name); }
  void makeReadOnly(const std::string& name) override { dir_.setMode(name, name.empty() ? 0555 : 0444); }
  void makeDirectory(const std::string& name) override { std::filesystem::create_directory(dir_.file(name)); }
  void removeCurrentDirectory() override { std::filesystem::remove_all(dir_.path()); }

 private:
  TempDirectory dir_;
  PosixHostFiles host_;
};

class MemoryBackend : public HostBackend {
 public:
  MemoryBackend() { memory.makeDirectory(kDirectory); }
  HostFiles& host() override { return memory; }
  std::string directory() const override { return kDirectory; }
  void put(const std::string& name, const std::string& bytes) override { memory.putFile(path(name), bytes); }
  std::optional<std::string> read(const std::string& name) const override { return memory.file(path(name)); }
  void makeReadOnly(const std::string& name) override { memory.setWritable(name.empty() ? kDirectory : path(name), false); }
  void makeDirectory(const std::string& name) override { memory.makeDirectory(path(name)); }
  void removeCurrentDirectory() override { memory.removeDirectory(kDirectory); }

  static std::string path(const std::string& name) { return std::string(kDirectory) + "/" + name; }
  static constexpr const char* kDirectory = "/work/cwd";
  MemoryHostFiles memory;
};

// Drives A and B with a listing to hand out.
class ListedDrives : public DiskDrives {
 public:
  bool isDiskDrive(char letter) const override { return letter == 'A' || letter == 'B'; }
  DirectoryListing listRoot(char letter) override {
    listedDrive = letter;
    if (failure) raiseError(*failure);
    return listing;
  }
  DirectoryListing listing;
  std::optional<int> failure;
  char listedDrive = 0;
};

// The error number an action raises, 0 when it succeeds.
inline int failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& f) {
    return f.number;
  }
  return 0;
}

using BackendFactory = std::function<std::unique_ptr<HostBackend>()>;

struct NamedBackend {
  std::string name;
  BackendFactory make;
};
// Test names say which backend; the parameter itself prints as its name.
inline void PrintTo(const NamedBackend& backend, std::ostream* os) { *os << backend.name; }


inline std::vector<NamedBackend> bothBackends() {
  return {{"Posix", [] { return std::make_unique<PosixBackend>(); }},
          {"Memory", [] { return std::make_unique<MemoryBackend>(); }}};
}

class FileStoreOnBothBackends : public ::testing::TestWithParam<NamedBackend> {
 protected:
  std::unique_ptr<HostBackend> backend = GetParam().make();
  ListedDrives drives;
  Display display;
  Console console{display};
  ChannelFileStore files{backend->host(), drives, console, backend->directory()};
};

#define VOLSTAMP_ON_BOTH_BACKENDS(suite)                                          \
  INSTANTIATE_TEST_SUITE_P(Hosts, suite, ::testing::ValuesIn(bothBackends()),      \
                           [](const auto& backendInfo) { return backendInfo.param.name; })

}  // namespace vs::testing
