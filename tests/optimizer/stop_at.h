// An observer that asks a search to stop once it has reached generation
// `stop_at`, keeping a copy of that state, as a front end keeps a checkpoint.
#pragma once

#include <vector>

#include "search_engine.h"

namespace cascade::testing {

class StopAt final : public SearchObserver {
 public:
  explicit StopAt(int stop_at) : stop_at_(stop_at) {}
  void state_reached(const SearchState& state) override {
    generations.push_back(state.generation);
    if (state.generation == stop_at_) kept = state;
  }
  bool stop_requested() override { return generations.back() == stop_at_; }

  std::vector<int> generations;  // of every state reached
  SearchState kept;

 private:
  int stop_at_;
};

}  // namespace cascade::testing
