#pragma once
// Command-line arguments read by getopt_long's rules, one option at a
// time:
//   "--" ends the options; every argument after it is an operand, as is
//   "-" and every argument that does not begin with a dash;
//   "-hV" is "-h -V"; a short option with a value takes the rest of its
//   argument ("-aPATH") or else the next argument ("-a PATH"), whatever
//   that begins with;
//   "--name=VALUE" and "--name VALUE" give a long option its value;
//   a long name may be cut short to any prefix that names one option only.
// Operands may stand between the options; they are collected for the end.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vs {

struct OptionName {
  char shortName;            // '\0': a long name only
  std::string_view longName;
  std::string_view valueName;  // "PATH"; empty: the option takes no value
};

struct ScannedOption {
  std::size_t index;   // into the table of names
  std::string spelling;  // as given: "-a", "--vers"
  std::string value;
};

// An argument that is not accepted, and why (the argument is the user's
// text, not yet made safe to print).
struct ScanFault {
  std::string argument;
  std::string why;
};

class OptionScanner {
 public:
  OptionScanner(std::span<const OptionName> names, std::span<const std::string> arguments);

  // The next option, a fault, or nothing once every argument is read.
  std::optional<std::variant<ScannedOption, ScanFault>> next();
  // The operands met so far, in order.
  const std::vector<std::string>& operands() const { return operands_; }

 private:
  std::variant<ScannedOption, ScanFault> longOption(const std::string& argument);
  std::variant<ScannedOption, ScanFault> shortOption();
  // The value of an option that takes one, from the next argument.
  std::optional<std::string> nextArgument();

  std::span<const OptionName> names_;
  std::span<const std::string> arguments_;
  std::size_t at_ = 0;
  std::size_t inBundle_ = 0;  // position in a bundle of short options, 0: none
  bool optionsEnded_ = false;
  std::vector<std::string> operands_;
};

}  // namespace vs
