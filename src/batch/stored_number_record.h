#pragma once
// LASTVOL.NUM for a batch, used through the same file channels as the
// program's screens use it: the start-up check (a file that is not one
// 13-byte record, or none at all, gets 00000000001 as its record), the
// load that G makes, and the save of the quit dialog (record 1 written in
// place, then flushed to the disk when the channel is closed).

#include <functional>
#include <string>

#include "platform/disks/disk_drives.h"
#include "platform/files/channel_file_store.h"
#include "platform/files/posix_host_files.h"
#include "platform/terminal/console.h"
#include "platform/text.h"

namespace vs {

class StoredNumberRecord {
 public:
  // The file LASTVOL.NUM of the host folder `directory`.
  explicit StoredNumberRecord(const std::string& directory);

  // Each gives 0, or the error number of the failure (the file is closed
  // again either way).
  int startupCheck();
  // `out` keeps what it held when the record cannot be loaded.
  int load(Text& out);
  int store(const Text& text);

 private:
  int use(const std::function<void()>& transfer);

  PosixHostFiles host_;
  MappedDiskDrives drives_;
  Display nothingShown_;  // the channels list no folders here
  Console console_{nothingShown_};
  ChannelFileStore files_;
};

}  // namespace vs
