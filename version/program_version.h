// What every program answers to --version: the project's version and, when it
// was built from a git checkout, the commit.
#pragma once

#include <string>
#include <string_view>

namespace cascade {

// The project's version, for example "1.0.0".
std::string_view project_version();

// The abbreviated git commit of the build, with "-modified" when the checkout
// had uncommitted changes; empty when it was not built from a git checkout.
std::string_view build_commit();

// "cascade-rules 1.0.0" and ", commit 4947342a9c1d" when the commit is known.
std::string version_text();

// "rulesim (cascade-rules 1.0.0, commit 4947342a9c1d)".
std::string version_line(std::string_view program);

// When one of the arguments is "--version", prints version_line(program) on
// standard output and returns true: the caller then ends with status 0
// without touching any file.
bool version_requested(int argc, const char* const* argv, std::string_view program);

}  // namespace cascade
