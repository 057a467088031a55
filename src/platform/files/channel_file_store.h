#pragma once
// File channels over the host file system. The current drive "C" stands for
// a host directory given at construction (the program passes its working
// directory): "C:\LASTVOL.NUM" is <directory>/LASTVOL.NUM. Drives A and B
// are the disk drives; their files are not opened here (68), only their
// root directories listed.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/disks/drives.h"
#include "platform/files/file_store.h"
#include "platform/files/full_path.h"
#include "platform/files/host_files.h"

namespace vs {

class ChannelFileStore : public FileStore {
 public:
  static constexpr int kMaxChannel = 255;
  static constexpr std::size_t kReadBufferSize = 512;
  // The one record file that is saved through a link, when the file the
  // link leads to holds a counter record: the stored number file.
  static constexpr const char* kCounterFileName = "LASTVOL.NUM";
  static constexpr int kCounterRecordLength = 13;

  ChannelFileStore(HostFiles& host, DiskDrives& drives, Console& console, std::string hostDirectory);
  ~ChannelFileStore() override;
  ChannelFileStore(const ChannelFileStore&) = delete;
  ChannelFileStore& operator=(const ChannelFileStore&) = delete;

  void openRecordFile(const Text& name, int channel, int recordLength) override;
  void openForReading(const Text& name, int channel) override;
  std::int32_t fileLength(int channel) override;
  void putRecord(int channel, std::int32_t record, const Text& text) override;
  Text getRecord(int channel, std::int32_t record) override;
  Text readBytes(int count, int channel) override;
  void closeChannel(int channel) override;
  void deleteFiles(const Text& pattern) override;
  void listFiles(const Text& pattern) override;
  void closeAll() override;
  void expectTemporaryFile(const Text& name) override;
  void removeTemporaryFiles() override;

  // The name made into a full path as these services do it.
  FullPath fullPath(const Text& name, bool wildcardsInName) const;
  // Where a full path on the current drive lives on the host.
  std::string hostPath(const FullPath& path) const;

 private:
  enum class Mode { FixedRecord, SequentialInput };
  struct Channel {
    Mode mode = Mode::FixedRecord;
    int recordLength = 0;
    Text fullPath;
    HostFiles::Handle handle = -1;
    HostAccess access = HostAccess::ReadOnly;
    bool writeProtected = false;  // read only because the file system refused writing
    bool written = false;         // synced to stable storage when closed
    std::vector<std::uint8_t> buffer;
    std::size_t bufferPos = 0;
    std::uint64_t bufferStart = 0;  // file offset of buffer[0]
  };

  bool driveExists(char letter) const;
  FullPath pathForOpen(const Text& name, int channel);
  Channel& openChannel(int channel);
  Channel& recordChannel(int channel, std::int32_t record);
  void checkDirectoryExists(const std::string& path, HostOperation op);
  void createEmpty(const std::string& path);
  void openReadWrite(const std::string& path, LinkedFile linked, Channel& c);
  void readZeroFilled(Channel& c, std::uint64_t offset, std::uint8_t* into, std::size_t count);
  void undoShortWrite(Channel& c, std::uint64_t offset, const std::vector<std::uint8_t>& before,
                      std::size_t written, std::optional<std::uint64_t> oldSize);
  void closeQuietly(int channel);
  DirectoryListing hostListing(const FullPath& path, const Text& pattern);

  HostFiles& host_;
  DiskDrives& drives_;
  Console& console_;
  std::string hostDirectory_;
  std::array<std::optional<Channel>, kMaxChannel + 1> channels_;
  struct Temporary {
    std::string hostPath;
    std::optional<HostIdentity> before;  // what had the name before the command (nullopt: nothing)
    std::optional<HostIdentity> beforeCommand;  // the same, before the latest command
  };
  std::map<Text, Temporary> temporaries_;  // by full path
};

}  // namespace vs
