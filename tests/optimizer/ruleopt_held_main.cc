// ruleopt for the tests that hold a run at a fixed point. The first argument
// is where:
// - a generation: after the state (and checkpoint) of that generation the
//   search waits for SIGINT or SIGTERM, then stops there;
// - "locked": once the result file, history and checkpoint are locked, while
//   the run still prepares, it prints "held" and waits for SIGUSR1, then goes
//   on (see held_run.h); a signal there ends the run at once.
// The other arguments are ruleopt's.
//
// Usage: ruleopt_held GENERATION|locked [ruleopt options]
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "held_run.h"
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
  cascade::testing::block_release_signal();
  std::vector<char*> args{argv[0]};
  args.insert(args.end(), argv + 2, argv + argc);
  args.push_back(nullptr);
  if (std::string(argv[1]) == "locked") {
    return cascade::run_ruleopt(argc - 1, args.data(), {}, cascade::testing::hold_until_released);
  }
  const int generation = std::atoi(argv[1]);
  return cascade::run_ruleopt(
      argc - 1, args.data(), [generation](std::function<void()> wait_for_stop) {
        return std::make_unique<HoldAfterGeneration>(generation, std::move(wait_for_stop));
      });
}
