#include "explore_options.h"

#include "shared_options.h"
#include "text_number.h"

namespace cascade {

namespace {

// The options that only a discovery takes.
const char* const DISCOVERY_ONLY[] = {"--peel",  "--smallest-box", "--box-density",  "--box",
                                      "--paste", "--max-p",        "--discovery-out"};

// A reader of a number in (low, high] (or [low, high] when `low_included`).
cli::ValueReader share_into(double& target, double low, double high, bool low_included,
                            const char* expected) {
  return [=, &target](const std::string& text) -> std::optional<std::string> {
    const auto value = parse_finite_number(text);
    if (!value || *value > high || *value < low || (!low_included && *value == low))
      return expected;
    target = *value;
    return std::nullopt;
  };
}

void add_discovery_settings(cli::CommandLine& line, ExploreOptions& o) {
  DiscoverySettings& s = o.discovery;
  line.add_value("--peel", "ALPHA",
                 "share of a box's records that one peeling step takes away (default: 0.05)",
                 share_into(s.prim.alpha, 0.0, 0.5, false, "a share above 0 and at most 0.5"));
  line.add_value("--smallest-box", "SHARE",
                 "peeling stops before a box would hold fewer than this share of the records "
                 "(default: 0.05)",
                 share_into(s.prim.min_share, 0.0, 1.0, false, "a share above 0 and at most 1"));
  line.add_value("--box-density", "D",
                 "the box is the largest of the peeling trajectory from which on the share of "
                 "misses in the box stays at least D (default: 0.8)",
                 share_into(s.density, 0.0, 1.0, false, "a share above 0 and at most 1"));
  line.add_value("--box", "STEP",
                 "the box is that of peeling step STEP instead (0: every record), e.g. one "
                 "picked from the trajectory of an earlier run",
                 [&s](const std::string& text) -> std::optional<std::string> {
                   const auto step = cli::whole_number(text, 0, 1000000);
                   if (!step) return "a whole number from 0 to 1000000";
                   s.step = static_cast<int>(*step);
                   return std::nullopt;
                 });
  line.add_flag("--paste", s.paste,
                "widen the chosen box again where that raises its share of misses");
  line.add_value("--max-p", "P",
                 "restrictions of the box whose quasi-p-value is above P are lifted as likely "
                 "chance (default: 0.05; 1 keeps them all)",
                 share_into(s.max_p, 0.0, 1.0, false, "a number above 0 and at most 1"));
}

}  // namespace

void add_explore_options(cli::CommandLine& line, ExploreOptions& o) {
  line.add_value("--vary", "LIST",
                 "draw factors per record over ranges, e.g. "
                 "'inflow-scale=0.8:1.2,season-shift=-20:20' (see below)",
                 [&o](const std::string& text) -> std::optional<std::string> {
                   o.vary_text = text;
                   return std::nullopt;
                 });
  line.add_optional_value(
      "--discover", "[CANDIDATE]",
      "find where the candidate misses the --require thresholds: the rule of xinput.txt "
      "(default), a position of the front, or all",
      [&o](const std::string& text) -> std::optional<std::string> {
        if (!text.empty() && text != "all" && !cli::whole_number(text, 0, 1000000000))
          return "a position of the front or all";
        o.discover = true;
        o.candidate = text;
        return std::nullopt;
      });
  add_discovery_settings(line, o);
  line.add_name("--records-out", "FILE",
                "the records file of --vary and --discover: each record's factors, features and "
                "whether the candidate met the thresholds (default: records.csv beside --out)",
                [&o](const std::string& text) { o.records_out = text; });
  line.add_name("--discovery-out", "FILE",
                "the file of --discover: the peeling trajectory and the box (default: "
                "discovery.csv beside --out)",
                [&o](const std::string& text) { o.discovery_out = text; });
}

std::optional<std::string> take_explore_options(const cli::CommandLine& line, ExploreOptions& o,
                                                bool requirements_given) {
  if (line.given("--vary")) {
    if (auto error = parse_factor_ranges(o.vary_text, o.ranges)) return "--vary: " + *error;
  }
  if (!o.discover) {
    for (const char* name : DISCOVERY_ONLY)
      if (line.given(name)) return std::string(name) + " is an option of --discover: give both";
    if (line.given("--records-out") && o.ranges.empty())
      return "--records-out is the file of --vary and --discover: give one of them";
    return std::nullopt;
  }
  if (!requirements_given)
    return "--discover needs --require: the thresholds say on which records a candidate misses";
  if (line.given("--box") && line.given("--box-density"))
    return "give one of --box and --box-density, not both";
  return std::nullopt;
}

}  // namespace cascade
