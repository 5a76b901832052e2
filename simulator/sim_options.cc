#include "sim_options.h"

#include <string_view>

namespace cascade {

namespace {

// The option that `arg` names and, for --name=value, its value.
struct OptionWord {
  std::string_view name;
  std::optional<std::string_view> inline_value;
};

OptionWord split_option(std::string_view arg) {
  const std::size_t eq = arg.find('=');
  if (!arg.starts_with("--") || eq == std::string_view::npos) return {arg, std::nullopt};
  return {arg.substr(0, eq), arg.substr(eq + 1)};
}

std::optional<std::string> folder_problem(const std::filesystem::path& dir, const char* option) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return std::nullopt;
  return std::string("rulesim: ") + option + " \"" + dir.string() + "\" is not a folder";
}

}  // namespace

std::optional<std::string> parse_sim_options(const std::vector<std::string>& args,
                                             SimOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const OptionWord word = split_option(args[i]);
    if (word.name == "--help" || word.name == "-h") {
      options.help = true;
      continue;
    }
    std::filesystem::path* slot = nullptr;
    if (word.name == "--rule") slot = &options.rule_file;
    if (word.name == "--data") slot = &options.data_dir;
    if (word.name == "--out") slot = &options.out_dir;
    if (word.name == "--csv") slot = &options.csv_file.emplace();
    if (slot == nullptr) {
      const char* what = args[i].starts_with("-") ? "unknown option" : "unexpected argument";
      return std::string("rulesim: ") + what + " \"" + args[i] + "\" (see rulesim --help)";
    }
    std::string value;
    if (word.inline_value) {
      value = *word.inline_value;
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return "rulesim: " + std::string(word.name) + " needs a value (see rulesim --help)";
    }
    if (value.empty()) return "rulesim: " + std::string(word.name) + " needs a non-empty value";
    *slot = value;
  }
  return std::nullopt;
}

std::optional<std::string> check_sim_folders(const SimOptions& options) {
  if (auto problem = folder_problem(options.data_dir, "--data")) return problem;
  return folder_problem(options.out_dir, "--out");
}

const char* sim_help() {
  return "Usage: rulesim [--rule FILE] [--data DIR] [--out DIR] [--csv FILE]\n"
         "\n"
         "Simulates one operating rule of the cascade over the twelve years and six\n"
         "market scenarios and writes 28 result files: sce1PP.txt, sce1Zup.txt,\n"
         "sce1Qout.txt, sce1PRICE.txt ... sce6PRICE.txt (total output in MW, the three\n"
         "start-of-day levels in m, the three releases in m3/s, the clamped price), the\n"
         "typical-year revenue file, the multi-scenario result file, rule_curves.txt\n"
         "and rule_curves2.txt. Without options it reads xinput.txt and the data set\n"
         "(TGRZQ.txt ... GZB.txt, COR_PRICE.txt) of the working directory and writes\n"
         "its results there.\n"
         "\n"
         "Options (also as --name=value):\n"
         "  --rule FILE  the rule: 48 genes in [0, 1] (default: xinput.txt)\n"
         "  --data DIR   folder of the data set (default: the working directory)\n"
         "  --out DIR    folder for the 28 result files (default: the working\n"
         "               directory); it must exist\n"
         "  --csv FILE   also write one CSV file for spreadsheets: a header row with\n"
         "               units, then one row per scenario and day (scenario 1 first,\n"
         "               days in calendar order) with the date (YYYY-MM-DD), the\n"
         "               three levels, the three releases, the total output and the\n"
         "               price; replaced whole, never left half-written\n"
         "  --help       show this text\n"
         "  --version    show the version\n"
         "\n"
         "Prints nothing on success. Exit status: 0 done; 2 bad options, data set or\n"
         "rule unreadable (nothing is written then), or a result file not writable\n"
         "(named in one line each after the others were written).\n";
}

}  // namespace cascade
