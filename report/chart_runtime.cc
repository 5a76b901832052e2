#include "chart_runtime.h"

#include <algorithm>
#include <cctype>

#include "message_text.h"
#include "population_file.h"

namespace cascade {
namespace {

bool starts_with_nocase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
  }
  return true;
}

std::string without_source_maps(std::string_view code) {
  constexpr std::string_view MARK = "//# sourceMappingURL=";
  std::string out;
  out.reserve(code.size());
  std::size_t start = 0;
  while (start < code.size()) {
    const std::size_t end = std::min(code.find('\n', start), code.size());
    const std::string_view line = code.substr(start, end - start);
    if (!line.starts_with(MARK)) {
      out.append(line);
      if (end < code.size()) out += '\n';
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string inline_script_text(std::string_view code) {
  const std::string plain = without_source_maps(code);
  std::string out;
  out.reserve(plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (plain[i] == '<' && starts_with_nocase(plain, i, "</script")) {
      out += "<\\/";
      ++i;  // the '/' is written above
      continue;
    }
    if (plain[i] == '<' && starts_with_nocase(plain, i, "<!--")) {
      out += "<\\!";
      ++i;
      continue;
    }
    out += plain[i];
  }
  return out;
}

std::filesystem::path runtime_beside_program() {
  const std::filesystem::path from_program = RULEREPORT_RUNTIME_FROM_PROGRAM;
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return from_program;
  return (program.parent_path() / from_program).lexically_normal();
}

std::optional<std::string> load_chart_runtime(const std::filesystem::path& package_dir,
                                              ChartRuntime& runtime) {
  runtime.scripts.clear();
  for (const std::string_view file : RUNTIME_FILES) {
    const std::filesystem::path path = package_dir / file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      return "the charting runtime is missing: " + message_name(path.string()) +
             " not found; install it with " + INSTALL_COMMAND;
    }
    std::string code;
    if (auto error = read_text_file(path, code)) return error;
    runtime.scripts.push_back(inline_script_text(code));
  }
  return std::nullopt;
}

}  // namespace cascade
