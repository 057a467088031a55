// Name handling: names as the program gives them made into full paths, and
// 8.3 names matched against patterns.

#include <gtest/gtest.h>

#include "file_store_fixture.h"
#include "platform/files/full_path.h"

namespace vs::testing {
namespace {

// Stands in for the machine's drives: makeFullPath asks this function, so the results don't depend
// on the host.
bool driveExists(char letter) { return letter == 'A' || letter == 'B' || letter == 'C'; }

TEST(FullPath, NamesBecomeFullUpperCasePaths) {
  struct Case {
    const char* name;
    const char* path;
    const char* lastPart;
  };
  // Names without a drive land in the root of C. A part that runs past eight characters gets a dot
  // after the eighth, so LONGFILENAME becomes LONGFILE.NAME, and a dot already there stays:
  // LONGFILE.NAME.TXT. Directory parts are treated alike, and "." and ".." are resolved.
  const Case cases[] = {
      {"LASTVOL.NUM", "C:\\LASTVOL.NUM", "LASTVOL.NUM"},
      {"lastvol.num", "C:\\LASTVOL.NUM", "LASTVOL.NUM"},
      {"c:tempor.fil", "C:\\TEMPOR.FIL", "TEMPOR.FIL"},
      {"\\COMMAND.COM", "C:\\COMMAND.COM", "COMMAND.COM"},
      {"A:", "A:\\", ""},
      {"b:*.*", "B:\\*.*", "*.*"},
      {"LONGFILENAME", "C:\\LONGFILE.NAME", "LONGFILE.NAME"},
      {"LONGFILENAME.TXT", "C:\\LONGFILE.NAME.TXT", "LONGFILE.NAME.TXT"},
      {"EXACTLY8.TXT", "C:\\EXACTLY8.TXT", "EXACTLY8.TXT"},
      {"sub/dirname12\\x", "C:\\SUB\\DIRNAME1.2\\X", "X"},
      {"SUB\\..\\X", "C:\\X", "X"},
      {".\\X", "C:\\X", "X"},
      {"SUB\\", "C:\\SUB\\", ""},
      {"A B", "C:\\A B", "A B"},
  };
  for (const Case& c : cases) {
    const FullPath p = makeFullPath(c.name, driveExists, true);
    EXPECT_EQ(p.path, c.path) << c.name;
    EXPECT_EQ(p.name(), c.lastPart) << c.name;
  }
  // directory() leaves out the drive, the root backslash and the one before the last part.
  EXPECT_EQ(makeFullPath("SUB\\DIR\\X.Y", driveExists, false).directory(), "SUB\\DIR");
  EXPECT_EQ(makeFullPath("X.Y", driveExists, false).directory(), "");
}

TEST(FullPath, BadNamesFail) {
  struct Case {
    std::string name;
    bool wildcards;
    int failure;
  };
  std::string parts;  // 117 characters of directories
  // Thirteen parts of nine characters make 117. With "C:\" (3) and "XXXXX.TXT" (9) the path is
  // 129, the longest accepted; one more X makes 130.
  for (int i = 0; i < 13; ++i) parts += "DIRECTRY\\";
  // A failure of 0 means the name is accepted. Wildcards are refused in a directory part even
  // where the last part may have them, and ".." may not climb above the root.
  std::vector<Case> cases = {
      {"Z:LASTVOL.NUM", false, err::DeviceUnavailable},
      {"Z:bad|name", false, err::DeviceUnavailable},  // the drive is judged first
      {"*.NUM", false, err::BadFileName},
      {"LAST?.NUM", false, err::BadFileName},
      {"S*B\\X.NUM", true, err::BadFileName},
      {"SUB\\\\X", false, err::BadFileName},
      {"..\\X", false, err::PathNotFound},
      {std::string("TAB\tNAME"), false, err::BadFileName},
      {std::string("NUL\0X", 5), false, err::BadFileName},
      {"C:\\" + parts + "XXXXX.TXT", false, 0},                      // 129 characters
      {"C:\\" + parts + "XXXXXX.TXT", false, err::BadFileName},      // 130
      {parts + "XXXXXX.TXT", false, err::BadFileName},               // 130 once "C:\" stands in front
      {"ABCDEFGH" + std::string(118, 'I'), false, err::BadFileName},  // the inserted dot makes 130
  };
  // Wildcards are allowed here, so the refusal can come from nothing but the character itself.
  for (char c : std::string("\"+,:;<=>[]|")) cases.push_back({std::string("AB") + c + "C", true, err::BadFileName});
  for (const Case& c : cases)
    EXPECT_EQ(failureOf([&] { makeFullPath(c.name, driveExists, c.wildcards); }), c.failure) << c.name;
}

TEST(FullPath, PatternsMatchShortNames) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {
      {"TEMPOR.FIL", "TEMPOR.FIL", true},   {"TEMPOR.FIL", "TEMPOR.FI", false},
      {"TEMPOR.FIL", "*.*", true},          {"README", "*.*", true},
      {"TEMPOR.FIL", "*.FIL", true},        {"TEMPOR.FIX", "*.FIL", false},
      {"TEMPOR.FIL", "T*.F?L", true},       {"TEMPOR.FIL", "TEMP??.FIL", true},
      {"TEMP.FIL", "TEMP??.FIL", true},     {"TEMPORA.FIL", "TEMP??.FIL", false},
      {"README", "*", true},                {"README.TXT", "*", false},
      {"LONGFILE.NAME", "*.*", false},      {"LONGFILE.NAME", "LONGFILE.NAME", true},
      {"A.B.C", "*.*", false},
  };
  for (const Case& c : cases) EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

// The host file is the name the program gives, upper-cased, in the host
// directory that stands for drive C.
TEST(FullPath, HostFileLiesInTheGivenDirectory) {
  MemoryBackend backend;
  ListedDrives drives;
  Display display;
  Console console{display};
  // The trailing slash matters if names are simply appended to the directory, so keep it.
  ChannelFileStore files{backend.host(), drives, console, std::string(MemoryBackend::kDirectory) + "/"};
  // The drive and root give way to the host directory, and backslashes become slashes.
  EXPECT_EQ(files.hostPath(files.fullPath("sub\\lastvol.num", false)), MemoryBackend::path("SUB/LASTVOL.NUM"));
  backend.makeDirectory("SUB");
  // The file store applies the same rules as makeFullPath: upper case, and a dot after the eighth
  // character.
  files.openRecordFile("sub/longfilename", 1, 13);
  files.closeChannel(1);
  EXPECT_TRUE(backend.read("SUB/LONGFILE.NAME"));
}

}  // namespace
}  // namespace vs::testing
