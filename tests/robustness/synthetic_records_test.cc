// Synthetic inflow records: whole historical years by the bootstrap, and the
// generator's monthly statistics, persistence and leap days, on the sample
// data set's twelve years (three of them with a 29 February).
#include "synthetic_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "cascade_data.h"

namespace cascade {
namespace {

const CascadeData& sample() {
  static const CascadeData data = [] {
    CascadeData d;
    if (auto failure = load_data_set(CASCADE_SAMPLE_DIR, DataSetKind::search, d))
      ADD_FAILURE() << failure->message;
    return d;
  }();
  return data;
}

RecordMaker maker(const RecordSettings& settings) {
  std::optional<std::string> problem;
  RecordMaker made(sample(), settings, problem);
  EXPECT_FALSE(problem) << *problem;
  return made;
}

// The historical day that fills day t of a year slot: the same day, except
// that a 366-day year drawn into 365 days drops 29 February (day 304 from
// 1 May) and a 365-day year drawn into 366 days gives 28 February twice.
int expected_source(int t, int slot_length, int source_length) {
  if (slot_length == source_length || t < 304) return t;
  return source_length == 366 ? t + 1 : t - 1;
}

// Whether slot `slot` of `record` is historical year `y`, every series of it.
bool slot_is_year(const InflowRecord& record, const HydroYears& years, int slot, int y) {
  const CascadeData& data = sample();
  for (int t = 0; t < years.length[slot]; ++t) {
    const int day = years.first_day[slot] + t;
    const int source = years.first_day[y] + expected_source(t, years.length[slot], years.length[y]);
    if (record.inflow_1[day] != data.inflow_1[source] ||
        record.local_inflow_2[day] != data.local_inflow_2[source] ||
        record.local_inflow_3[day] != data.local_inflow_3[source] ||
        record.sx[day] != data.sx[source] || record.gzb[day] != data.gzb[source])
      return false;
  }
  return true;
}

TEST(BootstrapRecords, EveryYearIsOneHistoricalYearAndTheYearsAreDrawnEvenly) {
  const RecordMaker bootstrap = maker({.method = RecordMethod::bootstrap, .seed = 7});
  const HydroYears& years = bootstrap.years();
  ASSERT_EQ(years.count(), 12);
  std::map<int, int> drawn;
  std::map<std::pair<int, int>, int> lengths;  // (slot length, drawn length)
  InflowRecord record;
  constexpr int RECORDS = 1000;
  for (int r = 0; r < RECORDS; ++r) {
    bootstrap.make(r, record);
    ASSERT_EQ(record.inflow_1.size(), static_cast<std::size_t>(sample().days));
    ASSERT_EQ(record.sx.size(), static_cast<std::size_t>(sample().days + 1));
    EXPECT_EQ(record.sx.back(), sample().sx.back());
    for (int slot = 0; slot < years.count(); ++slot) {
      int found = -1;
      for (int y = 0; y < years.count() && found < 0; ++y)
        if (slot_is_year(record, years, slot, y)) found = y;
      ASSERT_GE(found, 0) << "record " << r << " year " << slot << " is no historical year";
      ++drawn[found];
      ++lengths[{years.length[slot], years.length[found]}];
    }
  }
  // 12,000 draws of 12 years: 1,000 expected each, binomial standard
  // deviation about 30; 150 is five of them.
  for (int y = 0; y < years.count(); ++y) EXPECT_NEAR(drawn[y], RECORDS, 150) << "year " << y;
  // Both leap-day cases occurred and were checked above.
  EXPECT_GT((lengths[{365, 366}]), 0);
  EXPECT_GT((lengths[{366, 365}]), 0);
}

TEST(SyntheticRecords, ARecordDependsOnItsSeedAndIndexOnly) {
  for (RecordMethod method : {RecordMethod::bootstrap, RecordMethod::generator}) {
    const RecordMaker a = maker({.method = method, .seed = 3});
    const RecordMaker b = maker({.method = method, .seed = 3});
    const RecordMaker other_seed = maker({.method = method, .seed = 4});
    InflowRecord first, again, next, other;
    a.make(5, first);
    for (int r = 0; r < 5; ++r) b.make(r, again);  // other records made first
    b.make(5, again);
    a.make(6, next);
    other_seed.make(5, other);
    EXPECT_EQ(first.inflow_1, again.inflow_1) << record_method_name(method);
    EXPECT_EQ(first.local_inflow_3, again.local_inflow_3);
    EXPECT_EQ(first.gzb, again.gzb);
    EXPECT_NE(first.inflow_1, next.inflow_1);
    EXPECT_NE(first.inflow_1, other.inflow_1);
  }
}

// Monthly mean flows of every year of a record, per site, as logarithms.
using LogFlows = std::vector<std::array<std::array<double, MONTHS>, FLOW_SITES>>;

LogFlows monthly_log_flows(const InflowRecord& record, const HydroYears& years) {
  LogFlows out(years.count());
  const DailySeries* sites[] = {&record.inflow_1, &record.local_inflow_2, &record.local_inflow_3};
  for (int y = 0; y < years.count(); ++y)
    for (int s = 0; s < FLOW_SITES; ++s)
      for (int m = 0; m < MONTHS; ++m) {
        const int first = years.first_day[y] + month_start(m, years.length[y]);
        const int days = month_length(m, years.length[y]);
        double sum = 0.0;
        for (int d = 0; d < days; ++d) sum += (*sites[s])[first + d];
        out[y][s][m] = std::log(sum / days);
      }
  return out;
}

struct Moments {
  double mean = 0.0, sd = 0.0;
};

Moments moments(const std::vector<double>& x) {
  Moments m;
  for (double v : x) m.mean += v;
  m.mean /= x.size();
  for (double v : x) m.sd += (v - m.mean) * (v - m.mean);
  m.sd = std::sqrt(m.sd / x.size());
  return m;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const Moments ma = moments(a), mb = moments(b);
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += (a[i] - ma.mean) * (b[i] - mb.mean);
  return s / a.size() / (ma.sd * mb.sd);
}

// Pairs of (month m, month m + 1) log flows of every site, across the turn of
// the year too (April, then May of the next year).
struct LagPairs {
  std::array<std::array<std::vector<double>, MONTHS>, FLOW_SITES> from, to;
  void add(const LogFlows& f) {
    for (std::size_t y = 0; y < f.size(); ++y)
      for (int s = 0; s < FLOW_SITES; ++s)
        for (int m = 0; m < MONTHS; ++m) {
          if (m == MONTHS - 1 && y + 1 == f.size()) continue;
          from[s][m].push_back(f[y][s][m]);
          to[s][m].push_back(m == MONTHS - 1 ? f[y + 1][s][0] : f[y][s][m + 1]);
        }
  }
};

TEST(GeneratedRecords, KeepTheRecordsMonthlyStatisticsAndPersistence) {
  const RecordMaker generator = maker({.method = RecordMethod::generator, .seed = 11});
  const HydroYears& years = generator.years();
  // Three of the sample's years hold a 29 February: generated Februaries of
  // 29 days are among the months checked below (every day positive, and in
  // the monthly statistics).
  ASSERT_EQ(std::count(years.length.begin(), years.length.end(), 366), 3);
  const LogFlows historical = monthly_log_flows(historical_record(sample()), years);
  std::array<std::array<std::vector<double>, MONTHS>, FLOW_SITES> values, history;
  for (const auto& year : historical)
    for (int s = 0; s < FLOW_SITES; ++s)
      for (int m = 0; m < MONTHS; ++m) history[s][m].push_back(year[s][m]);
  LagPairs generated_lags, historical_lags;
  historical_lags.add(historical);
  InflowRecord record;
  for (int r = 0; r < 1000; ++r) {
    generator.make(r, record);
    for (const DailySeries* q : {&record.inflow_1, &record.local_inflow_2, &record.local_inflow_3})
      for (double v : *q) ASSERT_TRUE(std::isfinite(v) && v > 0.0) << "record " << r;
    const LogFlows f = monthly_log_flows(record, years);
    for (const auto& year : f)
      for (int s = 0; s < FLOW_SITES; ++s)
        for (int m = 0; m < MONTHS; ++m) values[s][m].push_back(year[s][m]);
    generated_lags.add(f);
  }
  for (int s = 0; s < FLOW_SITES; ++s) {
    for (int m = 0; m < MONTHS; ++m) {
      const Moments h = moments(history[s][m]), g = moments(values[s][m]);
      // 12,000 synthetic months: the standard error of the mean is about 1%
      // of the spread, that of the spread about 1% of it; the bounds allow
      // about five (the sample gives 1.6% and 1.2% at most).
      EXPECT_NEAR(g.mean, h.mean, 0.05 * h.sd) << "site " << s << " month " << m;
      EXPECT_NEAR(g.sd / h.sd, 1.0, 0.05) << "site " << s << " month " << m;
      const double hc = correlation(historical_lags.from[s][m], historical_lags.to[s][m]);
      const double gc = correlation(generated_lags.from[s][m], generated_lags.to[s][m]);
      // Twelve years give a correlation matrix of the months that is not
      // positive definite; the nearest one that is differs from it most at
      // October-November and April-May (by up to 0.12 on the sample). The
      // sampling error of 12,000 pairs is about 0.01.
      EXPECT_NEAR(gc, hc, 0.15) << "site " << s << " months " << m << "-" << m + 1;
    }
  }
}

TEST(StressedRecords, ScaleAndSpreadMoveTheFlowsAsStated) {
  InflowRecord plain, drier, wider;
  for (RecordMethod method : {RecordMethod::bootstrap, RecordMethod::generator}) {
    maker({.method = method, .seed = 5}).make(2, plain);
    maker({.method = method, .seed = 5, .inflow_scale = 0.9}).make(2, drier);
    for (std::size_t d = 0; d < plain.inflow_1.size(); ++d) {
      // The same years and neighbours, every flow nine tenths (the generator
      // scales after its last rounding step, so a relative 1e-15 remains).
      EXPECT_NEAR(drier.local_inflow_2[d], 0.9 * plain.local_inflow_2[d],
                  1e-15 * plain.local_inflow_2[d]);
      ASSERT_EQ(drier.sx[d], plain.sx[d]);  // the market is not scaled
    }
  }
  // A bootstrapped month moves twice as far from the month's mean log flow.
  const RecordMaker stressed = maker({.method = RecordMethod::bootstrap, .seed = 5, .spread = 2.0});
  maker({.method = RecordMethod::bootstrap, .seed = 5}).make(0, plain);
  stressed.make(0, wider);
  const HydroYears& years = stressed.years();
  const LogFlows before = monthly_log_flows(plain, years), after = monthly_log_flows(wider, years);
  for (int y = 0; y < years.count(); ++y)
    for (int s = 0; s < FLOW_SITES; ++s)
      for (int m = 0; m < MONTHS; ++m) {
        const double mean = stressed.statistics().log_mean[s][m];
        EXPECT_NEAR(after[y][s][m] - mean, 2.0 * (before[y][s][m] - mean), 1e-9);
      }
}

TEST(SyntheticRecords, ARecordThatCannotServeIsNamed) {
  CascadeData one_year = sample();
  one_year.description.period.years = 1;
  CascadeData dry_june = sample();
  for (int d = 31; d < 61; ++d) dry_june.local_inflow_3[d] = 0.0;  // June of the first year
  const struct {
    const CascadeData& data;
    RecordSettings settings;
    const char* message;
  } cases[] = {
      {one_year,
       {.method = RecordMethod::generator},
       "the generator needs at least two historical years; the period has 1"},
      {dry_june,
       {.method = RecordMethod::generator},
       "intervalflow.txt (local inflow to reservoir 3): June of the year from 1 May 2008 has no "
       "flow, and monthly flows are drawn as logarithms"},
      {dry_june,
       {.method = RecordMethod::bootstrap, .spread = 1.5},
       "intervalflow.txt (local inflow to reservoir 3): June of the year from 1 May 2008 has no "
       "flow, and monthly flows are drawn as logarithms"},
      {sample(), {.inflow_scale = 0.0}, "the inflow scale must be a positive number"},
      {sample(), {.spread = -1.0}, "the spread must be a number of at least 0"},
  };
  for (const auto& c : cases) {
    std::optional<std::string> problem;
    RecordMaker made(c.data, c.settings, problem);
    EXPECT_EQ(problem.value_or("(none)"), c.message);
  }
  // Whole years need no monthly statistics: a dry month is drawn as it is.
  std::optional<std::string> problem;
  RecordMaker bootstrap(dry_june, {.method = RecordMethod::bootstrap}, problem);
  EXPECT_FALSE(problem);
}

}  // namespace
}  // namespace cascade
