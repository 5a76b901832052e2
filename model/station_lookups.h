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
  // The prepared curves of reservoir i.
  const TableSearch& level_search(int i) const { return level_[i]; }
  const TableSearch& storage_search(int i) const { return storage_[i]; }
  const TableSearch& release_limit_search(int i) const { return release_limit_[i]; }
  const TableSearch& tailwater_search(int i) const { return tailwater_[i]; }
  const TableSearch& output_limit_search(int i) const { return output_limit_[i]; }
  double solve(const SolverVariant& v, double s0, double inflow, double q) const {
    SearchHints hints;
    return solve(v, s0, inflow, q, hints);
  }
  double solve(const SolverVariant& v, double s0, double inflow, double q,
               SearchHints& hints) const {
    const TableSearch& level = level_[v.station];
    const TableSearch& tail = tailwater_[v.station];
    return search_release_paired(
        v, [&](double storage, int& hint) { return level.lookup(storage, hint); },
        [&](double release, int& hint) { return tail.lookup(release, hint); }, s0, inflow, q,
        hints);
  }

 private:
  const CascadeData& data_;
  std::array<TableSearch, 4> level_, storage_, release_limit_, tailwater_, output_limit_;
};

// The prepared searches of one evaluation, each curve starting from the
// interval it found last time: from one day to the next a reservoir's
// storage, level and release change little, so that interval usually holds
// again. One per evaluation; the hints are its only state.
class HintedLookups {
 public:
  explicit HintedLookups(const FastLookups& fast) : fast_(fast) {}
  const CascadeData& data() const { return fast_.data(); }
  double level_from_storage(int i, double v) const {
    return fast_.level_search(i).lookup(v, hints_.level[i]);
  }
  double storage_from_level(int i, double z) const {
    return fast_.storage_search(i).lookup(z, hints_.storage[i]);
  }
  double release_limit(int i, double z) const {
    return fast_.release_limit_search(i).lookup(z, hints_.release_limit[i]);
  }
  double tailwater(int i, double q) const {
    return fast_.tailwater_search(i).lookup(q, hints_.tailwater[i]);
  }
  double output_limit(int i, double h) const {
    return fast_.output_limit_search(i).lookup(h, hints_.output_limit[i]);
  }
  // The release searches start from the intervals of the station's last
  // search: from one day to the next the release found changes little.
  double solve(const SolverVariant& v, double s0, double inflow, double q) const {
    return fast_.solve(v, s0, inflow, q, search_hints_[v.station]);
  }
  SearchHints& search_hints(int i) const { return search_hints_[i]; }

 private:
  struct Hints {
    std::array<int, 4> level{1, 1, 1, 1};
    std::array<int, 4> storage{1, 1, 1, 1};
    std::array<int, 4> release_limit{1, 1, 1, 1};
    std::array<int, 4> tailwater{1, 1, 1, 1};
    std::array<int, 4> output_limit{1, 1, 1, 1};
  };
  const FastLookups& fast_;
  mutable Hints hints_;
  mutable std::array<SearchHints, 4> search_hints_{};
};

}  // namespace cascade
