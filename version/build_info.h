// The two strings that change from build to build, kept in their own generated
// source (see CMakeLists.txt) so that nothing else recompiles when they change.
#pragma once

namespace cascade {

extern const char* const PROJECT_VERSION_TEXT;  // "1.0.0"
extern const char* const BUILD_COMMIT_TEXT;     // "" outside a git checkout

}  // namespace cascade
