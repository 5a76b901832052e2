// ruleeval: the cascade model as a black box. Loads a data set once, then
// prints the objectives of every rule it reads: from files, all at once on
// several threads; from standard input, each rule as soon as its line has
// arrived, so that an optimisation framework can keep it open as its problem.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cascade_data.h"
#include "cascade_problem.h"
#include "command_line.h"
#include "detail_evaluator.h"
#include "exit_status.h"
#include "finite_objectives.h"
#include "gene_reader.h"
#include "line_input.h"
#include "memory_guard.h"
#include "message_text.h"
#include "program_version.h"
#include "shared_options.h"

namespace {

const char* const ABOUT =
    "Evaluates operating rules of the cascade with the model of the search.\n"
    "Loads the data set (TGRZQ.txt ... GZB.txt) once, then reads rules from each\n"
    "FILE in turn, or from standard input when no FILE is given. A rule is 48\n"
    "genes in [0, 1], separated by white space or commas; a rule may stand on\n"
    "one line or be spread over several. A search result file (My_NSGA2.txt)\n"
    "gives the genes of its candidates.\n"
    "\n"
    "For every rule, in input order, prints one line with its three objectives\n"
    "(all minimised), each with 17 significant digits:\n"
    "  200 - weighted mean annual revenue, 200 - weighted guarantee rate (%),\n"
    "  weighted spill rate (%)\n"
    "Weighted means summed over the market scenarios of the description (six\n"
    "built in), each result times its weight; the built-in weights sum to 0.9973\n"
    "and the sums are not divided by that.\n"
    "From standard input each rule is answered, and the line flushed, as soon as\n"
    "its last gene has been read, so a program can write one rule, read its\n"
    "line and write the next.\n";

const char* const DETAILS =
    "Standard output carries result lines only; messages go to standard error.\n"
    "Exit status: 0 on success; 2 when the data set or a rule file cannot be\n"
    "read, a rule is malformed or the data set drives the model out of range\n"
    "for a rule (rules from files: nothing is printed then; from standard\n"
    "input: the rules before the bad one have been answered).\n";

struct Options {
  std::filesystem::path data_dir = ".";
  int threads = cascade::default_worker_count();
  bool detail = false;
  bool help = false;
  std::vector<std::string> files;
};

cascade::cli::CommandLine command_line(Options& options) {
  cascade::cli::CommandLine line(
      "ruleeval", "ruleeval [--data DIR] [--threads N] [--detail] [FILE...]", ABOUT, DETAILS);
  cascade::cli::add_data_option(line, options.data_dir,
                                "read the data set from DIR (default: the working directory)");
  cascade::cli::add_threads_option(
      line, options.threads,
      "evaluate on N threads (default: every core this process may run on); the output is "
      "the same for any N");
  line.add_flag("--detail", options.detail,
                "after the objectives also print the unweighted guarantee rate (%) and spill "
                "rate (%) of scenario 1 (the cascade's own rates, the same in every scenario "
                "when the operation does not follow the market) and the mean annual revenue of "
                "each scenario 1..K of the description (K = 6 built in)");
  line.add_positional("FILE", options.files, "rule files (default: standard input)");
  return line;
}

std::optional<std::string> parse_options(int argc, char** argv, Options& options) {
  cascade::cli::CommandLine line = command_line(options);
  if (auto error = line.parse(cascade::cli::arguments(argc, argv)))
    return cascade::cli::plain_words(*error);
  options.help = line.help_requested();
  return std::nullopt;
}

std::string help_text() {
  Options unused;
  return command_line(unused).help();
}

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return cascade::EXIT_FAILED;
}

// Where the rules of a batch came from, to name one in a message: each source
// with the number of its first rule of the batch and its count of rules.
class RuleSources {
 public:
  void add(std::string source, std::size_t count, std::size_t first_number = 1) {
    sources_.push_back({std::move(source), first_number, count});
  }

  // Rule `i` of the batch, for example "rules.txt: rule 2".
  std::string name(std::size_t i) const {
    for (const Source& s : sources_) {
      if (i < s.count) return s.name + ": rule " + std::to_string(s.first_number + i);
      i -= s.count;
    }
    return "rule " + std::to_string(i + 1);
  }

 private:
  struct Source {
    std::string name;
    std::size_t first_number;
    std::size_t count;
  };
  std::vector<Source> sources_;
};

// Evaluates rules and writes their result lines, in order.
class RuleEvaluator {
 public:
  explicit RuleEvaluator(const Options& options) : options_(options), threads_(options.threads) {}

  // Loads the data set; the message of a failure (both lines, for standard error).
  std::optional<std::string> load() {
    std::optional<cascade::Failure> failure;
    if (options_.detail) {
      failure = loaded_.load(options_.data_dir);
      detail_ = std::make_unique<cascade::DetailEvaluator>(threads_);
    } else {
      problem_ = std::make_unique<cascade::CascadeProblem>(cascade::CascadeProblemSettings{
          .data_dir = options_.data_dir,
          .reload = cascade::DataReload::once,
          .worker_count = threads_,
      });
      failure = problem_->refresh_data();
    }
    if (!failure) return std::nullopt;
    const std::string hint = cascade::data_folder_hint(options_.data_dir, *failure);
    return hint.empty() ? failure->message : failure->message + "\n" + hint;
  }

