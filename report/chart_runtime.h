// The charting runtime that the report carries inline: Vega, Vega-Lite and
// vega-embed, as installed from the npm registry by scripts/install_report_deps.sh.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cascade {

// The runtime's files, relative to the package folder (node_modules), in the
// order the page must load them.
inline constexpr std::array<std::string_view, 3> RUNTIME_FILES{
    "vega/build/vega.min.js", "vega-lite/build/vega-lite.min.js",
    "vega-embed/build/vega-embed.min.js"};

inline constexpr char RUNTIME_ENV[] = "RULEREPORT_RUNTIME";
inline constexpr char INSTALL_COMMAND[] = "scripts/install_report_deps.sh";

// Where the runtime lies beside the program: RULEREPORT_RUNTIME_FROM_PROGRAM
// (share/cascade-rules/chart-runtime of the installation) taken from the folder
// of the running executable. In the build tree that place links to the runtime
// that INSTALL_COMMAND installs.
std::filesystem::path runtime_beside_program();

struct ChartRuntime {
  std::vector<std::string> scripts;  // ready to sit inside <script> elements
};

// Reads the runtime from `package_dir`. When a file is missing, the one-line
// message names it and the command that installs it.
std::optional<std::string> load_chart_runtime(const std::filesystem::path& package_dir,
                                              ChartRuntime& runtime);

// `code` made safe to inline: source-map comments (which would point a debugger
// at files beside the page) are dropped, and "</script" and "<!--", which would
// end or upset the script element, are written with an escaped character that
// JavaScript reads the same in strings, regular expressions and comments.
std::string inline_script_text(std::string_view code);

}  // namespace cascade
