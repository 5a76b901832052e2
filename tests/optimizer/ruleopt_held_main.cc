// ruleopt for the tests that stop a run at a fixed point: the first argument
// is a generation; after the state (and checkpoint) of that generation the
// search waits for SIGINT or SIGTERM, then stops there. The other arguments
// are ruleopt's.
//
// Usage: ruleopt_held GENERATION [ruleopt options]
#include <cstdlib>
#include <memory>
#include <vector>

#include "ruleopt_program.h"

namespace {

class HoldAfterGeneration final : public cascade::SearchObserver {
 public:
  HoldAfterGeneration(int generation, std::function<void()> wait_for_stop)
      : generation_(generation), wait_for_stop_(std::move(wait_for_stop)) {}

  void state_reached(const cascade::SearchState& state) override {
    if (state.generation == generation_) wait_for_stop_();
  }

 private:
  int generation_;
  std::function<void()> wait_for_stop_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int generation = std::atoi(argv[1]);
  std::vector<char*> args{argv[0]};
  args.insert(args.end(), argv + 2, argv + argc);
  args.push_back(nullptr);
  return cascade::run_ruleopt(
      argc - 1, args.data(), [generation](std::function<void()> wait_for_stop) {
        return std::make_unique<HoldAfterGeneration>(generation, std::move(wait_for_stop));
      });
}