  // Evaluates `rules` and writes one line per rule to standard output,
  // flushed. A rule whose objectives are not finite numbers fails the batch:
  // with `answer_before_failure` the rules before it are answered, otherwise
  // none is.
  std::optional<std::string> answer(const std::vector<cascade::DecisionVector>& rules,
                                    const RuleSources& sources, bool answer_before_failure) {
    if (rules.empty()) return std::nullopt;
    std::vector<cascade::Objectives> objectives(rules.size());
    std::vector<cascade::RuleDetail> details;
    if (options_.detail) {
      details.resize(rules.size());
      detail_->evaluate(loaded_, rules, details);
      for (std::size_t i = 0; i < rules.size(); ++i) objectives[i] = details[i].objectives;
    } else {
      const cascade::GeneBatch batch{{rules.front().data(), rules.size() * cascade::GENE_COUNT},
                                     cascade::GENE_COUNT};
      if (auto failure = problem_->evaluate(batch, objectives)) return failure;
    }
    const std::optional<std::size_t> bad = cascade::first_not_finite(objectives);
    const std::size_t answered = !bad ? rules.size() : answer_before_failure ? *bad : 0;
    std::string text;
    for (std::size_t i = 0; i < answered; ++i) {
      if (options_.detail) {
        append_detail_line(details[i], text);
      } else {
        append_values(objectives[i], text);
      }
    }
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
      return std::string("standard output can not be written: ") + std::strerror(errno);
    }
    if (bad) return cascade::not_finite_message(sources.name(*bad));
    return std::nullopt;
  }

 private:
  static void append_values(std::span<const double> values, std::string& text) {
    char number[32];
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::snprintf(number, sizeof number, "%.17g", values[i]);
      if (i > 0) text += ' ';
      text += number;
    }
    text += '\n';
  }

  static void append_detail_line(const cascade::RuleDetail& d, std::string& text) {
    std::vector<double> values(d.objectives.begin(), d.objectives.end());
    values.push_back(d.scenario[1].guarantee_rate);
    values.push_back(d.scenario[1].spill_rate);
    for (std::size_t k = 1; k < d.scenario.size(); ++k)
      values.push_back(d.scenario[k].mean_annual_revenue);
    append_values(values, text);
  }

  const Options& options_;
  int threads_;
  std::unique_ptr<cascade::CascadeProblem> problem_;
  cascade::LoadedDataSet loaded_;
  std::unique_ptr<cascade::DetailEvaluator> detail_;
};

int evaluate_files(const Options& options, RuleEvaluator& evaluator) {
  std::vector<cascade::DecisionVector> rules;
  RuleSources sources;
  for (const std::string& name : options.files) {
    const std::size_t before = rules.size();
    if (auto error = cascade::read_rule_file(name, rules)) return fail(*error);
    sources.add(cascade::message_name(name), rules.size() - before);
  }
  if (auto failure = evaluator.answer(rules, sources, false)) return fail(*failure);
  return cascade::EXIT_DONE;
}

// Rules are answered whenever the input has nothing more waiting, so a writer
// that waits for each answer gets it, and a burst of rules is one batch.
int evaluate_stream(RuleEvaluator& evaluator) {
  cascade::LineInput input(STDIN_FILENO);
  cascade::RuleAssembler assembler("standard input");
  std::vector<cascade::DecisionVector> pending;
  // The pending rules, numbered on from those answered before.
  const auto answer_pending = [&] {
    RuleSources sources;
    sources.add("standard input", pending.size(), assembler.rules_completed() - pending.size() + 1);
    auto failure = evaluator.answer(pending, sources, true);
    pending.clear();
    return failure;
  };
  std::string line;
  while (input.next_line(line)) {
    const auto error = assembler.add_line(line, pending);
    if (error || !input.more_waiting()) {
      if (auto failure = answer_pending()) return fail(*failure);
    }
    if (error) return fail(*error);
  }
  if (input.failed()) return fail("standard input can not be read");
  if (auto failure = answer_pending()) return fail(*failure);
  if (auto error = assembler.finish()) return fail(*error);
  return cascade::EXIT_DONE;
}

}  // namespace

int ruleeval_main(int argc, char** argv) {
  if (cascade::version_requested(argc, argv, "ruleeval")) return cascade::EXIT_DONE;
  Options options;
  if (auto error = parse_options(argc, argv, options)) {
    std::fprintf(stderr, "ruleeval: %s (see ruleeval --help)\n", error->c_str());
    return cascade::EXIT_FAILED;
  }
  if (options.help) {
    std::fputs(help_text().c_str(), stdout);
    return cascade::EXIT_DONE;
  }
  RuleEvaluator evaluator(options);
  if (auto failure = evaluator.load()) return fail(*failure);
  return options.files.empty() ? evaluate_stream(evaluator) : evaluate_files(options, evaluator);
}

int main(int argc, char** argv) {
  return cascade::run_within_memory("ruleeval", [&] { return ruleeval_main(argc, argv); });
}
