// Hand-made result files of the search in the layout rulesearch writes.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tools_test {

// f1 (revenue), f2 (guarantee rate), f3 (spill rate) as the file shows them.
using Values = std::array<double, 3>;

// The 48 gene lines of member i ("%lf" form), distinct between members.
std::vector<std::string> gene_lines(int member);

// One block: "\nThe i generation situation:\n", the gene lines, "\n\n\n" and the
// objective line, with no line feed after it.
std::string member_block(int member, const std::vector<std::string>& genes, const Values& values);

// "Problem ZDT1\n\n" and one block per member, genes from gene_lines().
std::string population_text(const std::vector<Values>& members);

// The objective line of a member as the file shows it.
std::string objective_text(const Values& values);

// The gene lines of member i as xinput.txt holds them: one per line.
std::string gene_file_text(int member);

}  // namespace tools_test
