#include "table_search.h"

namespace cascade {

TableSearch::TableSearch(const double* key, const double* value, int n)
    : key_(key, key + std::max(n, 0)), value_(value, value + std::max(n, 0)), n_(n) {
  // first_key_ holds key counts in bytes; the data sets' tables are far smaller.
  indexed_ = n >= 2 && n <= 255 && std::is_sorted(key, key + n);
  if (indexed_) build_buckets();
  for (double v : value_) largest_value_ = std::max(largest_value_, std::fabs(v));
  if (n > 0) {
    lowest_value_ = *std::min_element(value_.begin(), value_.end());
    highest_value_ = *std::max_element(value_.begin(), value_.end());
  }
  intervals_.assign(std::max(n, 2), Interval{});
  for (int i = 1; i < n; ++i) {
    Interval& r = intervals_[i];
    r.low_key = key_[i - 1];
    r.high_key = key_[i];
    r.low_value = value_[i - 1];
    r.value_rise = value_[i] - value_[i - 1];
    r.key_rise = key_[i] - key_[i - 1];
    r.slope = r.value_rise / r.key_rise;
  }
}

void TableSearch::build_buckets() {
  low_ = key_[0];
  const double range = key_[n_ - 1] - low_;
  std::vector<int> count;
  // The fewest buckets that hold at most two keys each (or the most buckets
  // allowed: a table with many repeated keys still gives exact answers, it
  // only compares more keys per look-up).
  for (int buckets = 8;; buckets *= 2) {
    const double scale = buckets / range;
    scale_ = range > 0 && std::isfinite(scale) ? scale : 0.0;
    top_ = buckets - 1;
    count.assign(buckets, 0);
    for (int j = 0; j < n_; ++j) ++count[bucket(key_[j])];
    span_ = *std::max_element(count.begin(), count.end());
    if (span_ <= KEYS_PER_BUCKET || buckets == MAX_BUCKETS) break;
  }
  first_key_.resize(count.size());
  int below = 0;
  for (std::size_t b = 0; b < count.size(); ++b) {
    first_key_[b] = static_cast<std::uint8_t>(below);
    below += count[b];
  }
  // Compares past a bucket's own keys meet keys of higher buckets, which lie
  // above v, or these infinities.
  span_ = std::max(span_, KEYS_PER_BUCKET);
  key_.insert(key_.end(), span_, std::numeric_limits<double>::infinity());
}

}  // namespace cascade
