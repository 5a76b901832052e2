// One program's command line on CLI11: its options, the parse, and the
// generated --help. A mistake is handed back as an ArgumentError that the
// program words in its own established one-line message.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The parser's own types stay in command_line.cc: its header is large, and
// every program's options would compile it again.
namespace CLI {
class App;
class Option;
class ArgumentMismatch;
}  // namespace CLI

namespace cascade::cli {

// What is wrong with the command line.
struct ArgumentError {
  enum class Kind {
    unknown_option,       // `argument` starts with '-' and names no option
    unexpected_argument,  // `argument` is a word where none is taken
    missing_value,        // `option` ends the command line without its value
    empty_value,          // `option` was given an empty value where a name is needed
    bad_value,            // `value` of `option` is not `expected`
    message,              // `text` says it all (a program's own check)
  };
  Kind kind = Kind::message;
  std::string argument;
  std::string option;
  std::string value;
  std::string expected;  // "a whole number from 1 to 1024"
  std::string text;
};

// Reads the text of an option's value into its target; returns what the value
// should have been (for a bad_value error), or nothing when it was read.
using ValueReader = std::function<std::optional<std::string>(const std::string& text)>;

class CommandLine {
 public:
  // `usage` is the first line of --help after "Usage: "; `about` and
  // `details` come before and after the list of options.
  CommandLine(std::string program, std::string usage, std::string about, std::string details);
  ~CommandLine();
  CommandLine(CommandLine&&) noexcept;
  CommandLine& operator=(CommandLine&&) noexcept;

  // An option with a value that `read` takes once the whole line is parsed.
  // Given more than once, the last value counts.
  CLI::Option* add_value(const std::string& name, const std::string& value_name,
                         const std::string& help, ValueReader read);
  // An option whose value may be left out: given alone it is read as "".
  CLI::Option* add_optional_value(const std::string& name, const std::string& value_name,
                                  const std::string& help, ValueReader read);
  // An option with a value that must not be empty (a file or folder name).
  CLI::Option* add_name(const std::string& name, const std::string& value_name,
                        const std::string& help, std::function<void(const std::string&)> take);
  CLI::Option* add_flag(const std::string& name, bool& target, const std::string& help);
  // Words after the options: one, or all of them, into `target`. `name`
  // stands for them in --help.
  void add_positional(const std::string& name, std::string& target, const std::string& help);
  void add_positional(const std::string& name, std::filesystem::path& target,
                      const std::string& help);
  void add_positional(const std::string& name, std::vector<std::string>& target,
                      const std::string& help);
  void add_positional(const std::string& name, std::vector<std::filesystem::path>& target,
                      const std::string& help);

  // Parses the arguments after the program name. Options take their value as
  // the next argument or after '='.
  std::optional<ArgumentError> parse(std::span<const std::string> args);

  bool help_requested() const { return help_; }
  // True when the option was on the command line (as opposed to its default).
  bool given(const std::string& name) const;
  std::string help() const;

 private:
  ArgumentError without_value(std::span<const std::string> args,
                              const CLI::ArgumentMismatch& mismatch) const;

  struct Value {
    std::string name;
    std::string text;
    ValueReader read;
    bool need_name = false;
  };

  std::string program_;
  std::unique_ptr<CLI::App> app_;
  std::vector<std::unique_ptr<Value>> values_;
  std::vector<std::string> flags_;
  bool help_ = false;
  bool version_ = false;
};

// A mistake in the plain words of the newer programs (ruleeval, rulerobust):
// "unknown option X", "X needs a value", "X needs a non-empty value", "X takes
// EXPECTED, not "VALUE"", or the error's own text; the older programs keep
// their established words.
std::string plain_words(const ArgumentError& error);

// The arguments of main after the program name.
std::vector<std::string> arguments(int argc, char** argv);

}  // namespace cascade::cli
