// The data set of the cascade: station curves, daily inflows, market series and
// (for the simulator) the reference prices, read from plain-text files.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cascade_description.h"
#include "curve_table.h"
#include "failure.h"

namespace cascade {

// One value per day of the period, by day index (0 = 1 May of the first year).
using DailySeries = std::vector<double>;

// The loaded data set. Filled only by load_data_set; evaluations read it and
// never write it, so one instance can be shared by evaluations on several threads.
struct CascadeData {
  // The cascade's numbers: the folder's cascade.toml, or the built-in ones.
  CascadeDescription description = built_in_description();
  int days = 0;  // of the period; every daily series holds this many values
  CurveTable release_limit_1, release_limit_2, release_limit_3;  // level -> max release
  CurveTable output_limit_1, output_limit_2, output_limit_3;     // head -> max output
  CurveTable storage_level_1, storage_level_2, storage_level_3;  // storage -> level
  CurveTable tailwater_1, tailwater_2, tailwater_3;              // release -> tail-water level
  DailySeries inflow_1{};
  DailySeries local_inflow_2{};
  DailySeries local_inflow_3{};
  // The market series hold one value more than is used (days + 1).
  std::vector<double> sx;
  std::vector<double> gzb;
  // cor_price[k][d]: reference price of scenario k (1..K) on day d; row 0 unused.
  // Loaded only for the simulator.
  std::vector<DailySeries> cor_price;
};

// Which files a load reads: the search needs 16, the simulator also COR_PRICE.txt.
enum class DataSetKind { search, simulator };

// The layout of one data file: its name, the name its "can not be opened"
// message uses, how many rows of how many values the model reads, and whether
// the last row may be missing (the unused extra day of the market series).
struct DataFileSpec {
  const char* name;
  const char* message_name;
  int rows;
  int columns;
  bool optional_last_row;
  // The values that a program needs: the last row is optional for some files.
  int values_needed() const { return (optional_last_row ? rows - 1 : rows) * columns; }
};

// The layouts of the data files in the order of loading, for the period and
// scenarios of `description`.
std::vector<DataFileSpec> data_file_specs(DataSetKind kind, const CascadeDescription& description);

// The data files in the order of loading.
std::vector<std::string> data_file_names(DataSetKind kind);

// Reads the folder's cascade description (cascade.toml) when there is one,
// else gives the built-in numbers; the reader's failure.
std::optional<Failure> load_description(const std::filesystem::path& dir,
                                        CascadeDescription& description);

// The number of market scenarios of the folder's description, for the names
// of the files a run writes before the data set is read: the built-in count
// when the folder has no description or one that cannot be read (loading the
// data set reports that).
int described_scenario_count(const std::filesystem::path& dir);

// Reads the description of `dir` (see load_description), then every data
// file of `kind` into `data`, strictly one after the other in the fixed order,
// as many values as the description's period and scenarios need. The values of a file are read as
// one stream of white-space separated numbers (a leading UTF-8 byte-order mark is skipped,
// "\r\n" line ends are white space too); every value must be a finite number.
// On failure returns its kind and the one-line message (without line feed) for
// the user: cannot_open with the classic "The X can not be opened!" and the
// file looked for, or malformed with a line naming the file and what is wrong
// with its values (for a bad value: its row, its column and the text found).
// On failure `data` may be partly overwritten and must not be used.
std::optional<Failure> load_data_set(const std::filesystem::path& dir, DataSetKind kind,
                                     CascadeData& data);

// The data files of load_data_set alone: reads every data file of `kind`
// from `dir` into `data` for the description already in data.description
// (the report page's model, which is handed its description's text, reads
// its files this way).
std::optional<Failure> load_data_files(const std::filesystem::path& dir, DataSetKind kind,
                                       CascadeData& data);

// Reads the values of one data file the way load_data_set does (the first
// rows x columns values, every one a finite number; the last row may be
// missing where the layout allows) into `values`, in file order. Returns the
// loader's failure.
std::optional<Failure> read_data_values(const std::filesystem::path& dir, const DataFileSpec& spec,
                                        std::vector<double>& values);

// How a program that takes --data is pointed at another data folder.
inline constexpr std::string_view DATA_OPTION_REMEDY =
    "run the program in the data set's folder, or name that folder with --data DIR";

// The second line that follows a loader failure of kind cannot_open: the
// folder in which the file was looked for (both named as message_name shows
// them) and, when that folder holds none of the data set's files, `remedy`,
// how to point the caller at another (each program names its own way); when
// it holds some, the user is in the data set's folder, and the line says
// which files it lacks instead. Empty for every other failure. Programs write
// the classic line on standard output and this one on standard error.
std::string data_folder_hint(const std::filesystem::path& dir, const Failure& failure,
                             std::string_view remedy = DATA_OPTION_REMEDY);

// Prints a loader failure the way the programs report it: the message on
// standard output, then the folder hint, when there is one, on standard error.
void print_load_failure(const std::filesystem::path& dir, const Failure& failure);

// Station tables by reservoir number 1..3.
const CurveTable& storage_level_table(const CascadeData& data, int reservoir);
const CurveTable& release_limit_table(const CascadeData& data, int reservoir);
const CurveTable& tailwater_table(const CascadeData& data, int reservoir);
const CurveTable& output_limit_table(const CascadeData& data, int reservoir);

}  // namespace cascade
