// Faster look-ups of station curves with bit-identical results.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "curve_table.h"

namespace cascade {

// One direction of a CurveTable, prepared for repeated look-ups. When the key
// column is in ascending order, the first interval that holds v is the one a
// bisection finds, so the result equals table_lookup's to the last bit; a
// table out of order falls back to table_lookup itself.
class TableSearch {
 public:
  TableSearch() = default;
  TableSearch(const double* key, const double* value, int n)
      : key_(key), value_(value), n_(n), sorted_(std::is_sorted(key, key + n)) {}

  double operator()(double v) const {
    int hint = 1;
    return lookup(v, hint);
  }

  // `hint` is the interval found last time; the solver's releases converge,
  // so the same interval usually holds the next value as well.
  [[gnu::always_inline]] double lookup(double v, int& hint) const {
    if (sorted_ && hint < n_ && key_[hint] >= v && v > key_[hint - 1]) return interpolate(v, hint);
    return search(v, hint);
  }

 private:
  double search(double v, int& hint) const {
    if (!sorted_) return table_lookup(v, key_, value_, n_);
    if (std::isnan(v)) return std::numeric_limits<double>::quiet_NaN();
    const int i = static_cast<int>(std::lower_bound(key_, key_ + n_, v) - key_);
    if (i == 0) return value_[0];
    if (i == n_) return value_[n_ - 1];
    hint = i;
    return interpolate(v, i);
  }

  double interpolate(double v, int i) const {
    return ((v - key_[i - 1]) * (value_[i] - value_[i - 1])) / (key_[i] - key_[i - 1]) +
           value_[i - 1];
  }

  const double* key_ = nullptr;
  const double* value_ = nullptr;
  int n_ = 0;
  bool sorted_ = false;
};

inline TableSearch search_x_to_y(const CurveTable& t) {
  return {t.x.data(), t.y.data(), t.n};
}
inline TableSearch search_y_to_x(const CurveTable& t) {
  return {t.y.data(), t.x.data(), t.n};
}

}  // namespace cascade
