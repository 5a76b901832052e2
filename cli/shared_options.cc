#include "shared_options.h"

#include <charconv>
#include <limits>

namespace cascade::cli {

std::optional<long long> whole_number(const std::string& text, long long low, long long high) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars takes neither leading blanks nor a '+', and stops at the first character that does
  // not fit: "12x" leaves stop before end and is refused. A number too large for long long comes
  // back as an error.
  if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

CLI::Option* add_data_option(CommandLine& line, std::filesystem::path& dir,
                             const std::string& help) {
  return line.add_name("--data", "DIR", help, [&dir](const std::string& text) { dir = text; });
}

std::string threads_expected() {
  return "a whole number from 1 to " + std::to_string(MAX_WORKER_THREADS);
}

CLI::Option* add_threads_option(CommandLine& line, int& threads, const std::string& help) {
  return line.add_value(
      "--threads", "N", help,
      parsed_into(threads, whole_numbers(1, MAX_WORKER_THREADS), threads_expected()));
}

CLI::Option* add_seed_option(CommandLine& line, std::optional<std::uint32_t>& seed,
                             const std::string& help, const std::string& name) {
  return line.add_value(
      name, "N", help,
      parsed_into(seed, whole_numbers(0, std::numeric_limits<std::uint32_t>::max()),
                  "a whole number from 0 to 4294967295"));
}

}  // namespace cascade::cli
