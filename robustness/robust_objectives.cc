#include "robust_objectives.h"

#include "evaluation.h"

namespace cascade {

namespace {

struct KindName {
  MeasureKind kind;
  const char* name;
};

constexpr std::array<KindName, 6> SPREAD_KINDS = {{{MeasureKind::historical, "historical"},
                                                   {MeasureKind::mean, "mean"},
                                                   {MeasureKind::sd, "sd"},
                                                   {MeasureKind::p10, "p10"},
                                                   {MeasureKind::p90, "p90"},
                                                   {MeasureKind::worst, "worst"}}};

constexpr const char* SHARE_MEETING = "share_meeting";

const char* kind_name(MeasureKind kind) {
  for (const KindName& k : SPREAD_KINDS)
    if (k.kind == kind) return k.name;
  return SHARE_MEETING;
}

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> split_names(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    names.push_back(
        trimmed(text.substr(start, comma == std::string::npos ? comma : comma - start)));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

std::optional<int> value_of(const std::string& name) {
  for (int v = 0; v < ROBUST_VALUES; ++v)
    if (name == ROBUST_VALUE_NAMES[v]) return v;
  return std::nullopt;
}

std::optional<std::string> parse_one(const std::string& name, bool thresholds,
                                     RobustMeasure& measure) {
  if (name == SHARE_MEETING) {
    if (!thresholds)
      return std::string(
          "share_meeting needs --require: it is the share of records in which a "
          "candidate meets those thresholds");
    measure = {MeasureKind::share_meeting, 0};
    return std::nullopt;
  }
  const std::size_t cut = name.rfind('_');
  const std::optional<int> value =
      cut == std::string::npos ? std::nullopt : value_of(name.substr(cut + 1));
  const std::string kind = cut == std::string::npos ? "" : name.substr(0, cut);
  if (value && (kind == "regret" || kind == "max_regret"))
    return quoted(name) +
           " measures a candidate against the others of its front, which the search changes "
           "from one generation to the next: it can not be a search objective";
  for (const KindName& k : SPREAD_KINDS) {
    if (value && kind == k.name) {
      measure = {k.kind, *value};
      return std::nullopt;
    }
  }
  return quoted(name) +
         " is not a measure of robustness.csv (historical, mean, sd, p10, p90 or worst, then _ "
         "and revenue, guarantee or spill; or share_meeting)";
}

// The first two measures are shown as revenue and guarantee rate, the third
// as the spill rate.
std::optional<std::string> check_order(const RobustMeasures& measures) {
  for (int k = 0; k < ROBUST_OBJECTIVES; ++k) {
    const bool higher = better_higher(measures[k]);
    if (higher == (k < 2)) continue;
    return measure_name(measures[k]) + " is better " + (higher ? "higher" : "lower") +
           ": the first two measures must be better higher (of revenue or guarantee, or "
           "share_meeting) and the third better lower (of spill, or an sd), as the result "
           "file shows them";
  }
  return std::nullopt;
}

}  // namespace

std::string measure_name(const RobustMeasure& measure) {
  if (measure.kind == MeasureKind::share_meeting) return SHARE_MEETING;
  return std::string(kind_name(measure.kind)) + "_" + ROBUST_VALUE_NAMES[measure.value];
}

std::string measures_text(const RobustMeasures& measures) {
  std::string text;
  for (const RobustMeasure& m : measures) {
    if (!text.empty()) text += ',';
    text += measure_name(m);
  }
  return text;
}

bool better_higher(const RobustMeasure& measure) {
  if (measure.kind == MeasureKind::share_meeting) return true;
  if (measure.kind == MeasureKind::sd) return false;
  return higher_is_better(measure.value);
}

std::optional<std::string> parse_robust_measures(const std::string& text, bool thresholds,
                                                 RobustMeasures& measures) {
  const std::vector<std::string> names = split_names(text);
  if (names.size() != ROBUST_OBJECTIVES)
    return "takes three measures separated by commas, such as " +
           std::string(DEFAULT_ROBUST_OBJECTIVES) + "; " + std::to_string(names.size()) +
           (names.size() == 1 ? " is given" : " are given");
  RobustMeasures read{};
  for (int k = 0; k < ROBUST_OBJECTIVES; ++k) {
    if (names[k].empty()) return std::string("a measure is empty");
    if (auto error = parse_one(names[k], thresholds, read[k])) return error;
    for (int j = 0; j < k; ++j)
      if (read[j] == read[k]) return names[k] + " is given twice";
  }
  if (auto error = check_order(read)) return error;
  measures = read;
  return std::nullopt;
}

bool needs_historical(const RobustMeasures& measures) {
  for (const RobustMeasure& m : measures)
    if (m.kind == MeasureKind::historical) return true;
  return false;
}

double measure_value(const RobustnessRow& row, const RobustMeasure& measure) {
  const ValueSpread& s = row.value[measure.value];
  switch (measure.kind) {
    case MeasureKind::historical:
      return s.historical;
    case MeasureKind::mean:
      return s.mean;
    case MeasureKind::sd:
      return s.sd;
    case MeasureKind::p10:
      return s.p10;
    case MeasureKind::p90:
      return s.p90;
    case MeasureKind::worst:
      return s.worst;
    case MeasureKind::share_meeting:
      break;
  }
  return row.share_meeting.value_or(0.0);
}

double minimised(const RobustMeasure& measure, double value) {
  return better_higher(measure) ? OBJECTIVE_BASE - value : value;
}

std::array<double, ROBUST_OBJECTIVES> robust_objectives(
    const RobustMeasures& measures, const std::vector<Requirement>& requirements,
    const RecordValues& historical, std::span<const RecordValues> values) {
  const int position = 0;
  const std::vector<RobustnessRow> rows = robustness_rows(
      {&position, 1}, {&historical, 1}, values, static_cast<int>(values.size()), requirements);
  std::array<double, ROBUST_OBJECTIVES> objectives{};
  for (int k = 0; k < ROBUST_OBJECTIVES; ++k)
    objectives[k] = minimised(measures[k], measure_value(rows[0], measures[k]));
  return objectives;
}

}  // namespace cascade
