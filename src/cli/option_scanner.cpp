/*
 * Walks the arguments once, handing out one option or fault per call of next() and setting
 * operands aside on the way. at_ is the next argument to read; inBundle_, when not 0, is the next
 * letter within that argument, so a bundle is spread over several calls. Names and arguments are
 * held as spans, so the caller must keep both alive while scanning. operands() is complete only
 * after next() has returned nothing.
 */
#include "cli/option_scanner.h"

namespace vs {

OptionScanner::OptionScanner(std::span<const OptionName> names, std::span<const std::string> arguments)
    : names_(names), arguments_(arguments) {}

std::optional<std::variant<ScannedOption, ScanFault>> OptionScanner::next() {
  if (inBundle_ > 0) return shortOption();
  while (at_ < arguments_.size()) {
    const std::string& argument = arguments_[at_];
    // The size test makes operands of "-" and of an empty argument, and keeps argument[1] below in
    // range.
    if (optionsEnded_ || argument.size() < 2 || argument[0] != '-') {
      operands_.push_back(argument);
      ++at_;
      continue;
    }
    if (argument == "--") {
      optionsEnded_ = true;
      ++at_;
      continue;
    }
    if (argument[1] == '-') {
      // Stepped past first, because longOption may call nextArgument, which reads at at_.
      ++at_;
      return longOption(argument);
    }
    inBundle_ = 1;
    return shortOption();
  }
  return std::nullopt;
}

std::optional<std::string> OptionScanner::nextArgument() {
  if (at_ >= arguments_.size()) return std::nullopt;
  return arguments_[at_++];
}

std::variant<ScannedOption, ScanFault> OptionScanner::longOption(const std::string& argument) {
  // Only the first '=' splits: "--drive-a=x=y" has it at 9, so the name is the 7 characters
  // "drive-a" and the value is "x=y".
  const std::size_t equals = argument.find('=');
  const std::string given = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
  const std::string spelling = "--" + given;
  // An exact name wins over the names it is a prefix of.
  std::vector<std::size_t> matches;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const std::string_view name = names_[i].longName;
    if (name.empty() || name.substr(0, given.size()) != given) continue;
    if (name.size() == given.size()) {
      matches = {i};
      break;
    }
    matches.push_back(i);
  }
  // An empty name is a prefix of every long name, so "--=x" would otherwise be called ambiguous.
  if (given.empty() || matches.empty()) return ScanFault{argument, "is not an option"};
  if (matches.size() > 1) {
    std::string why = "is ambiguous: it could be ";
    for (std::size_t m = 0; m < matches.size(); ++m) {
      if (m > 0) why += m + 1 == matches.size() ? " or " : ", ";
      why += "--" + std::string(names_[matches[m]].longName);
    }
    return ScanFault{spelling, why};
  }
  const OptionName& option = names_[matches[0]];
  const std::string canonical = "--" + std::string(option.longName);
  if (option.valueName.empty()) {
    if (equals != std::string::npos) return ScanFault{argument, "gives a value to " + canonical + ", which takes none"};
    return ScannedOption{matches[0], spelling, {}};
  }
  // An '=' with nothing after it gives an empty value; the next argument is not taken in its
  // place.
  if (equals != std::string::npos) return ScannedOption{matches[0], spelling, argument.substr(equals + 1)};
  if (auto value = nextArgument()) return ScannedOption{matches[0], spelling, std::move(*value)};
  return ScanFault{spelling, "needs a " + std::string(option.valueName)};
}

std::variant<ScannedOption, ScanFault> OptionScanner::shortOption() {
  const std::string& argument = arguments_[at_];
  const char letter = argument[inBundle_];
  const std::string spelling = std::string("-") + letter;
  const bool last = inBundle_ + 1 >= argument.size();
  const std::size_t rest = inBundle_ + 1;
  // The position moves on before the letter is looked up. For "-hV" the first call leaves
  // inBundle_ at 2 and at_ unchanged; the second clears inBundle_ and advances at_, so
  // nextArgument would then read the argument after the bundle.
  inBundle_ = last ? 0 : rest;
  if (last) ++at_;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // '\0' marks an option without a short name, so a zero byte in an argument must not match it.
    if (names_[i].shortName != letter || letter == '\0') continue;
    if (names_[i].valueName.empty()) return ScannedOption{i, spelling, {}};
    if (!last) {
      // The rest of the argument is the value.
      inBundle_ = 0;
      ++at_;
      return ScannedOption{i, spelling, argument.substr(rest)};
    }
    if (auto value = nextArgument()) return ScannedOption{i, spelling, std::move(*value)};
    return ScanFault{spelling, "needs a " + std::string(names_[i].valueName)};
  }
  // A bad letter ends its bundle: the letters after it mean nothing.
  if (!last) {
    inBundle_ = 0;
    ++at_;
    return ScanFault{spelling, "(in " + argument + ") is not an option"};
  }
  return ScanFault{spelling, "is not an option"};
}

}  // namespace vs
