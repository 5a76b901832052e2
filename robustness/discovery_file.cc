#include "discovery_file.h"

#include <cmath>
#include <initializer_list>

#include "comment_text.h"
#include "text_number.h"

namespace cascade {

namespace {

std::string bound_text(double bound) {
  return std::isfinite(bound) ? exact_text(bound) : "";
}

// The cells joined by commas, as one line.
void add_row(std::initializer_list<std::string> cells, std::string& text) {
  bool first = true;
  for (const std::string& cell : cells) {
    if (!first) text += ',';
    text += cell;
    first = false;
  }
  text += '\n';
}

void add_candidate(const Discovery& d, std::string& text) {
  const std::string position = std::to_string(d.position);
  add_row({"candidate", position, std::to_string(d.records), std::to_string(d.misses),
           box_choice_name(d.choice), d.chosen_step >= 0 ? std::to_string(d.chosen_step) : "",
           std::to_string(d.box.cases), std::to_string(d.box.hits), exact_text(d.box.coverage),
           exact_text(d.box.density)},
          text);
  for (std::size_t k = 0; k < d.trajectory.size(); ++k) {
    const PrimBox& b = d.trajectory[k];
    add_row({"step", position, std::to_string(k), std::to_string(b.cases), std::to_string(b.hits),
             exact_text(b.coverage), exact_text(b.density), std::to_string(b.restricted_count())},
            text);
  }
  if (d.chosen_step < 0) return;
  for (int k = 0; k < DISCOVERY_DIMENSIONS; ++k) {
    if (!d.box.restricted(k)) continue;
    add_row({"limit", position, dimension_column(k), bound_text(d.box.low[k]),
             bound_text(d.box.high[k]), exact_text(d.quasi_p[k]), "yes"},
            text);
  }
  for (const LiftedRestriction& l : d.lifted) {
    add_row({"limit", position, dimension_column(l.dimension), bound_text(l.low),
             bound_text(l.high), exact_text(l.quasi_p), "no"},
            text);
  }
}

}  // namespace

const char* box_choice_name(BoxChoice choice) {
  switch (choice) {
    case BoxChoice::holding_density:
      return "holding_density";
    case BoxChoice::densest:
      return "densest";
    case BoxChoice::step:
      return "step";
    case BoxChoice::last_step:
      return "last_step";
    case BoxChoice::no_miss:
      return "no_miss";
    case BoxChoice::all_missed:
      return "all_missed";
  }
  return "";
}

std::string discovery_text(const DiscoveryRun& run, const DiscoverySettings& settings,
                           const std::vector<Discovery>& discoveries) {
  const std::string box = settings.step ? "step " + std::to_string(*settings.step)
                                        : "density " + exact_text(settings.density);
  const std::pair<const char*, std::string> lines[] = {
      {"front", run.front},
      {"records", std::to_string(run.records)},
      {"records file", run.records_file},
      {"require", run.require},
      {"peel alpha", exact_text(settings.prim.alpha)},
      {"smallest box", exact_text(settings.prim.min_share)},
      {"pasting", settings.paste ? "yes" : "no"},
      {"box", box},
      {"lifted above quasi-p", exact_text(settings.max_p)}};
  std::string text = "# rulerobust discovery " + comment_escaped(run.version) + "\n";
  for (const auto& [key, value] : lines)
    text += std::string("# ") + key + ": " + comment_escaped(value) + "\n";
  text +=
      "candidate,position,records,misses,choice,chosen_step,box_records,box_misses,coverage,"
      "density\n"
      "step,position,step,records,misses,coverage,density,restricted\n"
      "limit,position,dimension,low,high,quasi_p,kept\n";
  for (const Discovery& d : discoveries) add_candidate(d, text);
  return text;
}

}  // namespace cascade
