/*
 * Collects a program's options on a CLI11 app and turns the outcome of a parse into an
 * ArgumentError. The add functions register an option and keep its reader in values_. CLI11 stores
 * the raw text there, and the readers run only after the whole line has been split up, so options
 * have to be added before parse(). given() and help_requested() answer from the state that parse()
 * left, and plain_words() makes a one-line message of an error.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <utility>

namespace cascade::cli {

namespace {

constexpr size_t LINE_WIDTH = 80;
// A description gets the 80 - 24 = 56 characters to the right of this column; HelpLayout uses the
// value for both the column and the wrapping, which must agree.
constexpr size_t DESCRIPTION_COLUMN = 24;

// The words of `text` in lines of at most `width` characters (a longer word
// stands alone), joined by '\n'.
std::string wrapped(const std::string& text, size_t width) {
  // Lines are filled greedily: with width 10, "aaaa bbbb cc" keeps the first two words together (4
  // + 1 + 4 = 9) and breaks before "cc" (9 + 1 + 2 = 12).
  std::string lines;
  size_t line_length = 0;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find(' ', start), text.size());
    const std::string word = text.substr(start, end - start);
    if (line_length > 0 && line_length + 1 + word.size() > width) {
      lines += '\n';
      line_length = 0;
    } else if (line_length > 0) {
      lines += ' ';
      ++line_length;
    }
    lines += word;
    line_length += word.size();
    start = end + 1;
  }
  return lines;
}

// --help: the usage line first, then what the program does, its options and
// the rest of its description; the same layout for every program.
class HelpLayout final : public CLI::Formatter {
 public:
  HelpLayout(std::string usage, std::string about, std::string details)
      : usage_(std::move(usage)), about_(std::move(about)), details_(std::move(details)) {
    column_width(DESCRIPTION_COLUMN);
  }

  // The description in lines that end before the right margin.
  std::string make_option_desc(const CLI::Option* option) const override {
    return wrapped(option->get_description(), LINE_WIDTH - DESCRIPTION_COLUMN);
  }

  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    std::string text = "Usage: " + usage_ + "\n";
    if (!about_.empty()) text += "\n" + about_;
    text += make_positionals(app);
    text += make_groups(app, CLI::AppFormatMode::Normal);
    if (!details_.empty()) text += "\n" + details_;
    return text;
  }

 private:
  std::string usage_;
  std::string about_;
  std::string details_;
};

// "--name=" as the name and an empty value, which CLI11 would take as a
// missing value.
std::vector<std::string> with_empty_values_split(std::span<const std::string> args) {
  // "--data=" becomes "--data" and "", while "--data=a=" stays whole because its first '=' is not
  // its last character.
  std::vector<std::string> split;
  for (const std::string& arg : args) {
    if (arg.starts_with("--") && arg.size() > 3 && arg.find('=') == arg.size() - 1) {
      split.push_back(arg.substr(0, arg.size() - 1));
      split.emplace_back();
    } else {
      split.push_back(arg);
    }
  }
  return split;
}

ArgumentError stray(const std::string& argument) {
  ArgumentError error;
  const bool option = argument.size() > 1 && argument.front() == '-';
  error.kind =
      option ? ArgumentError::Kind::unknown_option : ArgumentError::Kind::unexpected_argument;
  error.argument = argument;
  return error;
}

}  // namespace

CommandLine::CommandLine(std::string program, std::string usage, std::string about,
                         std::string details)
    : program_(std::move(program)), app_(std::make_unique<CLI::App>("", program_)) {
  app_->formatter(
      std::make_shared<HelpLayout>(std::move(usage), std::move(about), std::move(details)));
  app_->set_help_flag("-h,--help", "show this text and end");
  // Unknown words are then left in remaining() instead of raising an error, and parse() reports
  // the first of them through stray().
  app_->allow_extras();
  // Answered before the parse (version_requested); listed for --help.
  app_->add_flag("--version", version_, "show the version and end");
  // parse() refuses these names when a value is attached with '='.
  flags_ = {"-h", "--help", "--version"};
}

CLI::Option* CommandLine::add_value(const std::string& name, const std::string& value_name,
                                    const std::string& help, ValueReader read) {
  // CLI11 keeps a reference to `text`, so the Value lives on the heap, where its address stays the
  // same when values_ grows.
  values_.push_back(std::make_unique<Value>(Value{name, "", std::move(read)}));
  return app_->add_option(name, values_.back()->text, help)
      ->type_name(value_name)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

CLI::Option* CommandLine::add_optional_value(const std::string& name, const std::string& value_name,
                                             const std::string& help, ValueReader read) {
  // The minimum of 0 also tells without_value() that this option cannot be the one that lost its
  // value.
  return add_value(name, value_name, help, std::move(read))->expected(0, 1);
}

CLI::Option* CommandLine::add_name(const std::string& name, const std::string& value_name,
                                   const std::string& help,
                                   std::function<void(const std::string&)> take) {
  CLI::Option* option =
      add_value(name, value_name, help, [take = std::move(take)](const std::string& text) {
        take(text);
        return std::optional<std::string>();
      });
  // add_value() has just appended this option's Value, so back() is the right one; parse() then
  // refuses an empty text before `take` runs.
  values_.back()->need_name = true;
  return option;
}

// Defaulted here and not in the header, because destroying the unique_ptr to CLI::App needs the
// complete type, which the header only declares.
CommandLine::~CommandLine() = default;
CommandLine::CommandLine(CommandLine&&) noexcept = default;
CommandLine& CommandLine::operator=(CommandLine&&) noexcept = default;

CLI::Option* CommandLine::add_flag(const std::string& name, bool& target, const std::string& help) {
  flags_.push_back(name);
  return app_->add_flag(name, target, help);
}

void CommandLine::add_positional(const std::string& name, std::string& target,
                                 const std::string& help) {
  app_->add_option(name, target, help)->type_name("");
}

void CommandLine::add_positional(const std::string& name, std::filesystem::path& target,
                                 const std::string& help) {
  app_->add_option(name, target, help)->type_name("");
}

void CommandLine::add_positional(const std::string& name, std::vector<std::string>& target,
                                 const std::string& help) {
  app_->add_option(name, target, help)->type_name("");
}

void CommandLine::add_positional(const std::string& name,
                                 std::vector<std::filesystem::path>& target,
                                 const std::string& help) {
  app_->add_option(name, target, help)->type_name("");
}

std::optional<ArgumentError> CommandLine::parse(std::span<const std::string> args) {
  // A flag given a value ("--help=yes") is not that flag.
  for (const std::string& arg : args) {
    const size_t equals = arg.find('=');
    if (!arg.starts_with("-") || equals == std::string::npos) continue;
    // For "--help=yes" the name is "--help", and the whole argument is reported as an unknown
    // option.
    const std::string name = arg.substr(0, equals);
    if (std::find(flags_.begin(), flags_.end(), name) != flags_.end()) return stray(arg);
  }
  std::vector<std::string> reversed = with_empty_values_split(args);
  // CLI11's vector overload takes the arguments from the back, so the first one has to stand last.
  std::reverse(reversed.begin(), reversed.end());
  try {
    app_->parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // --help still refuses a mistake in the other arguments, so that a
    // script can check options with it before it runs anything.
    std::vector<std::string> others;
    for (const std::string& arg : args) {
      if (arg != "-h" && arg != "--help") others.push_back(arg);
    }
    // The first pass ended in the help exception; clearing drops what it stored before the other
    // arguments are parsed from the start. For "--help --seed abc" the second pass returns the bad
    // value of --seed, and help_ stays false.
    app_->clear();
    auto error = parse(others);
    help_ = !error;
    return error;
  } catch (const CLI::ArgumentMismatch& mismatch) {
    return without_value(with_empty_values_split(args), mismatch);
  } catch (const CLI::ParseError& failure) {
    ArgumentError error;
    error.text = failure.what();
    return error;
  }
  for (const std::string& extra : app_->remaining()) {
    if (extra != "--") return stray(extra);
  }
  for (const std::unique_ptr<Value>& value : values_) {
    // An option that was not given leaves its target untouched, hence at its default. Readers run
    // in the order of registration, so after an error the targets of options registered earlier
    // may already be changed.
    if (!given(value->name)) continue;
    ArgumentError error;
    error.option = value->name;
    error.value = value->text;
    if (value->need_name && value->text.empty()) {
      error.kind = ArgumentError::Kind::empty_value;
      return error;
    }
    if (auto expected = value->read(value->text)) {
      error.kind = ArgumentError::Kind::bad_value;
      error.expected = *expected;
      return error;
    }
  }
  return std::nullopt;
}

// An option that takes a value but ends the command line, or is followed by
// another option, has lost its value.
ArgumentError CommandLine::without_value(std::span<const std::string> args,
                                         const CLI::ArgumentMismatch& mismatch) const {
  ArgumentError error;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const CLI::Option* option = app_->get_option_no_throw(args[i]);
    if (option == nullptr || option->get_expected_min() == 0) continue;
    // In "--seed --data x" the word after --seed is itself an option, so --seed is reported; the
    // leftmost such option wins.
    if (i + 1 == args.size() || app_->get_option_no_throw(args[i + 1]) != nullptr) {
      error.kind = ArgumentError::Kind::missing_value;
      error.option = args[i];
      return error;
    }
  }
  // No option fits that pattern, so CLI11's own words are passed on with the default kind
  // `message`.
  error.text = mismatch.what();
  return error;
}

bool CommandLine::given(const std::string& name) const {
  const CLI::Option* option = app_->get_option_no_throw(name);
  return option != nullptr && option->count() > 0;
}

std::string CommandLine::help() const {
  return app_->help();
}

std::vector<std::string> arguments(int argc, char** argv) {
  // Needs argc of at least 1: the range starts behind the program name, and argc 1 gives an empty
  // list.
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::string plain_words(const ArgumentError& error) {
  using Kind = ArgumentError::Kind;
  // Both kinds from stray() read the same here. A bad value reads, for example: --seed takes a
  // whole number from 0 to 4294967295, not "abc".
  switch (error.kind) {
    case Kind::unknown_option:
    case Kind::unexpected_argument:
      return "unknown option " + error.argument;
    case Kind::missing_value:
      return error.option + " needs a value";
    case Kind::empty_value:
      return error.option + " needs a non-empty value";
    case Kind::bad_value:
      return error.option + " takes " + error.expected + ", not \"" + error.value + "\"";
    case Kind::message:
      break;
  }
  return error.text;
}

}  // namespace cascade::cli
