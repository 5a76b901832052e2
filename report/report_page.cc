#include "report_page.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "page_assets.h"
#include "report_discovery.h"
#include "report_model.h"
#include "report_robustness.h"
#include "report_sections.h"

namespace cascade {
namespace {

// The charting runtime's files, each in a script element of its own.
std::string runtime_scripts(const ChartRuntime& runtime) {
  std::string html;
  for (std::size_t i = 0; i < runtime.scripts.size(); ++i) {
    html += "<script data-runtime=\"" + std::to_string(i) + "\">\n" + runtime.scripts[i] +
            "\n</script>\n";
  }
  return html;
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string fill_template(std::string_view page_template,
                          const std::vector<std::pair<std::string_view, std::string>>& slots) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = page_template.find("{{", at);
    if (open == std::string_view::npos) break;
    const std::size_t close = page_template.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    const std::string_view name = page_template.substr(open + 2, close - open - 2);
    out += page_template.substr(at, open - at);
    const auto slot = std::find_if(slots.begin(), slots.end(),
                                   [&](const auto& entry) { return entry.first == name; });
    if (slot == slots.end()) {
      throw std::logic_error("the page template has a slot {{" + std::string(name) +
                             "}} that nothing fills");
    }
    out += slot->second;
    at = close + 2;
  }
  return out += page_template.substr(at);
}

std::string report_html(const RunInputs& inputs, const ReportFindings& findings,
                        const ChartRuntime& runtime) {
  return fill_template(PAGE_TEMPLATE, {{"title", html_escape(inputs.folder.filename().string())},
                                       {"style", PAGE_STYLE},
                                       {"folder", html_escape(inputs.folder.string())},
                                       {"alerts", alerts(inputs, findings)},
                                       {"inputs", inventory_table(inputs)},
                                       {"front", front_section(inputs, findings)},
                                       {"explorer", explorer_section(inputs, findings)},
                                       {"robustness", robustness_section(inputs, findings)},
                                       {"robustness_link", robustness_link(inputs)},
                                       {"discovery", discovery_section(inputs, findings)},
                                       {"discovery_link", discovery_link(inputs)},
                                       {"editor", editor_section(inputs, findings)},
                                       {"curves", curves_section(inputs, findings)},
                                       {"daily", daily_section(inputs, findings)},
                                       {"typical_years", typical_years_section(inputs, findings)},
                                       {"weighted", weighted_section(inputs, findings)},
                                       {"weighted_heading", html_escape(weighted_heading(inputs))},
                                       {"history", history_section(inputs)},
                                       {"data", report_data_json(inputs, findings)},
                                       {"runtime", runtime_scripts(runtime)},
                                       {"model", page_model_scripts(findings.model)},
                                       {"logic", PAGE_LOGIC},
                                       {"script", PAGE_SCRIPT}});
}

}  // namespace cascade
