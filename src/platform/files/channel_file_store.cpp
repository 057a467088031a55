/*
 * Implements numbered file channels on top of HostFiles, translating names to host paths and errno
 * values to the program's error numbers, which are thrown as Failure. An open call checks the name
 * and channel, builds a Channel locally and stores it in channels_ only once the host has opened
 * the file; record and byte calls then look it up by number. Closing empties the slot before it
 * reports an error. Separately, temporaries_ remembers which file stood under a name before a
 * command ran, so that openForReading() and removeTemporaryFiles() can tell the command's output
 * from an older file.
 */
#include "platform/files/channel_file_store.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/failure.h"

namespace vs {
namespace {

constexpr std::uint8_t kEndOfFileMark = 26;

[[noreturn]] void raiseHost(int errnoValue, HostOperation op) { raiseError(hostErrorNumber(errnoValue, op)); }

bool isRefusal(int e) { return e == EACCES || e == EPERM || e == EROFS; }

// For example "/data/X" gives "/data", "/X" gives "/" and a bare "X" gives ".".
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Trailing slashes are removed because hostPath() appends a path that starts with its own:
// "/data//" becomes "/data". A lone "/" stays, and hostPath() treats it as empty.
ChannelFileStore::ChannelFileStore(HostFiles& host, DiskDrives& drives, Console& console, std::string hostDirectory)
    : host_(host), drives_(drives), console_(console), hostDirectory_(std::move(hostDirectory)) {
  while (hostDirectory_.size() > 1 && hostDirectory_.back() == '/') hostDirectory_.pop_back();
}

ChannelFileStore::~ChannelFileStore() { closeAll(); }

bool ChannelFileStore::driveExists(char letter) const { return letter == 'C' || drives_.isDiskDrive(letter); }

FullPath ChannelFileStore::fullPath(const Text& name, bool wildcardsInName) const {
  return makeFullPath(name, [this](char letter) { return driveExists(letter); }, wildcardsInName);
}

std::string ChannelFileStore::hostPath(const FullPath& path) const {
  std::string result = hostDirectory_ == "/" ? "" : hostDirectory_;
  // Skips the two characters of the drive, so "C:\SUB\X" under "/data" becomes "/data/SUB/X".
  for (char c : path.path.substr(2)) result += c == '\\' ? '/' : c;
  return result;
}

// Name and channel checks shared by both opens.
FullPath ChannelFileStore::pathForOpen(const Text& name, int channel) {
  FullPath path = fullPath(name, false);
  if (channel < 1 || channel > kMaxChannel) raiseError(err::BadFileNameOrNumber);
  if (channels_[static_cast<std::size_t>(channel)]) raiseError(err::FileAlreadyOpen);
  return path;
}

ChannelFileStore::Channel& ChannelFileStore::openChannel(int channel) {
  if (channel < 1 || channel > kMaxChannel || !channels_[static_cast<std::size_t>(channel)])
    raiseError(err::BadFileNameOrNumber);
  return *channels_[static_cast<std::size_t>(channel)];
}

// The record number is tested first, so a record below 1 is reported even for a closed channel,
// and the callers can turn record - 1 into an unsigned offset.
ChannelFileStore::Channel& ChannelFileStore::recordChannel(int channel, std::int32_t record) {
  if (record < 1) raiseError(err::BadRecordNumber);
  Channel& c = openChannel(channel);
  if (c.mode != Mode::FixedRecord) raiseError(err::BadFileMode);
  return c;
}

// A file reported missing may be missing because its directory is.
void ChannelFileStore::checkDirectoryExists(const std::string& path, HostOperation op) {
  // Returns normally when the directory is there; the caller then deals with the missing file
  // itself, by creating it or by reporting ENOENT.
  HostStatus dir;
  const int e = host_.status(parentOf(path), dir);
  if (e == ENOENT || e == ENOTDIR || (e == 0 && !dir.isDirectory)) raiseError(err::PathNotFound);
  if (e != 0) raiseHost(e, op);
}

void ChannelFileStore::createEmpty(const std::string& path) {
  HostStatus dir;
  if (const int e = host_.status(parentOf(path), dir)) raiseHost(e, HostOperation::Create);
  // A directory without write bits refuses new entries, for root as well.
  if (!dir.writable) raiseError(err::PathFileAccessError);
  const int e = host_.create(path);
  // The folder was there a moment ago; a create that finds no folder means
  // it has been removed (also while the program runs in it).
  if (e == ENOENT) raiseError(err::PathNotFound);
  // EEXIST is accepted: a file that appeared since the caller's status check is opened as it is.
  if (e != 0 && e != EEXIST) raiseHost(e, HostOperation::Create);
}

// Read and write, else write only, else read only: the first the system
// grants decides the channel's access. A file without write bits is read
// only whoever runs the program.
void ChannelFileStore::openReadWrite(const std::string& path, LinkedFile linked, Channel& c) {
  HostStatus st;
  if (const int e = host_.status(path, st)) raiseHost(e, HostOperation::Open);
  if (!st.isRegular) raiseError(err::PathFileAccessError);
  const HostAccess tries[] = {HostAccess::ReadWrite, HostAccess::WriteOnly, HostAccess::ReadOnly};
  int e = 0;
  for (HostAccess access : tries) {
    if (!st.writable && access != HostAccess::ReadOnly) continue;
    e = host_.open(path, access, linked, c.handle);
    if (e == 0) {
      c.access = access;
      return;
    }
    // Only a refusal moves on to the next access; any other error ends the open. EROFS is
    // remembered because putRecord() then reports PermissionDenied rather than PathFileAccessError
    // on a read-only channel.
    if (!isRefusal(e)) raiseHost(e, HostOperation::Open);
    if (e == EROFS) c.writeProtected = true;
  }
  raiseError(err::PathFileAccessError);
}

void ChannelFileStore::openRecordFile(const Text& name, int channel, int recordLength) {
  const FullPath path = pathForOpen(name, channel);
  if (recordLength <= 0) raiseError(err::IllegalFunctionCall);
  if (path.drive != 'C') raiseError(err::DeviceUnavailable);
  if (path.name().empty()) raiseError(err::BadFileName);

  const std::string file = hostPath(path);
  HostStatus st;
  const int e = host_.status(file, st);
  if (e == ENOENT) {
    checkDirectoryExists(file, HostOperation::Open);
    createEmpty(file);
  } else if (e != 0) {
    raiseHost(e, HostOperation::Open);
  }
  Channel c;
  c.mode = Mode::FixedRecord;
  c.recordLength = recordLength;
  c.fullPath = path.path;
  // The stored number file may be shared between folders through a link.
  const bool counter = path.name() == kCounterFileName && recordLength == kCounterRecordLength;
  openReadWrite(file, counter ? LinkedFile::CounterRecord : LinkedFile::ReadOnly, c);
  channels_[static_cast<std::size_t>(channel)] = std::move(c);
}

void ChannelFileStore::openForReading(const Text& name, int channel) {
  const FullPath path = pathForOpen(name, channel);
  if (path.drive != 'C') raiseError(err::DeviceUnavailable);
  if (path.name().empty()) raiseError(err::BadFileName);

  const std::string file = hostPath(path);
  // A file a command was to make, still the very file that was there
  // before it ran (the command could not replace it), is not what the
  // command made: it is read as no file at all.
  if (const auto t = temporaries_.find(path.path); t != temporaries_.end() && t->second.beforeCommand) {
    HostIdentity now;
    if (host_.identify(file, now) == 0 && now == *t->second.beforeCommand) raiseError(err::FileNotFound);
  }
  HostStatus st;
  const int e = host_.status(file, st);
  if (e == ENOENT) checkDirectoryExists(file, HostOperation::OpenForReading);
  if (e != 0) raiseHost(e, HostOperation::OpenForReading);
  if (!st.isRegular) raiseError(err::PathFileAccessError);
  Channel c;
  c.mode = Mode::SequentialInput;
  c.fullPath = path.path;
  if (const int oe = host_.open(file, HostAccess::ReadOnly, LinkedFile::ReadOnly, c.handle)) raiseHost(oe, HostOperation::OpenForReading);
  channels_[static_cast<std::size_t>(channel)] = std::move(c);
}

std::int32_t ChannelFileStore::fileLength(int channel) {
  Channel& c = openChannel(channel);
  std::uint64_t size = 0;
  if (const int e = host_.size(c.handle, size)) raiseHost(e, HostOperation::Read);
  // A file beyond 2 GiB must not pass for a short one.
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(std::min(size, kMax));
}

// Bytes past the end of the file read as zero, so a record beyond it has length 0 and getRecord()
// returns an empty text instead of failing.
void ChannelFileStore::readZeroFilled(Channel& c, std::uint64_t offset, std::uint8_t* into, std::size_t count) {
  std::size_t done = 0;
  if (const int e = host_.readAt(c.handle, offset, into, count, done)) raiseHost(e, HostOperation::Read);
  std::fill(into + done, into + count, std::uint8_t{0});
}

Text ChannelFileStore::getRecord(int channel, std::int32_t record) {
  Channel& c = recordChannel(channel, record);
  if (c.access == HostAccess::WriteOnly) raiseError(err::PathFileAccessError);
  // Records count from 1: record 3 of length 13 starts at 2 * 13 = 26. Widening before the
  // multiplication keeps large record numbers from overflowing 32 bits.
  const std::uint64_t offset = static_cast<std::uint64_t>(record - 1) * static_cast<std::uint64_t>(c.recordLength);
  std::uint8_t lengthBytes[2];
  readZeroFilled(c, offset, lengthBytes, 2);
  // The length is stored low byte first: bytes 5 and 1 mean 5 + 256 = 261. These two bytes count
  // towards the record, so a record length of 13 leaves 11 for the text.
  const std::size_t length = lengthBytes[0] | static_cast<std::size_t>(lengthBytes[1]) << 8;
  if (2 + length > static_cast<std::size_t>(c.recordLength)) raiseError(err::BadRecordLength);
  std::vector<std::uint8_t> bytes(length);
  readZeroFilled(c, offset + 2, bytes.data(), length);
  return Text(bytes.begin(), bytes.end());
}

void ChannelFileStore::putRecord(int channel, std::int32_t record, const Text& text) {
  Channel& c = recordChannel(channel, record);
  if (text.size() > 0xFFFF || 2 + text.size() > static_cast<std::size_t>(c.recordLength))
    raiseError(err::BadRecordLength);
  if (c.access == HostAccess::ReadOnly)
    raiseError(c.writeProtected ? err::PermissionDenied : err::PathFileAccessError);

  const std::uint64_t offset = static_cast<std::uint64_t>(record - 1) * static_cast<std::uint64_t>(c.recordLength);
  // Only the length and the text are written; what a longer old text left behind them stays in the
  // record, and getRecord() does not read that far.
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 + text.size());
  bytes.push_back(static_cast<std::uint8_t>(text.size() & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(text.size() >> 8));
  bytes.insert(bytes.end(), text.begin(), text.end());

  // What the record's bytes were, so that a write the disk takes only in
  // part can be undone: the file then holds the old record, never a mix.
  std::vector<std::uint8_t> before(bytes.size());
  std::size_t had = 0;
  // A write-only channel cannot be read, so its old bytes stay unknown and had remains 0;
  // undoShortWrite() can then only cut the file back to its old size.
  if (c.access == HostAccess::ReadWrite && host_.readAt(c.handle, offset, before.data(), before.size(), had) != 0)
    had = 0;
  before.resize(had);
  std::optional<std::uint64_t> oldSize;
  if (std::uint64_t s = 0; host_.size(c.handle, s) == 0) oldSize = s;

  std::size_t done = 0;
  const int e = host_.writeAt(c.handle, offset, bytes.data(), bytes.size(), done);
  if (e == 0 && done == bytes.size()) {
    c.written = true;
    // Adding bufferPos before the buffer is dropped keeps the reading position: with bufferStart
    // 512 and 10 bytes used, the next readBytes() refills from 522.
    c.bufferStart += c.bufferPos;  // read ahead may hold the old bytes
    c.buffer.clear();
    c.bufferPos = 0;
    return;
  }
  // An error before the first byte, other than a full disk, is raised as it is and leaves the
  // channel open. Everything else that gets here is undone and reported as DiskFull; the undo must
  // come before closeQuietly(), which ends the life of c.
  if (e != 0 && done == 0 && hostErrorNumber(e, HostOperation::Write) != err::DiskFull) raiseHost(e, HostOperation::Write);
  undoShortWrite(c, offset, before, done, oldSize);
  closeQuietly(channel);
  raiseError(err::DiskFull);
}

void ChannelFileStore::undoShortWrite(Channel& c, std::uint64_t offset, const std::vector<std::uint8_t>& before,
                                      std::size_t written, std::optional<std::uint64_t> oldSize) {
  if (written == 0) return;
  std::size_t ignored = 0;
  // Overwriting inside the file writes back as many old bytes as were replaced. Appending at 26 to
  // a 26-byte file has no old bytes, so if 4 were written, restore is 0 and the file is truncated
  // from 30 back to 26.
  const std::size_t restore = std::min(written, before.size());
  if (restore > 0) host_.writeAt(c.handle, offset, before.data(), restore, ignored);
  if (oldSize && *oldSize < offset + written) host_.truncate(c.handle, *oldSize);
  // Makes closeChannel() sync the restored bytes too.
  c.written = true;
}

Text ChannelFileStore::readBytes(int count, int channel) {
  if (count < 0) raiseError(err::IllegalFunctionCall);
  Channel& c = openChannel(channel);
  if (c.access == HostAccess::WriteOnly) raiseError(err::PathFileAccessError);
  Text result;
  result.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), kReadBufferSize));
  while (result.size() < static_cast<std::size_t>(count)) {
    if (c.bufferPos == c.buffer.size()) {
      c.bufferStart += c.buffer.size();
      c.buffer.resize(kReadBufferSize);
      c.bufferPos = 0;
      std::size_t done = 0;
      const int e = host_.readAt(c.handle, c.bufferStart, c.buffer.data(), kReadBufferSize, done);
      // Emptied on an error or at the end of the file, so bufferPos equals the size again and a
      // later call retries at the same offset.
      c.buffer.resize(e == 0 ? done : 0);
      if (e != 0) raiseHost(e, HostOperation::Read);
      if (done == 0) raiseError(err::InputPastEnd);
    }
    // The bytes before the end-of-file mark are used up; the mark stays.
    const std::uint8_t b = c.buffer[c.bufferPos];
    if (b == kEndOfFileMark) raiseError(err::InputPastEnd);
    result += static_cast<char>(b);
    ++c.bufferPos;
  }
  return result;
}

