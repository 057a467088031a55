// File channels on the host: records in the 13-byte layout, sequential
// input, channel checks and the read-only cases, on both host backends.

#include <gtest/gtest.h>

#include "file_store_fixture.h"

#include <filesystem>
#include <fstream>

namespace vs::testing {
namespace {

// The 13 bytes expected on the host for the number 1: the length 11 in two bytes, low byte first,
// then the text. The tables below build their variants from it.
const std::string kFirstRecord = std::string("\x0B\x00", 2) + "00000000001";

using RecordFiles = FileStoreOnBothBackends;
VOLSTAMP_ON_BOTH_BACKENDS(RecordFiles);

// Opening for records creates a missing file at once, before anything is put, and gives it the
// upper-case form of the name asked for.
TEST_P(RecordFiles, OpeningAMissingFileCreatesItEmpty) {
  files.openRecordFile("lastvol.num", 1, 13);
  EXPECT_EQ(files.fileLength(1), 0);
  files.closeChannel(1);
  EXPECT_EQ(backend->read("LASTVOL.NUM"), "");  // upper case on the host
}

TEST_P(RecordFiles, PutRecordWritesOnlyLengthAndText) {
  struct Case {
    const char* name;
    // No value means that the file is not stored beforehand.
    std::optional<std::string> before;
    std::string text;
    int failure;
    std::string after;
  };
  // A put writes 2 bytes of length and then the text, with no padding: XY over abc gives 4 bytes,
  // not 13. In the 20-byte file bytes 0 to 12 are replaced and the last 7 stay. Twelve characters
  // would need 14 bytes, one more than the record has, and are refused before the file is touched.
  const Case cases[] = {
      {"missing file", std::nullopt, "00000000001", 0, kFirstRecord},
      {"20-byte file keeps bytes 13 to 19", std::string(20, '#'), "00000000001", 0,
       kFirstRecord + std::string(7, '#')},
      {"empty text writes the two length bytes", std::string(13, '#'), "", 0,
       std::string("\0\0", 2) + std::string(11, '#')},
      {"short file grows to what was written", "abc", "XY", 0, std::string("\x02\x00XY", 4)},
      {"12 characters are too long", std::string(5, '#'), "000000000001", err::BadRecordLength,
       std::string(5, '#')},
  };
  for (const Case& c : cases) {
    // The cases share one directory and a case without a value removes nothing, so the
    // missing-file case works only as the first of the table.
    if (c.before) backend->put("LASTVOL.NUM", *c.before);
    files.openRecordFile("LASTVOL.NUM", 1, 13);
    EXPECT_EQ(failureOf([&] { files.putRecord(1, 1, c.text); }), c.failure) << c.name;
    files.closeChannel(1);
    EXPECT_EQ(backend->read("LASTVOL.NUM"), c.after) << c.name;
  }
}

// Reading is lenient about missing bytes and strict about the length: a record that is absent or
// cut short still gives a text, while a length above 11 is an error.
TEST_P(RecordFiles, GetRecordReadsWhatTheFileHolds) {
  struct Case {
    const char* name;
    std::string bytes;
    std::int32_t record;
    int failure;
    std::string text;
  };
  // Record 2 starts at byte 13, where the 13-byte file ends, so it reads as empty. A text
  // announced as 5 bytes with 2 present is filled up with zero bytes. The plain text line starts
  // with two 0 characters, which as a length are 0x3030 or 12336, far above 11. The literal before
  // AB is split because A and B would count as hex digits of the escape.
  const Case cases[] = {
      {"stored label", kFirstRecord, 1, 0, "00000000001"},
      {"empty file", "", 1, 0, ""},
      {"record beyond the end", kFirstRecord, 2, 0, ""},
      {"length 0", std::string("\0\0zzz", 5), 1, 0, ""},
      {"file ends inside the text", std::string("\x05\x00" "AB", 4), 1, 0, std::string("AB\0\0\0", 5)},
      {"length above 11", std::string("\x0C\x00", 2) + std::string(11, 'x'), 1, err::BadRecordLength, "kept"},
      {"plain text line", "00000000001\r\n", 1, err::BadRecordLength, "kept"},
  };
  for (const Case& c : cases) {
    backend->put("LASTVOL.NUM", c.bytes);
    files.openRecordFile("LASTVOL.NUM", 1, 13);
    // The text is assigned only when getRecord returns, so this value shows that a failure
    // delivered nothing.
    std::string text = "kept";
    EXPECT_EQ(failureOf([&] { text = files.getRecord(1, c.record); }), c.failure) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    files.closeChannel(1);
  }
}

// The record stores raw bytes: zero, 0xFF and 0x1A come back as they went in, although 0x1A ends
// sequential input.
TEST_P(RecordFiles, StoredTextsLoadBackUnchanged) {
  const std::string texts[] = {"00000000001", "", "A", std::string("\0\xFF\x1A z", 5), "99999999999"};
  // All texts go into the same file. The empty one follows 11 characters, which stay in the file
  // behind it, and the length of 0 has to hide them.
  for (const std::string& text : texts) {
    files.openRecordFile("LASTVOL.NUM", 1, 13);
    files.putRecord(1, 1, text);
    files.closeChannel(1);
    files.openRecordFile("LASTVOL.NUM", 1, 13);
    EXPECT_EQ(files.getRecord(1, 1), text);
    files.closeChannel(1);
  }
}

// Where a call is wrong in two ways, the order of the checks decides which error comes out.
// Channel 1 is open for records, 2 for sequential input, and 3 and 9 are closed.
TEST_P(RecordFiles, ChannelChecksComeInTheirOrder) {
  backend->put("TEMPOR.FIL", "Volume in drive A has no label\r\n");
  files.openRecordFile("LASTVOL.NUM", 1, 13);
  files.openForReading("TEMPOR.FIL", 2);
  struct Case {
    const char* name;
    std::function<void()> action;
    int failure;
  };
  // Record number -1 on closed channel 9 reports the record number, and a count of -1 on it
  // reports the count, so both are checked before the channel. Channel numbers run from 1 to 255;
  // outside that range they fail just as closed ones do.
  const Case cases[] = {
      {"record 0", [&] { files.putRecord(1, 0, "x"); }, err::BadRecordNumber},
      {"record number before channel", [&] { files.getRecord(9, -1); }, err::BadRecordNumber},
      {"closed channel", [&] { files.putRecord(9, 1, "x"); }, err::BadFileNameOrNumber},
      {"channel 0", [&] { files.getRecord(0, 1); }, err::BadFileNameOrNumber},
      {"channel 256", [&] { files.fileLength(256); }, err::BadFileNameOrNumber},
      {"record access on sequential input", [&] { files.putRecord(2, 1, "x"); }, err::BadFileMode},
      {"get on sequential input", [&] { files.getRecord(2, 1); }, err::BadFileMode},
      {"open on an open channel", [&] { files.openRecordFile("OTHER.NUM", 1, 13); }, err::FileAlreadyOpen},
      {"open for reading on an open channel", [&] { files.openForReading("TEMPOR.FIL", 2); }, err::FileAlreadyOpen},
      {"open channel 0", [&] { files.openRecordFile("OTHER.NUM", 0, 13); }, err::BadFileNameOrNumber},
      {"open channel 256", [&] { files.openForReading("TEMPOR.FIL", 256); }, err::BadFileNameOrNumber},
      {"record length 0", [&] { files.openRecordFile("OTHER.NUM", 3, 0); }, err::IllegalFunctionCall},
      {"negative count before channel", [&] { files.readBytes(-1, 9); }, err::IllegalFunctionCall},
      {"read from a closed channel", [&] { files.readBytes(1, 9); }, err::BadFileNameOrNumber},
      {"open a file on drive A", [&] { files.openRecordFile("A:LASTVOL.NUM", 3, 13); }, err::DeviceUnavailable},
      {"open a file on drive Z", [&] { files.openForReading("Z:TEMPOR.FIL", 3); }, err::DeviceUnavailable},
      {"open with a wildcard", [&] { files.openRecordFile("*.NUM", 3, 13); }, err::BadFileName},
      {"open a missing file for reading", [&] { files.openForReading("NONE.FIL", 3); }, err::FileNotFound},
      {"open in a missing directory", [&] { files.openForReading("SUB\\NONE.FIL", 3); }, err::PathNotFound},
      {"create in a missing directory", [&] { files.openRecordFile("SUB\\NEW.NUM", 3, 13); }, err::PathNotFound},
  };
  // The cases run in turn on the same channels, which works because each of them fails and changes
  // nothing.
  for (const Case& c : cases) EXPECT_EQ(failureOf(c.action), c.failure) << c.name;
  EXPECT_FALSE(backend->read("OTHER.NUM")) << "failed opens create nothing";
  EXPECT_EQ(failureOf([&] { files.fileLength(3); }), err::BadFileNameOrNumber) << "failed opens leave the channel closed";
}

TEST_P(RecordFiles, ClosingAClosedChannelDoesNothing) {
  files.closeChannel(1);
  files.closeChannel(0);
  // Closing accepts even numbers that no channel can have, where other calls fail with
  // BadFileNameOrNumber.
  files.closeChannel(300);
  files.openRecordFile("LASTVOL.NUM", 1, 13);
  files.closeChannel(1);
  files.closeChannel(1);
  EXPECT_EQ(failureOf([&] { files.fileLength(1); }), err::BadFileNameOrNumber);
  files.openRecordFile("LASTVOL.NUM", 1, 13);  // the number is free again
}

// Channel 255 is the highest number, so a loop that stopped one short would leave it open.
TEST_P(RecordFiles, CloseAllFreesEveryChannel) {
  files.openRecordFile("ONE.NUM", 1, 13);
  files.openRecordFile("TWO.NUM", 255, 13);
  files.putRecord(255, 1, "2");
  files.closeAll();
  EXPECT_EQ(failureOf([&] { files.fileLength(1); }), err::BadFileNameOrNumber);
  EXPECT_EQ(failureOf([&] { files.fileLength(255); }), err::BadFileNameOrNumber);
  // The record was put but its channel never closed by itself, so closeAll has to bring it to the
  // file. The literal is split because the 2 would otherwise become part of the hex escape.
  EXPECT_EQ(backend->read("TWO.NUM"), std::string("\x01\x00" "2", 3));
}

// The open succeeds with reading alone, so the missing right shows up at the first put and not
// before.
TEST_P(RecordFiles, ReadOnlyFileOpensForReadingOnly) {
  backend->put("LASTVOL.NUM", kFirstRecord);
  backend->makeReadOnly("LASTVOL.NUM");
  files.openRecordFile("LASTVOL.NUM", 1, 13);
  EXPECT_EQ(files.getRecord(1, 1), "00000000001");
  EXPECT_EQ(failureOf([&] { files.putRecord(1, 1, "00000000042"); }), err::PathFileAccessError);
  EXPECT_EQ(files.fileLength(1), 13) << "the channel stays open";
  files.closeChannel(1);
  EXPECT_EQ(backend->read("LASTVOL.NUM"), kFirstRecord);
}

// Creating a file changes the directory and is refused. Writing into an existing file needs just
// the right to that file.
TEST_P(RecordFiles, ReadOnlyDirectoryRefusesNewFilesOnly) {
  backend->put("LASTVOL.NUM", kFirstRecord);
  backend->makeReadOnly("");
  EXPECT_EQ(failureOf([&] { files.openRecordFile("NEW.NUM", 1, 13); }), err::PathFileAccessError);
  EXPECT_FALSE(backend->read("NEW.NUM"));
  files.openRecordFile("LASTVOL.NUM", 1, 13);
  files.putRecord(1, 1, "00000000002");
  files.closeChannel(1);
  EXPECT_EQ(backend->read("LASTVOL.NUM"), std::string("\x0B\x00", 2) + "00000000002");
}

// Opening tells a missing directory apart from a missing file, but deleting does not: for it
// nothing matched.
TEST_P(RecordFiles, MissingCurrentDirectoryIsPathNotFound) {
  backend->removeCurrentDirectory();
  EXPECT_EQ(failureOf([&] { files.openRecordFile("LASTVOL.NUM", 1, 13); }), err::PathNotFound);
  EXPECT_EQ(failureOf([&] { files.openForReading("TEMPOR.FIL", 1); }), err::PathNotFound);
  EXPECT_EQ(failureOf([&] { files.deleteFiles("TEMPOR.FIL"); }), err::FileNotFound);
}

using SequentialFiles = FileStoreOnBothBackends;
VOLSTAMP_ON_BOTH_BACKENDS(SequentialFiles);

TEST_P(SequentialFiles, ReadsAcrossTheBufferAndStopsAtTheEnd) {
  std::string bytes;
  // The letters repeat every 26 bytes. The reads below start at 500 and 1200, which are not
  // multiples of 26, so a read from the start of the file by mistake would not match.
  for (int i = 0; i < 1300; ++i) bytes += static_cast<char>('a' + i % 26);
  backend->put("TEMPOR.FIL", bytes);
  files.openForReading("TEMPOR.FIL", 1);
  EXPECT_EQ(files.fileLength(1), 1300);
  EXPECT_EQ(files.readBytes(0, 1), "");
  EXPECT_EQ(files.readBytes(500, 1), bytes.substr(0, 500));
  EXPECT_EQ(files.readBytes(700, 1), bytes.substr(500, 700));
  // After 500 and 700 bytes 100 are left, so asking for 101 fails. The failed read uses up those
  // 100, which is why asking for a single byte fails next.
  EXPECT_EQ(failureOf([&] { files.readBytes(101, 1); }), err::InputPastEnd);
  EXPECT_EQ(failureOf([&] { files.readBytes(1, 1); }), err::InputPastEnd);
}

TEST_P(SequentialFiles, ReadingPastTheEndFails) {
  backend->put("TEMPOR.FIL", std::string(35, 'v'));
  files.openForReading("TEMPOR.FIL", 1);
  EXPECT_EQ(failureOf([&] { files.readBytes(37, 1); }), err::InputPastEnd);
  files.closeChannel(1);
  // Opening again starts from the first byte, and reading exactly the 35 bytes there are is no
  // error: the end counts only when it is passed.
  files.openForReading("TEMPOR.FIL", 1);
  EXPECT_EQ(files.readBytes(35, 1), std::string(35, 'v'));
}

// The mark 0x1A after AB ends the input for the reader, but the length still counts all 5 bytes of
// the file.
TEST_P(SequentialFiles, EndOfFileMarkStopsReadingAndStays) {
  backend->put("TEMPOR.FIL", std::string("AB\x1A" "CD", 5));
  files.openForReading("TEMPOR.FIL", 1);
  EXPECT_EQ(failureOf([&] { files.readBytes(3, 1); }), err::InputPastEnd);
  // If the first read had stepped over the mark, this one would return C.
  EXPECT_EQ(failureOf([&] { files.readBytes(1, 1); }), err::InputPastEnd) << "the mark is not consumed";
  EXPECT_EQ(files.fileLength(1), 5);
}

// A stored number is written only into a file of one name: LASTVOL.NUM as a
// symbolic link to another file, or as a second name of one, opens for
// reading only, and the other file keeps its bytes.
TEST(LinkedRecordFiles, NeverWrittenThroughALinkOrASecondName) {
  for (const bool symbolic : {true, false}) {
    // These tests use the real file system, since the links are made with std::filesystem. A new
    // directory for each kind of link keeps the two apart.
    PosixBackend backend;
    ListedDrives drives;
    Display display;
    Console console{display};
    ChannelFileStore files{backend.host(), drives, console, backend.directory()};
    // The file starts with a valid record but has 8 bytes more, 21 in all. It must not pass for a
    // counter file because of its beginning.
    backend.put("PRECIOUS.TXT", kFirstRecord + "and more");
    const std::string target = backend.directory() + "/PRECIOUS.TXT";
    const std::string link = backend.directory() + "/LASTVOL.NUM";
    if (symbolic)
      std::filesystem::create_symlink(target, link);
    else
      std::filesystem::create_hard_link(target, link);
    files.openRecordFile("LASTVOL.NUM", 1, 13);
    EXPECT_EQ(files.getRecord(1, 1), "00000000001") << "reading through it is harmless";
    EXPECT_EQ(failureOf([&] { files.putRecord(1, 1, "00000000042"); }), err::PathFileAccessError) << symbolic;
    files.closeChannel(1);
    EXPECT_EQ(backend.read("PRECIOUS.TXT"), kFirstRecord + "and more") << symbolic;
  }
}

// One folder's counter shared with another by a link is the user's own
// arrangement: a link, symbolic or hard, to a regular file holding one
// counter record is read and saved in place through it. Anything else
// reached that way stays read-only.
TEST(LinkedRecordFiles, ALinkToACounterRecordIsSavedInPlace) {
  // The file is 13 bytes long, as a counter record is, but its length field says 10 and a filler
  // byte follows. A check of the size alone would let it through.
  const std::string otherLength = std::string("\x0A\x00", 2) + "0000000001" + "#";
  const struct {
    const char* name;
    std::string target;
    bool savedThrough;
  } cases[] = {
      {"a counter record", kFirstRecord, true},
      {"a record of another length", otherLength, false},
      {"13 bytes of text", "00000000001\r\n", false},
      {"a counter record and more", kFirstRecord + "#", false},
  };
  for (const auto& c : cases) {
    for (const bool symbolic : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (symbolic ? ", symbolic link" : ", hard link"));
      PosixBackend backend;
      ListedDrives drives;
      Display display;
      Console console{display};
      ChannelFileStore files{backend.host(), drives, console, backend.directory()};
      std::filesystem::create_directory(backend.directory() + "/shared");
      const std::string target = backend.directory() + "/shared/LASTVOL.NUM";
      const std::string link = backend.directory() + "/LASTVOL.NUM";
      {
        // The inner block closes the stream, so the bytes are in the file before the store opens
        // it.
        std::ofstream out(target, std::ios::binary);
        out << c.target;
      }
      // The relative target is resolved from the folder that holds the link, so it leads into
      // shared below it.
      if (symbolic)
        std::filesystem::create_symlink("shared/LASTVOL.NUM", link);
      else
        std::filesystem::create_hard_link(target, link);
      files.openRecordFile("LASTVOL.NUM", 1, 13);
      // The error number is kept so that the channel can be closed before the file is read and
      // compared.
      const int failure = failureOf([&] { files.putRecord(1, 1, "00000000042"); });
      files.closeChannel(1);
      // Reading the shared file and not the link shows where the bytes went. Had the save put a
      // new file under the link's name, this one would still hold the old number.
      const std::string after = backend.read("shared/LASTVOL.NUM").value_or("(none)");
      if (c.savedThrough) {
        EXPECT_EQ(failure, 0);
        EXPECT_EQ(after, std::string("\x0B\x00", 2) + "00000000042");
      } else {
        EXPECT_EQ(failure, err::PathFileAccessError);
        EXPECT_EQ(after, c.target);
      }
      EXPECT_EQ(std::filesystem::is_symlink(link), symbolic) << "the link stays a link";
    }
  }
}

}  // namespace
}  // namespace vs::testing
