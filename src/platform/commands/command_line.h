#pragma once
// Reading the bundled interpreter's command tail and command line.
//
// Pure functions of their input (no file system, no environment), so they
// can be tested by table and fuzzed. Quotes mean nothing: the system's
// interpreter has none, and every character but the blank, the tab and the
// redirection marks is taken literally.

#include <optional>
#include <vector>

#include "platform/text.h"

namespace vs {

// The command line of a "/C" tail: the arguments after the program name are
// joined with blanks (the tail normally arrives as one argument), then "/C"
// (either case) must come first; one blank after it belongs to the tail,
// everything else to the command line. nullopt for any other tail.
std::optional<Text> commandFromTail(const std::vector<Text>& arguments);

struct ParsedCommand {
  std::vector<Text> words;  // command name first, then its arguments
  Text inputFile;           // as written after "<"; "" keeps standard input
  Text outputFile;          // as written after ">" or ">>"; "" keeps output
  bool appendOutput = false;
};

enum class CommandLineError {
  None,
  MissingFileName,  // a ">", ">>" or "<" with no name after it
};

struct CommandLineParse {
  ParsedCommand command;
  CommandLineError error = CommandLineError::None;
};

// Splits a command line into words at blanks and tabs and takes out the
// redirections ("<NAME", ">NAME", ">>NAME", blanks allowed after the mark,
// anywhere on the line; a later one of a kind replaces an earlier one).
CommandLineParse parseCommandLine(const Text& line);

// The host path for a file name given on a command line, as the system
// reads names: upper case, "\" as directory separator, relative names
// relative to the current directory. nullopt for a name the system would
// refuse (control characters, wildcards, "+,:;<=>[]|\"", too long).
std::optional<std::string> hostFileName(const Text& name);

// "d:" naming a drive: the upper-case letter, or nullopt.
std::optional<char> driveSpecification(const Text& word);

}  // namespace vs