void ChannelFileStore::closeChannel(int channel) {
  if (channel < 1 || channel > kMaxChannel) return;
  auto& slot = channels_[static_cast<std::size_t>(channel)];
  if (!slot) return;
  const Channel c = std::move(*slot);
  slot.reset();  // freed whatever the system says
  // The handle is closed even if the sync failed, and the sync error is the one reported when both
  // fail.
  const int syncError = c.written ? host_.sync(c.handle) : 0;
  const int closeError = host_.close(c.handle);
  if (syncError != 0) raiseHost(syncError, HostOperation::Sync);
  if (closeError != 0) raiseHost(closeError, HostOperation::Close);
}

void ChannelFileStore::closeQuietly(int channel) {
  try {
    closeChannel(channel);
  } catch (const Failure&) {
  }
}

// Closed slots are passed over and a Failure from one channel does not stop the rest, which
// matters to the destructor, since it must not throw.
void ChannelFileStore::closeAll() {
  for (int n = 1; n <= kMaxChannel; ++n) closeQuietly(n);
}

void ChannelFileStore::expectTemporaryFile(const Text& name) {
  try {
    const FullPath path = fullPath(name, false);
    if (path.drive != 'C' || path.name().empty()) return;
    const std::string file = hostPath(path);
    HostIdentity now;
    const int e = host_.identify(file, now);
    const std::optional<HostIdentity> there = e == 0 ? std::optional(now) : std::nullopt;
    if (const auto known = temporaries_.find(path.path); known != temporaries_.end()) {
      // Expected again before it was deleted: what was there at first
      // still decides the removal, what is there now the reading.
      known->second.beforeCommand = there;
      return;
    }
    // An entry is made only when the earlier state is known, either a file or certainly nothing;
    // without an entry removeTemporaryFiles() leaves the name alone.
    if (e == 0 || e == ENOENT) temporaries_[path.path] = {file, there, there};
    // Anything else: what is there could not be told apart from a new file.
  } catch (const Failure&) {
  }
}

void ChannelFileStore::removeTemporaryFiles() {
  for (const auto& [fullName, temporary] : temporaries_) {
    bool open = false;
    for (const auto& c : channels_) open = open || (c && c->fullPath == fullName);
    HostIdentity now;
    HostStatus st;
    // An empty before compares unequal to any identity, so a file made where there was none can be
    // removed, while the very file that was there first is kept.
    if (open || host_.identify(temporary.hostPath, now) != 0 || !now.plainFile || now == temporary.before) continue;
    if (host_.status(temporary.hostPath, st) != 0 || !st.writable) continue;
    host_.remove(temporary.hostPath);
  }
  temporaries_.clear();
}

}  // namespace vs
