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

// --data DIR: the folder of the data set; not empty.
CLI::Option* add_data_option(
    CommandLine& line, std::filesystem::path& dir,
    const std::string& help = "folder of the data set (default: the working directory)");

// --threads N: 1 to MAX_WORKER_THREADS.
CLI::Option* add_threads_option(CommandLine& line, int& threads, const std::string& help);

// What --threads takes, as the messages say it.
std::string threads_expected();

// --seed N: 0 to 4294967295.
CLI::Option* add_seed_option(CommandLine& line, std::optional<std::uint32_t>& seed,
                             const std::string& help);

}  // namespace cascade::cli
