#include "explore_run.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "discovery_file.h"
#include "gene_reader.h"
#include "message_text.h"
#include "program_version.h"
#include "record_features.h"
#include "records_file.h"
#include "replacing_file.h"
#include "replacing_file_set.h"

namespace cascade {

namespace {

const ExploreOptions& explore(const RobustOptions& options) {
  return options.explore;
}

// The index of the candidate a one-candidate discovery names, or the message
// why it names none of the front.
std::optional<std::string> discovered_index(const RobustOptions& options,
                                            const RobustInputs& inputs, std::size_t& index) {
  const std::string& named = explore(options).candidate;
  const std::string front = message_name(options.result_file().string());
  if (!named.empty()) {
    const int position = std::stoi(named);
    for (index = 0; index < inputs.positions.size(); ++index)
      if (inputs.positions[index] == position) return std::nullopt;
    return "--discover " + named + ": " + front + " holds no candidate at position " + named;
  }
  const std::filesystem::path rule_file = options.run_folder / "xinput.txt";
  std::vector<DecisionVector> rules;
  if (auto error = read_rule_file(rule_file, rules))
    return "--discover: " + *error + " (name a position of the front, or all)";
  if (rules.size() != 1)
    return "--discover: " + message_name(rule_file.string()) + " holds " +
           std::to_string(rules.size()) + " rules, not one";
  for (index = 0; index < inputs.genes.size(); ++index)
    if (inputs.genes[index] == rules.front()) return std::nullopt;
  return "--discover: the rule of " + message_name(rule_file.string()) + " is no candidate of " +
         front + " (name a position of the front, or all)";
}

std::optional<std::string> target_problem(const std::filesystem::path& file) {
  if (auto refusal = target_refusal(file))
    return "cannot write " + message_name(file.string()) + ": " + refusal->message;
  return std::nullopt;
}

// The factors and features of every record, made again one at a time, and
// whether each candidate meets the thresholds on it when it is discovered.
RecordTable describe_records(const RobustOptions& options, const RobustInputs& inputs,
                             const RobustValues& values) {
  RecordTable table;
  InflowRecord record;
  for (int r = 0; r < values.records; ++r) {
    make_run_record(inputs, r, record);
    table.factors.push_back(inputs.variation->applied(r));
    table.features.push_back(record_features(record, inputs.maker->years()));
  }
  if (!explore(options).discover) return table;
  table.met_positions = inputs.positions;
  for (std::size_t c = 0; c < inputs.positions.size(); ++c) {
    std::vector<unsigned char>& met = table.met.emplace_back(values.records);
    for (int r = 0; r < values.records; ++r)
      met[r] = meets(values.values[c * values.records + r], options.requirements) ? 1 : 0;
  }
  return table;
}

std::vector<Discovery> discover_all(const RobustOptions& options, const RecordTable& table) {
  const std::vector<double> dimensions = discovery_values(table);
  std::vector<Discovery> found;
  std::vector<unsigned char> missed(table.records());
  for (std::size_t c = 0; c < table.met.size(); ++c) {
    for (int r = 0; r < table.records(); ++r) missed[r] = table.met[c][r] ? 0 : 1;
    found.push_back(
        discover(dimensions, missed, table.met_positions[c], explore(options).discovery));
  }
  return found;
}

void add_member(ReplacingFileSet& files, const std::filesystem::path& path,
                const std::string& text) {
  if (std::FILE* file = files.start(path, message_name(path.string()))) {
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    files.finish(
        written ? std::nullopt
                : std::optional<Failure>(Failure{FailureKind::cannot_write, std::strerror(errno)}));
  }
}

}  // namespace

bool writes_robustness_file(const RobustOptions& options) {
  return !explore(options).one_candidate();
}

std::filesystem::path records_file(const RobustOptions& options) {
  return explore(options).records_out.value_or(options.output_file().parent_path() / RECORDS_FILE);
}

std::filesystem::path discovery_file(const RobustOptions& options) {
  return explore(options).discovery_out.value_or(options.output_file().parent_path() /
                                                 DISCOVERY_FILE);
}

std::optional<std::string> explore_output_clash(const RobustOptions& options, OutputGate& gate) {
  if (explore(options).writes_records()) {
    if (auto clash = gate.take_output("--records-out", records_file(options))) return clash;
    if (auto problem = target_problem(records_file(options))) return problem;
  }
  if (explore(options).discover) {
    if (auto clash = gate.take_output("--discovery-out", discovery_file(options))) return clash;
    if (auto problem = target_problem(discovery_file(options))) return problem;
  }
  return std::nullopt;
}

void lock_explore_outputs(const RobustOptions& options, OutputLocks& locks) {
  if (explore(options).writes_records()) locks.add_file("the records file", records_file(options));
  if (explore(options).discover) locks.add_file("the discovery file", discovery_file(options));
}

std::optional<std::string> prepare_exploration(const RobustOptions& options, RobustInputs& inputs) {
  const ExploreOptions& o = explore(options);
  if (!o.writes_records()) return std::nullopt;
  if (o.one_candidate()) {
    std::size_t index = 0;
    if (auto error = discovered_index(options, inputs, index)) return error;
    inputs.genes = {inputs.genes[index]};
    inputs.positions = {inputs.positions[index]};
  }
  std::optional<std::string> problem;
  inputs.variation = std::make_unique<RecordVariation>(*inputs.data, options.settings, o.ranges,
                                                       options.records, problem);
  if (problem)
    return "--vary: the records cannot be made from " +
           message_name(options.data_folder().string()) + ": " + *problem;
  return std::nullopt;
}

void make_run_record(const RobustInputs& inputs, int index, InflowRecord& record) {
  inputs.maker->make(index, record);
  if (inputs.variation) inputs.variation->apply(index, record);
}

std::optional<std::string> write_run_outputs(const RobustOptions& options,
                                             const RobustInputs& inputs, const RobustValues& values,
                                             double seconds) {
  if (writes_robustness_file(options)) {
    if (auto error = write_robustness(options, inputs, values, seconds)) return error;
  }
  const ExploreOptions& o = explore(options);
  if (!o.writes_records()) return std::nullopt;
  const std::string front = options.result_file().filename().string();
  const std::string require = requirements_text(options.requirements);
  const RecordTable table = describe_records(options, inputs, values);
  const RecordsRun run{.version = std::string(project_version()),
                       .front = front,
                       .records = values.records,
                       .method = record_method_name(options.settings.method),
                       .seed = options.settings.seed,
                       .inflow_scale = options.settings.inflow_scale,
                       .spread = options.settings.spread,
                       .vary = factor_ranges_text(o.ranges),
                       .require = require,
                       .fingerprint = inputs.fingerprint};
  const auto start = std::chrono::steady_clock::now();
  const std::vector<Discovery> found = discover_all(options, table);
  const double prim_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ReplacingFileSet files;
  add_member(files, records_file(options), records_text(run, table));
  if (o.discover) {
    const DiscoveryRun discovery{.version = run.version,
                                 .front = front,
                                 .records = values.records,
                                 .records_file = records_file(options).filename().string(),
                                 .require = require};
    add_member(files, discovery_file(options), discovery_text(discovery, o.discovery, found));
  }
  const std::vector<FileSetFailure>& failed = files.commit();
  if (!failed.empty()) return the_file_failure(failed.front().name, failed.front().failure);
  std::printf("Wrote %s: the factors and features of %d records\n",
              message_name(records_file(options).string()).c_str(), values.records);
  if (o.discover) {
    std::printf(
        "Wrote %s: the failure box of %zu candidate%s (PRIM in %.3f s, the run in %.1f s)\n",
        message_name(discovery_file(options).string()).c_str(), found.size(),
        found.size() == 1 ? "" : "s", prim_seconds, seconds);
    for (const Discovery& d : found)
      std::printf("\n%s\n", discovery_summary(d, o.discovery, require).c_str());
  }
  std::fflush(stdout);
  return std::nullopt;
}

}  // namespace cascade
