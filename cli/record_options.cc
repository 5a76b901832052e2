#include "record_options.h"

#include "shared_options.h"
#include "text_number.h"

namespace cascade::cli {

namespace {

ValueReader positive_number(double& target, const char* expected) {
  return [&target, expected](const std::string& text) -> std::optional<std::string> {
    const auto value = parse_finite_number(text);
    if (!value || !(*value > 0.0)) return expected;
    target = *value;
    return std::nullopt;
  };
}

}  // namespace

void add_record_options(CommandLine& line, const RecordTargets& targets,
                        std::optional<std::uint32_t>& seed, const RecordOptionWords& words) {
  line.add_value("--records", "N", words.records_help,
                 parsed_into(targets.records, whole_numbers(1, MAX_RECORDS),
                             "a whole number from 1 to " + std::to_string(MAX_RECORDS)));
  RecordSettings& settings = targets.settings;
  line.add_value("--method", "NAME", "bootstrap (default) or generator",
                 [&settings](const std::string& text) -> std::optional<std::string> {
                   const auto method = record_method_from_name(text);
                   if (!method) return "bootstrap or generator";
                   settings.method = *method;
                   return std::nullopt;
                 });
  add_seed_option(line, seed, "seed of the records (default: 1)", words.seed_name);
  std::string& require_text = targets.require_text;
  line.add_value("--require", "LIST",
                 "thresholds a candidate should meet on a record, e.g. "
                 "'revenue>=48,guarantee>=95,spill<=23' (any of the three)",
                 [&require_text](const std::string& text) -> std::optional<std::string> {
                   require_text = text;
                   return std::nullopt;
                 });
  line.add_value("--inflow-scale", "F",
                 "every synthetic flow times F, e.g. 0.9 for ten per cent drier (default: 1)",
                 positive_number(settings.inflow_scale, "a number above 0"));
  line.add_value("--spread", "F",
                 "each month's log flow moved from the month's mean by F times its own "
                 "distance: 1.2 makes wet months wetter and dry ones drier (default: 1)",
                 [&settings](const std::string& text) -> std::optional<std::string> {
                   const auto value = parse_finite_number(text);
                   if (!value || *value < 0.0) return "a number of at least 0";
                   settings.spread = *value;
                   return std::nullopt;
                 });
}

std::optional<std::string> take_record_options(const CommandLine& line,
                                               const RecordTargets& targets,
                                               const std::optional<std::uint32_t>& seed,
                                               std::vector<Requirement>& requirements) {
  if (seed) targets.settings.seed = *seed;
  if (!line.given("--require")) return std::nullopt;
  if (auto error = parse_requirements(targets.require_text, requirements))
    return "--require: " + *error;
  return std::nullopt;
}

std::vector<std::string> record_option_names(const std::string& seed_name) {
  return {"--records", "--method", seed_name, "--require", "--inflow-scale", "--spread"};
}

}  // namespace cascade::cli
