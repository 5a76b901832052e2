// How the daily operation reads the station curves and calls the release
// solvers: straight from the data set (the reference), or through prepared
// searches (the fast evaluation). Both give the same numbers to the last bit.
#pragma once

#include <array>

#include "cascade_data.h"
#include "release_search.h"
#include "release_solver.h"
#include "table_search.h"

namespace cascade {

class PlainLookups {
 public:
  explicit PlainLookups(const CascadeData& data) : data_(data) {}
  const CascadeData& data() const { return data_; }
  double level_from_storage(int i, double v) const {
    return lookup_x_to_y(storage_level_table(data_, i), v);
  }
  double storage_from_level(int i, double z) const {
    return lookup_y_to_x(storage_level_table(data_, i), z);
  }
  double release_limit(int i, double z) const {
    return lookup_x_to_y(release_limit_table(data_, i), z);
  }
  double tailwater(int i, double q) const { return lookup_x_to_y(tailwater_table(data_, i), q); }
  double output_limit(int i, double h) const {
    return lookup_x_to_y(output_limit_table(data_, i), h);
  }
  double solve(const SolverVariant& v, double s0, double inflow, double q) const {
    return solve_release(v, data_, s0, inflow, q);
  }

 private:
  const CascadeData& data_;
};

// Prepared searches over one loaded data set; immutable, so evaluations on
// several threads can share one. `data` must outlive it.
class FastLookups {
 public:
  explicit FastLookups(const CascadeData& data) : data_(data) {
    for (int i = 1; i <= 3; ++i) {
      level_[i] = search_x_to_y(storage_level_table(data, i));
      storage_[i] = search_y_to_x(storage_level_table(data, i));
      release_limit_[i] = search_x_to_y(release_limit_table(data, i));
      tailwater_[i] = search_x_to_y(tailwater_table(data, i));
      output_limit_[i] = search_x_to_y(output_limit_table(data, i));
    }
  }
  const CascadeData& data() const { return data_; }
  double level_from_storage(int i, double v) const { return level_[i](v); }
  double storage_from_level(int i, double z) const { return storage_[i](z); }
  double release_limit(int i, double z) const { return release_limit_[i](z); }
  double tailwater(int i, double q) const { return tailwater_[i](q); }
  double output_limit(int i, double h) const { return output_limit_[i](h); }
  // The prepared curves of the release searches of station i, for searches
  // that run side by side.
  const TableSearch& level_search(int i) const { return level_[i]; }
  const TableSearch& tailwater_search(int i) const { return tailwater_[i]; }
  double solve(const SolverVariant& v, double s0, double inflow, double q) const {
    const TableSearch& level = level_[v.station];
    const TableSearch& tail = tailwater_[v.station];
    return search_release_paired(
        v, [&](double storage, int& hint) { return level.lookup(storage, hint); },
        [&](double release, int& hint) { return tail.lookup(release, hint); }, s0, inflow, q);
  }

 private:
  const CascadeData& data_;
  std::array<TableSearch, 4> level_, storage_, release_limit_, tailwater_, output_limit_;
};

}  // namespace cascade
