// Faster look-ups of station curves with bit-identical results.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "curve_table.h"

namespace cascade {

// One direction of a CurveTable, prepared for repeated look-ups.
//
// A look-up first tries the interval found last time (the hint): a release
// search converges, and a reservoir's storage and release change little from
// one day to the next, so that interval usually holds again. Otherwise the
// key range, cut into equal buckets by bucket(v), a function that never
// decreases with v, gives the interval in a few steps: a key in a lower bucket
// than v lies below v, a key in a higher bucket lies above it, and the keys
// below v are those of the lower buckets plus those of v's own bucket that
// are below v. That is the interval a bisection finds, so the result equals
// table_lookup's to the last bit. The buckets are made fine enough that each
// holds at most two keys. A table out of order, or with fewer than two
// points, uses table_lookup itself.
class TableSearch {
 public:
  TableSearch() = default;
  TableSearch(const double* key, const double* value, int n);

  double operator()(double v) const {
    int hint = 1;
    return lookup(v, hint);
  }

  // `hint`: an interval this table found before (1 to n - 1), or 1; nothing
  // else. A table out of order finds no intervals, so its hint stays 1: the
  // first interval, which the reference's scan also takes when it holds v.
  [[gnu::always_inline]] double lookup(double v, int& hint) const {
    const Interval& r = intervals_[hint];
    if (r.high_key >= v && v > r.low_key) return interpolate(v, r);
    return search(v, hint);
  }

  // lookup()'s interval, interpolated with the interval's slope prepared in
  // advance: a product where lookup() divides, so its value may differ from
  // lookup()'s by a few units in the last place of largest_value(). For
  // callers that only need to know on which side of a threshold a value lies
  // and ask lookup() when it comes close. `anew`: find the interval from the
  // buckets without trying the hint first, for a value that most likely lies
  // elsewhere (a wrongly guessed jump costs more than the buckets).
  [[gnu::always_inline]] double lookup_rough(double v, int& hint, bool anew) const {
    if (!anew) {
      const Interval& r = intervals_[hint];
      if (r.high_key >= v && v > r.low_key) return rough(v, r);
    }
    return find<true>(v, hint);
  }

  // The largest magnitude in the value column.
  double largest_value() const { return largest_value_; }

  // True for a table in key order with two points or more: then every
  // look-up either returns an end value or interpolates within an interval
  // whose keys enclose v, so its result lies between lowest_value() and
  // highest_value(), but for a few units in the last place of
  // largest_value() from rounding. (A table out of order may give NaN.)
  bool bounded() const { return indexed_; }
  double lowest_value() const { return lowest_value_; }
  double highest_value() const { return highest_value_; }

 private:
  static constexpr int MAX_BUCKETS = 4096;
  static constexpr int KEYS_PER_BUCKET = 2;

  [[gnu::always_inline]] int bucket(double v) const {
    double t = (v - low_) * scale_;
    t = t > 0.0 ? t : 0.0;  // also a NaN from an infinite v times a zero scale
    t = t < top_ ? t : top_;
    return static_cast<int>(t);
  }

  // How many keys lie below v: the interval that holds v.
  [[gnu::always_inline]] int keys_below(double v) const {
    const int first = first_key_[bucket(v)];
    const double* k = key_.data() + first;
    // Most tables have at most two keys in any bucket: two compares, no loop.
    if (span_ == KEYS_PER_BUCKET) return first + (k[0] < v) + (k[1] < v);
    int below = first;
    for (int j = 0; j < span_; ++j) below += k[j] < v;
    return below;
  }

  double search(double v, int& hint) const { return find<false>(v, hint); }

  template <bool Rough>
  [[gnu::always_inline]] double find(double v, int& hint) const {
    if (!indexed_) return table_lookup(v, key_.data(), value_.data(), n_);
    if (std::isnan(v)) return std::numeric_limits<double>::quiet_NaN();
    const int i = keys_below(v);
    // Below the first key and above the last the end values hold.
    if (i == 0) return value_[0];
    if (i == n_) return value_[n_ - 1];
    hint = i;
    return Rough ? rough(v, intervals_[i]) : interpolate(v, intervals_[i]);
  }

  // What a look-up needs of interval i, between keys i - 1 and i, in one
  // place. The rises are the differences that the reference forms, rounded
  // as it rounds them.
  struct Interval {
    double low_key = std::numeric_limits<double>::infinity();  // none holds any v
    double high_key = -std::numeric_limits<double>::infinity();
    double low_value = 0.0;
    double value_rise = 0.0;
    double key_rise = 0.0;
    double slope = 0.0;  // value_rise / key_rise
  };

  static double rough(double v, const Interval& r) {
    return (v - r.low_key) * r.slope + r.low_value;
  }

  static double interpolate(double v, const Interval& r) {
    return ((v - r.low_key) * r.value_rise) / r.key_rise + r.low_value;
  }

  void build_buckets();

  std::vector<double> key_;    // n_ keys, then span_ copies of +infinity
  std::vector<double> value_;  // n_ values
  int n_ = 0;
  bool indexed_ = false;
  double low_ = 0.0;
  double scale_ = 0.0;
  double top_ = 0.0;                     // the last bucket's number
  int span_ = 0;                         // the most keys any bucket holds
  std::vector<std::uint8_t> first_key_;  // per bucket: keys in the buckets below
  // Per interval 1 .. n - 1; entries 0 and, for fewer than two points, 1
  // hold no value, so that the hint 1 can always be tried.
  std::vector<Interval> intervals_;
  double largest_value_ = 0.0;
  double lowest_value_ = 0.0;
  double highest_value_ = 0.0;
};

inline TableSearch search_x_to_y(const CurveTable& t) {
  return {t.x.data(), t.y.data(), t.n};
}
inline TableSearch search_y_to_x(const CurveTable& t) {
  return {t.y.data(), t.x.data(), t.n};
}

}  // namespace cascade
