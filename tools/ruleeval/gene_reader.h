// Reads rules (48 genes each) from a text stream of white-space separated numbers.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "rule_curves.h"

namespace cascade {

// Appends every complete rule of `in` to `rules`. `source` names the stream in
// messages. Returns a one-line message for a non-number, a gene outside [0, 1]
// (or NaN), or a last rule with fewer than 48 genes.
std::optional<std::string> read_rules(std::istream& in, const std::string& source,
                                      std::vector<DecisionVector>& rules);

}  // namespace cascade
