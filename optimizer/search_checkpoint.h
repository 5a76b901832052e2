// The checkpoint of a ruleopt run: everything needed to go on with the search
// as if it had never stopped, in one file that is checked as a whole before it
// is used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data_fingerprint.h"
#include "nsga2.h"

namespace cascade {

struct Checkpoint {
  // The settings of the search, as setting_texts() gives them.
  std::vector<SettingText> settings;
  // Of the data set that the rules were evaluated on (data_fingerprint).
  std::uint32_t data_fingerprint = 0;
  SearchState state;
  // Wall time of the search up to the state, for the history's seconds column.
  double seconds = 0.0;
  // The history rows written so far, one per generation up to the state.
  std::vector<std::string> history_rows;
};

// The file: a first line that names it, the length of the whole file, the
// content in a fixed little-endian layout (doubles bit for bit) and a CRC-32
// of all bytes before it.
std::string checkpoint_bytes(const Checkpoint& checkpoint);

// Reads and checks a checkpoint file. Returns a one-line message naming the
// file when it cannot be read, is not a checkpoint, is truncated or damaged.
std::optional<std::string> read_checkpoint(const std::filesystem::path& path, Checkpoint& out);

// A message that names the first setting in which `checkpoint` differs from
// `settings`, such as "population 8 in it, 200 here", or nothing.
std::optional<std::string> compare_settings(const std::vector<SettingText>& checkpoint,
                                            const std::vector<SettingText>& settings);

}  // namespace cascade
