// The options that several programs share, each defined once: its name, the
// values it takes and its limits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "batch_evaluator.h"
#include "command_line.h"

namespace cascade::cli {

// A whole decimal number in [low, high], the whole text and nothing else.
std::optional<long long> whole_number(const std::string& text, long long low, long long high);

// A reader that stores what `parse` makes of the text (an optional) in
// `target`, or answers `expected` when `parse` makes nothing of it.
template <class T, class Parse>
ValueReader parsed_into(T& target, Parse parse, std::string expected) {
  return [&target, parse, expected](const std::string& text) -> std::optional<std::string> {
    const auto value = parse(text);
    if (!value) return expected;
    target = static_cast<T>(*value);
    return std::nullopt;
  };
}

// Whole numbers in [low, high], for parsed_into.
inline auto whole_numbers(long long low, long long high) {
  return [low, high](const std::string& text) { return whole_number(text, low, high); };
}

// --data DIR: the folder of the data set; not empty.
CLI::Option* add_data_option(
    CommandLine& line, std::filesystem::path& dir,
    const std::string& help = "folder of the data set (default: the working directory)");

// --threads N: 1 to MAX_WORKER_THREADS.
CLI::Option* add_threads_option(CommandLine& line, int& threads, const std::string& help);

// What --threads takes, as the messages say it.
std::string threads_expected();

// --seed N: 0 to 4294967295; another name (--records-seed) where --seed is taken.
CLI::Option* add_seed_option(CommandLine& line, std::optional<std::uint32_t>& seed,
                             const std::string& help, const std::string& name = "--seed");

}  // namespace cascade::cli
