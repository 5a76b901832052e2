#include "live_progress.h"

#include <cmath>

namespace cascade {

namespace {

constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(200);

std::string clock_text(double seconds) {
  if (!(seconds >= 0.0)) return "--:--:--";
  const long total = std::lround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

}  // namespace

std::string progress_text(int generation, int generation_count, double evaluations_per_second,
                          double seconds_left) {
  char text[128];
  std::snprintf(text, sizeof text, "generation %d/%d, %.1f evaluations/s, %s left", generation,
                generation_count, evaluations_per_second, clock_text(seconds_left).c_str());
  return text;
}

LiveProgress::LiveProgress(std::FILE* terminal, int generation_count)
    : terminal_(terminal), generation_count_(generation_count) {}

void LiveProgress::set_evaluations(std::int64_t evaluations) {
  evaluations_ = evaluations;
  draw_if_due();
}

void LiveProgress::set_generation(int generation) {
  generation_ = generation;
  draw_if_due();
}

void LiveProgress::erase() {
  if (terminal_ == nullptr || !shown_) return;
  std::fputs("\r\033[K", terminal_);
  std::fflush(terminal_);
}

void LiveProgress::redraw() {
  if (terminal_ == nullptr) return;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  const double rate = elapsed > 0.0 ? static_cast<double>(evaluations_) / elapsed : 0.0;
  const double left =
      generation_ > 0 ? elapsed * static_cast<double>(generation_count_ - generation_) / generation_
                      : -1.0;
  std::fprintf(terminal_, "\r\033[K%s",
               progress_text(generation_, generation_count_, rate, left).c_str());
  std::fflush(terminal_);
  shown_ = true;
  last_draw_ = Clock::now();
}

void LiveProgress::finish() {
  if (terminal_ == nullptr || !shown_) return;
  redraw();
  std::fputc('\n', terminal_);
  std::fflush(terminal_);
  shown_ = false;
}

void LiveProgress::draw_if_due() {
  if (terminal_ != nullptr && Clock::now() - last_draw_ >= REDRAW_INTERVAL) redraw();
}

}  // namespace cascade
