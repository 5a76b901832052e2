/*
 * Builds the text of a made-up population file from the bottom up: population_text numbers members
 * by their index and joins their blocks, and member_block puts the genes before objective_text.
 * gene_file_text draws on the same gene_lines, so its genes match that member's block.
 */
#include "population_text.h"

#include <cstdio>

namespace tools_test {

std::vector<std::string> gene_lines(int member) {
  std::vector<std::string> lines;
  for (int g = 0; g < 48; ++g) {
    char text[32];
    // 37 shares no factor with 1000, so values repeat only after 1000 genes: member 1, gene 0
    // gives 48 * 37 % 1000 = 776, hence "0.776000".
    std::snprintf(text, sizeof text, "%lf", ((member * 48 + g) * 37 % 1000) / 1000.0);
    lines.emplace_back(text);
  }
  return lines;
}

std::string objective_text(const Values& values) {
  char text[128];
  std::snprintf(text, sizeof text, "f1(x)=%lf f2(x)=%lf f3(x)=%lf", values[0], values[1],
                values[2]);
  return text;
}

std::string member_block(int member, const std::vector<std::string>& genes, const Values& values) {
  std::string block = "\nThe " + std::to_string(member) + " generation situation:\n";
  for (const std::string& gene : genes) block += gene + "\n";
  return block + "\n\n\n" + objective_text(values);
}

std::string population_text(const std::vector<Values>& members) {
  std::string text = "Problem ZDT1\n\n";
  for (std::size_t i = 0; i < members.size(); ++i) {
    text += member_block(static_cast<int>(i), gene_lines(static_cast<int>(i)), members[i]);
  }
  return text;
}

std::string gene_file_text(int member) {
  std::string text;
  for (const std::string& gene : gene_lines(member)) text += gene + "\n";
  return text;
}

}  // namespace tools_test
