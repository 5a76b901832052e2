/*
 * Keeps the counters of a running search and draws them as one terminal line. The setters store a
 * value and redraw only when the interval has passed, while redraw() draws at once. The rate is
 * measured from start_, but the time left from the origin that resume_from() or the first
 * set_generation() fixes.
 */
#include "live_progress.h"

#include <cmath>

namespace cascade {

namespace {

constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(200);

std::string clock_text(double seconds) {
  // Written as a negation so that NaN shows as unknown too.
  if (!(seconds >= 0.0)) return "--:--:--";
  // Rounded before splitting, so 59.7 s becomes 0:01:00; 754 s gives 0:12:34.
  const long total = std::lround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

}  // namespace

std::string progress_text(int generation, int generation_count, double evaluations_per_second,
                          double seconds_left, const char* unit) {
  char text[160];
  std::snprintf(text, sizeof text, "%s %d/%d, %.1f evaluations/s, %s left", unit, generation,
                generation_count, evaluations_per_second, clock_text(seconds_left).c_str());
  return text;
}

// For example, from generation 0 at 0 s, with generation 10 of 30 ended at 50 s and the clock at
// 52 s: 5 s each, 20 to come, less 2 s, leaves 98 s.
double generation_seconds_left(int origin_generation, double origin_seconds, int generation,
                               double generation_end_seconds, int generation_count,
                               double now_seconds) {
  const int done = generation - origin_generation;
  // Also keeps the division below from having a zero divisor.
  if (done <= 0) return -1.0;
  const double per_generation = (generation_end_seconds - origin_seconds) / done;
  const double left =
      per_generation * (generation_count - generation) - (now_seconds - generation_end_seconds);
  // A generation that overruns the mean can push the estimate below zero.
  return left > 0.0 ? left : 0.0;
}

LiveProgress::LiveProgress(std::FILE* terminal, int generation_count, const char* unit)
    : terminal_(terminal), generation_count_(generation_count), unit_(unit) {}

void LiveProgress::set_evaluations(std::int64_t evaluations) {
  evaluations_ = evaluations;
  draw_if_due();
}

void LiveProgress::set_generation(int generation) {
  generation_ = generation;
  generation_end_ = Clock::now();
  // After resume_from() the origin is already set, so the first generation ended counts as
  // progress.
  if (!origin_set_) {
    origin_set_ = true;
    origin_generation_ = generation;
    origin_ = generation_end_;
  }
  draw_if_due();
}

void LiveProgress::resume_from(int generation, std::int64_t evaluations) {
  generation_ = generation;
  evaluations_ = evaluations;
  // Subtracted in evaluation_rate(), so work done before the resume does not inflate the rate.
  base_evaluations_ = evaluations;
  origin_set_ = true;
  origin_generation_ = generation;
  origin_ = generation_end_ = Clock::now();
}

double LiveProgress::evaluation_rate() const {
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  return elapsed > 0.0 ? static_cast<double>(evaluations_ - base_evaluations_) / elapsed : 0.0;
}

double LiveProgress::seconds_left() const {
  const auto seconds = [this](Clock::time_point t) {
    return std::chrono::duration<double>(t - start_).count();
  };
  return generation_seconds_left(origin_generation_, seconds(origin_), generation_,
                                 seconds(generation_end_), generation_count_,
                                 seconds(Clock::now()));
}

void LiveProgress::erase() {
  if (terminal_ == nullptr || !shown_) return;
  // Returns to the first column and clears to the end of the line; shown_ stays true, so finish()
  // still draws the last state.
  std::fputs("\r\033[K", terminal_);
  std::fflush(terminal_);
}

void LiveProgress::redraw() {
  if (terminal_ == nullptr) return;
  std::fprintf(
      terminal_, "\r\033[K%s",
      progress_text(generation_, generation_count_, evaluation_rate(), seconds_left(), unit_)
          .c_str());
  std::fflush(terminal_);
  shown_ = true;
  last_draw_ = Clock::now();
}

void LiveProgress::finish() {
  if (terminal_ == nullptr || !shown_) return;
  // Shows the latest counters, which the redraw interval may have held back.
  redraw();
  std::fputc('\n', terminal_);
  std::fflush(terminal_);
  shown_ = false;
}

void LiveProgress::draw_if_due() {
  if (terminal_ != nullptr && Clock::now() - last_draw_ >= REDRAW_INTERVAL) redraw();
}

}  // namespace cascade
