#include "gene_reader.h"

#include <cstdlib>
#include <sstream>

namespace cascade {
namespace {

std::string where(const std::string& source, std::size_t rule, int gene) {
  std::ostringstream out;
  out << source << ": rule " << rule + 1 << ", gene " << gene;
  return out.str();
}

}  // namespace

std::optional<std::string> read_rules(std::istream& in, const std::string& source,
                                      std::vector<DecisionVector>& rules) {
  DecisionVector genes{};
  int count = 0;
  std::string token;
  while (in >> token) {
    const std::size_t rule = rules.size();
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end == token.c_str() || *end != '\0')
      return where(source, rule, count) + ": \"" + token + "\" is not a number";
    if (!(v >= 0.0 && v <= 1.0))
      return where(source, rule, count) + ": " + token + " lies outside [0, 1]";
    genes[count++] = v;
    if (count == GENE_COUNT) {
      rules.push_back(genes);
      count = 0;
    }
  }
  if (count != 0) {
    std::ostringstream out;
    out << source << ": rule " << rules.size() + 1 << " has only " << count << " of " << GENE_COUNT
        << " genes";
    return out.str();
  }
  return std::nullopt;
}

}  // namespace cascade
