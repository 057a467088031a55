#pragma once
// File channels, directory listings and name handling.
//
// The application names files as the system would ("LASTVOL.NUM",
// "TEMPOR.FIL", "A:"); every failure is raised as an error number.

#include <cstdint>

#include "platform/text.h"

namespace vs {

class FileStore {
 public:
  virtual ~FileStore() = default;

  virtual void openRecordFile(const Text& name, int channel, int recordLength) = 0;
  virtual void openForReading(const Text& name, int channel) = 0;
  virtual std::int32_t fileLength(int channel) = 0;
  virtual void putRecord(int channel, std::int32_t record, const Text& text) = 0;
  virtual Text getRecord(int channel, std::int32_t record) = 0;
  virtual Text readBytes(int count, int channel) = 0;
  virtual void closeChannel(int channel) = 0;
  virtual void deleteFiles(const Text& pattern) = 0;
  // Prints the listing of the directory named by the pattern at the
  // console's cursor, within the current text window.
  virtual void listFiles(const Text& pattern) = 0;
  // Closes every open channel; failures are ignored (the program is ending).
  virtual void closeAll() = 0;

  // A command is about to make the file for the program (the disk view's
  // report). Until deleteFiles takes it away, removeTemporaryFiles removes
  // it when the program ends some other way: only a plain file that was not
  // there before this call (a file that was there stays), never through a
  // link, never one with the read-only attribute. A file that was there
  // and is unchanged since this call is not the command's: openForReading
  // then finds no file (53). Never fails.
  virtual void expectTemporaryFile(const Text& name) = 0;
  // At the end of the program, on every way out; failures are ignored.
  virtual void removeTemporaryFiles() = 0;
};

class CommandShell {
 public:
  virtual ~CommandShell() = default;
  // Runs one command line through the command interpreter and waits for it.
  virtual void runCommand(const Text& commandLine) = 0;
};

}  // namespace vs
