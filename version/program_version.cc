/*
 * Builds the version answer in layers: version_line wraps version_text, which joins the project
 * version and any commit from the generated strings, and version_requested prints the result.
 */
#include "program_version.h"

#include <cstdio>

#include "build_info.h"

namespace cascade {

std::string_view project_version() {
  return PROJECT_VERSION_TEXT;
}

std::string_view build_commit() {
  return BUILD_COMMIT_TEXT;
}

std::string version_text() {
  std::string text = "cascade-rules ";
  text += project_version();
  if (!build_commit().empty()) {
    text += ", commit ";
    text += build_commit();
  }
  return text;
}

std::string version_line(std::string_view program) {
  return std::string(program) + " (" + version_text() + ")";
}

bool version_requested(int argc, const char* const* argv, std::string_view program) {
  // Starts at 1 to skip the program name; only an exact match counts.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") {
      std::printf("%s\n", version_line(program).c_str());
      return true;
    }
  }
  return false;
}

}  // namespace cascade
