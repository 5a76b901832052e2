/*
 * Turns the settings of a search into checks, comparable text and an engine. check_settings looks
 * at the settings alone, while check_state holds a saved state against them before a search goes
 * on from it. Both return the first misfit as a message and an empty optional when none is found,
 * so the order of the tests decides which message appears. setting_texts gives the lines by which
 * a checkpoint is matched to a search, and make_search_engine picks the engine class. Nothing is
 * kept between calls.
 */
#include "search_engine.h"

#include <cmath>
#include <cstdio>

#include "adaptive_search.h"
#include "nsga2.h"

namespace cascade {

namespace {

// Every bit of a double, so that a checkpoint's settings compare exactly.
std::string exact_text(double value) {
  char text[40];
  // The %a format writes a hexadecimal fraction with a power of two, so no digit is rounded away.
  // With six decimals, 0.0000001 and 0.0000002 would get the same text.
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

std::optional<std::string> check_epsilons(const Objectives& epsilons) {
  for (int k = 0; k < OBJECTIVE_COUNT; ++k) {
    // isfinite is needed beside the comparison because infinity is also above 0.
    if (!(std::isfinite(epsilons[k]) && epsilons[k] > 0)) {
      return "epsilon " + std::to_string(k + 1) + " (" + std::to_string(epsilons[k]) +
             ") is not a number above 0";
    }
  }
  return std::nullopt;
}

bool wrong_genes(const std::vector<Individual>& members, int gene_count) {
  // An empty list passes, so callers that need members must test for that themselves.
  for (const Individual& member : members) {
    if (static_cast<int>(member.genes.size()) != gene_count) return true;
  }
  return false;
}

std::optional<std::string> check_nsga2_state(const SearchState& state,
                                             const SearchSettings& settings) {
  const auto wrong_size = [&](const std::vector<Individual>& members) {
    return static_cast<int>(members.size()) != settings.population_size ||
           wrong_genes(members, settings.gene_count);
  };
  // Both lists need exactly population_size members, and a state that carries an adaptive book is
  // refused even if its lists fit.
  if (state.adaptive || wrong_size(state.parents) || wrong_size(state.offspring)) {
    return "its parents or children are not " + std::to_string(settings.population_size) + " of " +
           std::to_string(settings.gene_count) + " genes";
  }
  const bool textbook = settings.variation.operators == Operators::textbook;
  // Catches both mismatches in one test: textbook operators without their generator's state, and
  // other operators with a state they would never draw from.
  if (textbook != state.wide_random_state.has_value()) {
    return textbook ? "it holds no state of the textbook operators' 64-bit generator"
                    : "it holds the state of a 64-bit generator that these operators do not use";
  }
  return std::nullopt;
}

std::optional<std::string> check_adaptive_state(const SearchState& state,
                                                const SearchSettings& settings) {
  const std::string genes = std::to_string(settings.gene_count) + " genes";
  if (!state.adaptive) return "it holds no state of the adaptive search";
  const AdaptiveBook& book = *state.adaptive;
  // The archive may have any size from one rule up, unlike the fixed size that check_nsga2_state
  // asks for.
  if (state.parents.empty() || !state.offspring.empty() ||
      wrong_genes(state.parents, settings.gene_count)) {
    return "its archive is not one or more rules of " + genes;
  }
  if (book.population.empty() || wrong_genes(book.population, settings.gene_count)) {
    return "its population is not one or more rules of " + genes;
  }
  if (book.archive_makers.size() != state.parents.size()) {
    return "it names the makers of " + std::to_string(book.archive_makers.size()) + " of " +
           std::to_string(state.parents.size()) + " archive members";
  }
  for (int maker : book.archive_makers) {
    // The upper end is inclusive, so a maker can take RECOMBINATION_COUNT + 1 different values.
    if (maker < 0 || maker > RECOMBINATION_COUNT) return "an archive member has no known maker";
  }
  // Zero pending mutants is valid, whereas a tournament size or population target of zero is not.
  if (book.tournament_size < 1 || book.pending_mutants < 0 || book.population_target < 1) {
    return "its tournament size, population target or restart mutants are out of range";
  }
  return std::nullopt;
}

}  // namespace

std::optional<Algorithm> algorithm_from_name(std::string_view name) {
  if (name == "nsga2") return Algorithm::nsga2;
  if (name == "adaptive") return Algorithm::adaptive;
  return std::nullopt;
}

std::string_view algorithm_name(Algorithm algorithm) {
  return algorithm == Algorithm::adaptive ? "adaptive" : "nsga2";
}

std::optional<std::string> check_settings(const SearchSettings& settings) {
  if (settings.population_size < MIN_POPULATION || settings.population_size > MAX_POPULATION) {
    return "population size " + std::to_string(settings.population_size) + " is out of range (" +
           std::to_string(MIN_POPULATION) + " to " + std::to_string(MAX_POPULATION) + ")";
  }
  // Zero generations is allowed; only negative counts are refused.
  if (settings.generation_count < 0) {
    return "generation count " + std::to_string(settings.generation_count) + " is negative";
  }
  if (settings.gene_count < 1) {
    return "gene count " + std::to_string(settings.gene_count) + " is below 1";
  }
  // Checked whatever the algorithm, as are the epsilons below, so an adaptive search is also
  // refused for a bad crossover index.
  const double index = settings.variation.crossover_index;
  if (!(std::isfinite(index) && index >= 0)) {
    return "crossover distribution index " + std::to_string(index) + " is not a number from 0 up";
  }
  return check_epsilons(settings.epsilons);
}

std::vector<SettingText> setting_texts(const SearchSettings& settings) {
  std::vector<SettingText> texts{
      {"population", std::to_string(settings.population_size)},
      {"generations", std::to_string(settings.generation_count)},
      {"genes", std::to_string(settings.gene_count)},
      {"seed", std::to_string(settings.seed)},
  };
  // The two algorithms list different settings. NSGA-II returns here without an algorithm line, so
  // its epsilons never count in a comparison; the adaptive search names itself and leaves out the
  // operators and the crossover index.
  if (settings.algorithm == Algorithm::nsga2) {
    texts.push_back({"operators", std::string(operators_name(settings.variation.operators))});
    texts.push_back({"crossover index", exact_text(settings.variation.crossover_index)});
    // The textbook operators of earlier versions drew from the 15-bit generator.
    if (settings.variation.operators == Operators::textbook) {
      texts.push_back({"textbook generator", "64-bit"});
    }
    return texts;
  }
  texts.push_back({"algorithm", std::string(algorithm_name(settings.algorithm))});
  texts.push_back({"epsilons", exact_text(settings.epsilons[0]) + " " +
                                   exact_text(settings.epsilons[1]) + " " +
                                   exact_text(settings.epsilons[2])});
  return texts;
}

std::optional<std::string> check_state(const SearchState& state, const SearchSettings& settings) {
  const auto misfit = settings.algorithm == Algorithm::adaptive
                          ? check_adaptive_state(state, settings)
                          : check_nsga2_state(state, settings);
  if (misfit) return misfit;
  // The last generation is included: with 500 generations a state at 500 is accepted and one at
  // 501 is refused.
  if (state.generation < 0 || state.generation > settings.generation_count) {
    return "its generation " + std::to_string(state.generation) + " is not one of 0 to " +
           std::to_string(settings.generation_count);
  }
  if (state.evaluations < 0) return "its evaluation count is negative";
  return std::nullopt;
}

std::unique_ptr<SearchEngine> make_search_engine(const SearchSettings& settings) {
  // The settings are handed on unchecked, so check_settings belongs before this call.
  if (settings.algorithm == Algorithm::adaptive) return std::make_unique<AdaptiveSearch>(settings);
  return std::make_unique<Nsga2>(settings);
}

}  // namespace cascade
