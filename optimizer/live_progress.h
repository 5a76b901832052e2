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
// `unit` names the steps ("record 12/100, ..." for a run over inflow records).
std::string progress_text(int generation, int generation_count, double evaluations_per_second,
                          double seconds_left, const char* unit = "generation");

// The time left, from whole generations only: the mean time of the generations
// done since `origin_generation` (the start of the search, or the generation
// it was resumed at), times the generations still to come, less the time
// since the last one ended; never below 0. Between two generations it falls
// with the clock, and the end of a generation does not make it jump back up.
// Negative (unknown) before the first generation has ended.
double generation_seconds_left(int origin_generation, double origin_seconds, int generation,
                               double generation_end_seconds, int generation_count,
                               double now_seconds);

class LiveProgress {
 public:
  // `terminal` is the stream to draw on, or nullptr to draw nothing.
  // `unit` names a step as the line shows it.
  LiveProgress(std::FILE* terminal, int generation_count, const char* unit = "generation");

  void set_evaluations(std::int64_t evaluations);
  // A generation has ended; the first call marks where the search began (0,
  // or the generation it was resumed at).
  void set_generation(int generation);
  // A resumed search: it began at `generation`, with `evaluations` done before.
  void resume_from(int generation, std::int64_t evaluations);
  // Evaluations per second of this process.
  double evaluation_rate() const;
  // The time left as the live line shows it now.
  double seconds_left() const;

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
  const char* unit_;
  int generation_ = 0;
  std::int64_t evaluations_ = 0;
  std::int64_t base_evaluations_ = 0;  // done before this process started
  bool origin_set_ = false;
  int origin_generation_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point origin_ = start_;
  Clock::time_point generation_end_ = start_;
  Clock::time_point last_draw_{};
  bool shown_ = false;
};

}  // namespace cascade
