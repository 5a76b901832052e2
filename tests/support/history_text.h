// The search history as tests compare it: without what depends on the
// machine and on how the run went.
#pragma once

#include <string>

namespace cascade::testing {

// `text` without the seconds column of its generation rows and without the
// notes on who evaluated the rules and where the run resumed.
std::string history_without_timing(const std::string& text);

}  // namespace cascade::testing
