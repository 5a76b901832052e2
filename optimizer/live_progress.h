// A live progress line on a terminal: generation, evaluations per second and
// the time left, rewritten in place as the search goes on.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace cascade {

// "generation 12/500, 310.4 evaluations/s, 0:12:34 left"; the time left is
// "--:--:--" until a generation has finished. Negative seconds mean unknown.
std::string progress_text(int generation, int generation_count, double evaluations_per_second,
                          double seconds_left);

class LiveProgress {
 public:
  // `terminal` is the stream to draw on, or nullptr to draw nothing.
  LiveProgress(std::FILE* terminal, int generation_count);

  void set_evaluations(std::int64_t evaluations);
  void set_generation(int generation);

  // Removes the line so that other output can take its place, then puts it back.
  void erase();
  void redraw();
  // Ends the line, leaving the last state on the screen.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  void draw_if_due();

  std::FILE* terminal_;
  int generation_count_;
  int generation_ = 0;
  std::int64_t evaluations_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_draw_{};
  bool shown_ = false;
};

}  // namespace cascade
