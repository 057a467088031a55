// The interpreter's reading of its "/C" tail and of the command line.

#include "platform/commands/command_line.h"

#include <gtest/gtest.h>

namespace vs {
namespace {

// Covers which arguments count as a "/C" tail and what is left of them as the command line.
TEST(CommandTail, TakesTheLineAfterSlashCAndOneBlank) {
  struct Case {
    std::vector<Text> arguments;
    std::optional<Text> line;
  };
  // Without arguments, or when the first does not start with /C, there is no value; /C with
  // nothing after it gives an empty line instead. The letter may be in either case and the blank
  // may be missing, as in /CVOL. In the split form with an empty second argument, joining gives
  // "/C  LABEL.COM A:X"; one blank is taken off and the other stays in front of LABEL.COM.
  const Case cases[] = {
      {{"/C  LABEL.COM A:00000000001 exit"}, Text(" LABEL.COM A:00000000001 exit")},
      {{"/C VOL A:>TEMPOR.FIL"}, Text("VOL A:>TEMPOR.FIL")},
      {{"/c vol"}, Text("vol")},
      {{"/C", "VOL", "A:"}, Text("VOL A:")},  // split over arguments, joined with blanks
      {{"/C", "", "LABEL.COM", "A:X"}, Text(" LABEL.COM A:X")},
      {{"/CVOL"}, Text("VOL")},
      {{"/C"}, Text("")},
      {{"/C "}, Text("")},
      {{}, std::nullopt},
      {{""}, std::nullopt},
      {{"VOL A:"}, std::nullopt},
      {{"/K VOL"}, std::nullopt},
      {{" /C VOL"}, std::nullopt},
  };
  for (const Case& c : cases) {
    // front() may not be called on an empty vector, hence the placeholder for the case without
    // arguments.
    SCOPED_TRACE(c.arguments.empty() ? Text("(none)") : c.arguments.front());
    EXPECT_EQ(commandFromTail(c.arguments), c.line);
  }
}

TEST(CommandLine, SplitsWordsAndTakesOutRedirections) {
  struct Case {
    Text line;
    std::vector<Text> words;
    Text input;
    Text output;
    bool append;
  };
  // A redirection may stand anywhere and is taken out of the words. Its file name runs to the next
  // blank, < or >, so ">X;rm -rf Y" writes to "X;rm" and leaves -rf and Y as words. The last
  // output redirection wins along with its append flag: ">>FIRST >SECOND" gives SECOND without
  // append.
  const Case cases[] = {
      {" LABEL.COM A:00000000001 exit", {"LABEL.COM", "A:00000000001", "exit"}, "", "", false},
      {"VOL A:>TEMPOR.FIL", {"VOL", "A:"}, "", "TEMPOR.FIL", false},
      {"VOL A: > TEMPOR.FIL", {"VOL", "A:"}, "", "TEMPOR.FIL", false},
      {"vol a:>>log.txt", {"vol", "a:"}, "", "log.txt", true},
      {"VOL A:>> LOG", {"VOL", "A:"}, "", "LOG", true},
      {">OUT VOL B:", {"VOL", "B:"}, "", "OUT", false},
      {"SORT<IN>OUT", {"SORT"}, "IN", "OUT", false},
      {"CMD < IN ARG", {"CMD", "ARG"}, "IN", "", false},
      {"CMD >FIRST >SECOND", {"CMD"}, "", "SECOND", false},
      {"CMD >>FIRST >SECOND", {"CMD"}, "", "SECOND", false},
      {"\tVOL\tA:  ", {"VOL", "A:"}, "", "", false},
      {"ECHO \"A B\"", {"ECHO", "\"A", "B\""}, "", "", false},  // no quoting
      {"VOL A:>X;rm -rf Y", {"VOL", "A:", "-rf", "Y"}, "", "X;rm", false},
      {"A|B", {"A|B"}, "", "", false},
      {"", {}, "", "", false},
      {"   ", {}, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const CommandLineParse parse = parseCommandLine(c.line);
    EXPECT_EQ(parse.error, CommandLineError::None);
    EXPECT_EQ(parse.command.words, c.words);
    EXPECT_EQ(parse.command.inputFile, c.input);
    EXPECT_EQ(parse.command.outputFile, c.output);
    EXPECT_EQ(parse.command.appendOutput, c.append);
  }
}

TEST(CommandLine, RedirectionWithoutNameIsAnError) {
  // Another redirection sign does not count as a name: in ">>>X" the first two signs make an
  // append, and the third stands where its name should be.
  for (const Text line : {"VOL A:>", "VOL A:> ", "VOL A:>>", "CMD <", "CMD > <IN", "CMD >>>X"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(parseCommandLine(line).error, CommandLineError::MissingFileName);
  }
}

TEST(HostFileName, UpperCasesAndRefusesWhatTheSystemRefuses) {
  struct Case {
    Text name;
    std::optional<std::string> path;
  };
  // Backslashes become slashes and letters upper case. A name that is empty, ends in a backslash
  // or holds a refused character gives no value, and the length limit lies between 129 and 130
  // characters.
  const Case cases[] = {
      {"TEMPOR.FIL", "TEMPOR.FIL"},
      {"tempor.fil", "TEMPOR.FIL"},
      {"sub\\out.txt", "SUB/OUT.TXT"},
      {"\\tmp\\x", "/TMP/X"},
      {"..\\x", "../X"},
      {"", std::nullopt},
      {"X;RM", std::nullopt},
      {"A:X", std::nullopt},
      {"*.FIL", std::nullopt},
      {"WHAT?", std::nullopt},
      {"A|B", std::nullopt},
      {"A\"B", std::nullopt},
      {Text("A\x01"), std::nullopt},
      {Text("A\nB"), std::nullopt},
      {"DIR\\", std::nullopt},
      {Text(129, 'X'), Text(129, 'X')},
      {Text(130, 'X'), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hostFileName(c.name), c.path);
  }
}

// Exactly two characters, a letter of either case and a colon, give the upper-case letter. Z: is
// accepted too, so the result is not limited to drives A and B.
TEST(DriveSpecification, LetterAndColonOnly) {
  EXPECT_EQ(driveSpecification("A:"), 'A');
  EXPECT_EQ(driveSpecification("b:"), 'B');
  EXPECT_EQ(driveSpecification("z:"), 'Z');
  for (const Text word : {"", "A", "A:X", "AB:", "1:", ":", "A;"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(driveSpecification(word), std::nullopt);
  }
}

}  // namespace
}  // namespace vs
