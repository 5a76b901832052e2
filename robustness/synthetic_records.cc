#include "synthetic_records.h"

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>

#include "random64.h"

namespace cascade {

namespace {

constexpr std::array<int, MONTHS> MONTH_DAYS = {31, 30, 31, 31, 30, 31, 30, 31, 31, 28, 31, 30};
constexpr int FEBRUARY = 9;
constexpr std::array<const char*, MONTHS> MONTH_NAMES = {
    "May",      "June",     "July",    "August",   "September", "October",
    "November", "December", "January", "February", "March",     "April"};
constexpr std::array<const char*, FLOW_SITES> SITE_NAMES = {
    "qintenday.txt (inflow to reservoir 1)", "intervalflow.txt (local inflow to reservoir 2)",
    "intervalflow.txt (local inflow to reservoir 3)"};

const DailySeries& site_series(const CascadeData& data, int site) {
  return site == 0 ? data.inflow_1 : site == 1 ? data.local_inflow_2 : data.local_inflow_3;
}
DailySeries& site_series(InflowRecord& record, int site) {
  return site == 0 ? record.inflow_1 : site == 1 ? record.local_inflow_2 : record.local_inflow_3;
}

// The random state of record `index` of `seed`: the seed and the index mixed,
// so that neighbouring records draw unrelated numbers.
std::uint64_t record_stream(std::uint64_t seed, int index) {
  Random64 seed_mix(seed);
  Random64 index_mix(seed_mix.next() + 0xD1B54A32D192ED03ull * static_cast<std::uint64_t>(index));
  return index_mix.next();
}

// Day of a historical month of `source_days` days that fills day p of a month
// of another length: a 28-day February repeats its last day for the 29th, a
// 29-day February drawn into 28 days drops it.
int source_day_in_month(int p, int source_days) {
  return std::min(p, source_days - 1);
}

// Day of a historical hydrological year that fills day t of a year slot.
int source_day_in_year(int t, int slot_length, int source_length) {
  if (slot_length == source_length) return t;
  const int february_end = month_start(FEBRUARY, 365) + 28;  // first day after 28 February
  if (t < february_end) return t;
  // 366 into 365: skip 29 February; 365 into 366: 28 February twice.
  return source_length > slot_length ? t + 1 : t - 1;
}

// The upper factor U (row-major, n x n) with U^T U = c for a correlation
// matrix c. The correlations of a short record seldom make a positive definite
// matrix (twelve months from a dozen years, and the months of consecutive
// years estimated from one pair fewer): c is first replaced by the nearby
// correlation matrix whose eigenvalues are at least MIN_EIGENVALUE (those
// below raised, then the diagonal scaled back to 1), so that the drawn values
// keep unit variance and correlations close to the record's.
constexpr double MIN_EIGENVALUE = 1e-3;

std::vector<double> correlation_factor(const std::vector<double>& c, int n) {
  using Dense = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
  Dense m = Eigen::Map<const Dense>(c.data(), n, n);
  const Eigen::SelfAdjointEigenSolver<Dense> eigen(m);
  if (eigen.eigenvalues().minCoeff() < MIN_EIGENVALUE) {
    const Eigen::VectorXd raised = eigen.eigenvalues().cwiseMax(MIN_EIGENVALUE);
    m = eigen.eigenvectors() * raised.asDiagonal() * eigen.eigenvectors().transpose();
    const Eigen::VectorXd scale = m.diagonal().cwiseSqrt().cwiseInverse();
    m = scale.asDiagonal() * m * scale.asDiagonal();
  }
  const Dense upper = m.llt().matrixU();
  return std::vector<double>(upper.data(), upper.data() + static_cast<std::size_t>(n) * n);
}

}  // namespace

const char* record_method_name(RecordMethod method) {
  return method == RecordMethod::bootstrap ? "bootstrap" : "generator";
}

std::optional<RecordMethod> record_method_from_name(const std::string& name) {
  if (name == "bootstrap") return RecordMethod::bootstrap;
  if (name == "generator") return RecordMethod::generator;
  return std::nullopt;
}

HydroYears hydro_years(const CascadeData& data) {
  HydroYears years;
  int day = 0;
  const PeriodDescription& period = data.description.period;
  for (int k = 0; k < period.years; ++k) {
    years.first_day.push_back(day);
    years.length.push_back(calendar_year_length(period.first_year + k + 1));
    day += years.length.back();
  }
  return years;
}

int month_length(int month, int year_length) {
  return month == FEBRUARY && year_length == 366 ? 29 : MONTH_DAYS[month];
}

int month_start(int month, int year_length) {
  int start = 0;
  for (int m = 0; m < month; ++m) start += month_length(m, year_length);
  return start;
}

namespace {

// Mean daily flow of every month of every year and site; a message for a
// month without flow.
std::optional<std::string> fit_monthly(const CascadeData& data, const HydroYears& years,
                                       MonthlyStatistics& s) {
  const int n = years.count();
  s.flow.assign(n, {});
  s.standard.assign(n, {});
  for (int site = 0; site < FLOW_SITES; ++site) {
    const DailySeries& q = site_series(data, site);
    for (int m = 0; m < MONTHS; ++m) {
      double log_sum = 0.0;
      for (int y = 0; y < n; ++y) {
        const int first = years.first_day[y] + month_start(m, years.length[y]);
        const int days = month_length(m, years.length[y]);
        double sum = 0.0;
        for (int d = 0; d < days; ++d) sum += q[first + d];
        s.flow[y][site][m] = sum / days;
        if (!(s.flow[y][site][m] > 0.0))
          return std::string(SITE_NAMES[site]) + ": " + MONTH_NAMES[m] +
                 " of the year from 1 May " +
                 std::to_string(data.description.period.first_year + y) +
                 " has no flow, and monthly flows are drawn as logarithms";
        log_sum += std::log(s.flow[y][site][m]);
      }
      s.log_mean[site][m] = log_sum / n;
      double squares = 0.0;
      for (int y = 0; y < n; ++y) {
        const double e = std::log(s.flow[y][site][m]) - s.log_mean[site][m];
        squares += e * e;
      }
      s.log_sd[site][m] = std::sqrt(squares / n);
      for (int y = 0; y < n; ++y) {
        const double e = std::log(s.flow[y][site][m]) - s.log_mean[site][m];
        s.standard[y][site][m] = s.log_sd[site][m] > 0.0 ? e / s.log_sd[site][m] : 0.0;
      }
    }
  }
  return std::nullopt;
}

// Pearson correlation of two columns of values (0 when one has no spread).
double pearson(const std::vector<double>& a, const std::vector<double>& b) {
  const double n = static_cast<double>(a.size());
  double mean_a = 0.0, mean_b = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    mean_a += a[i];
    mean_b += b[i];
  }
  mean_a /= n;
  mean_b /= n;
  double sab = 0.0, saa = 0.0, sbb = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - mean_a) * (b[i] - mean_b);
    saa += (a[i] - mean_a) * (a[i] - mean_a);
    sbb += (b[i] - mean_b) * (b[i] - mean_b);
  }
  return saa > 0.0 && sbb > 0.0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

using MonthMatrix = std::array<std::array<double, MONTHS>, MONTHS>;

// The correlation of all 12 x N months of a record of N years, one site:
// months of one year as the record's months correlate; November..April of a
// year with May..October of the next as they do across the turn of the year
// (over the N - 1 pairs of consecutive years); other pairs 0.
std::vector<double> record_correlation(const MonthMatrix& within, const MonthMatrix& across,
                                       int years) {
  const int n = years * MONTHS;
  std::vector<double> c(static_cast<std::size_t>(n) * n, 0.0);
  const auto at = [&](int i, int j) -> double& { return c[static_cast<std::size_t>(i) * n + j]; };
  for (int y = 0; y < years; ++y) {
    for (int a = 0; a < MONTHS; ++a) {
      for (int b = 0; b < MONTHS; ++b) {
        at(y * MONTHS + a, y * MONTHS + b) = within[a][b];
        if (y + 1 == years) continue;
        at(y * MONTHS + a, (y + 1) * MONTHS + b) = across[a][b];
        at((y + 1) * MONTHS + b, y * MONTHS + a) = across[a][b];
      }
    }
  }
  return c;
}

void fit_correlation(MonthlyStatistics& s) {
  const int years = static_cast<int>(s.standard.size());
  for (int site = 0; site < FLOW_SITES; ++site) {
    std::array<std::vector<double>, MONTHS> month, early, late;  // late: of the next year
    for (int y = 0; y < years; ++y) {
      for (int m = 0; m < MONTHS; ++m) {
        month[m].push_back(s.standard[y][site][m]);
        if (y + 1 == years) continue;
        early[m].push_back(s.standard[y][site][m]);
        late[m].push_back(s.standard[y + 1][site][m]);
      }
    }
    MonthMatrix within{}, across{};
    for (int a = 0; a < MONTHS; ++a) {
      for (int b = 0; b < MONTHS; ++b) {
        within[a][b] = a == b ? 1.0 : pearson(month[a], month[b]);
        if (a >= 6 && b < 6) across[a][b] = pearson(early[a], late[b]);
      }
    }
    s.record_factor[site] =
        correlation_factor(record_correlation(within, across, years), years * MONTHS);
  }
}

}  // namespace

std::optional<std::string> fit_monthly_statistics(const CascadeData& data, const HydroYears& years,
                                                  MonthlyStatistics& statistics) {
  return fit_monthly(data, years, statistics);
}

RecordMaker::RecordMaker(const CascadeData& data, const RecordSettings& settings,
                         std::optional<std::string>& problem)
    : data_(data), settings_(settings), years_(hydro_years(data)) {
  problem.reset();
  const bool generator = settings.method == RecordMethod::generator;
  if (generator && years_.count() < 2) {
    problem = "the generator needs at least two historical years; the period has " +
              std::to_string(years_.count());
    return;
  }
  if (!(settings.inflow_scale > 0.0) || !std::isfinite(settings.inflow_scale)) {
    problem = "the inflow scale must be a positive number";
    return;
  }
  if (!(settings.spread >= 0.0) || !std::isfinite(settings.spread)) {
    problem = "the spread must be a number of at least 0";
    return;
  }
  if (!generator && settings.spread == 1.0) return;  // whole years only: no statistics needed
  if (auto failure = fit_monthly(data, years_, stats_)) {
    problem = *failure;
    return;
  }
  if (generator) fit_correlation(stats_);
}

void RecordMaker::make(int index, InflowRecord& record) const {
  const std::size_t days = static_cast<std::size_t>(data_.days);
  for (int site = 0; site < FLOW_SITES; ++site) site_series(record, site).resize(days);
  record.sx.resize(days + 1);
  record.gzb.resize(days + 1);
  // The market series' extra value after the period stays the record's own.
  record.sx[days] = data_.sx[days];
  record.gzb[days] = data_.gzb[days];
  const std::uint64_t stream = record_stream(settings_.seed, index);
  if (settings_.method == RecordMethod::bootstrap) {
    make_bootstrap(stream, record);
  } else {
    make_generated(stream, record);
  }
}

void RecordMaker::make_bootstrap(std::uint64_t stream, InflowRecord& record) const {
  Random64 random(stream);
  const int n = years_.count();
  const bool stressed = settings_.inflow_scale != 1.0 || settings_.spread != 1.0;
  for (int slot = 0; slot < n; ++slot) {
    const int y = random.below(n);
    const int slot_first = years_.first_day[slot];
    const int slot_length = years_.length[slot];
    for (int t = 0; t < slot_length; ++t) {
      const int source = years_.first_day[y] + source_day_in_year(t, slot_length, years_.length[y]);
      for (int site = 0; site < FLOW_SITES; ++site)
        site_series(record, site)[slot_first + t] = site_series(data_, site)[source];
      record.sx[slot_first + t] = data_.sx[source];
      record.gzb[slot_first + t] = data_.gzb[source];
    }
    if (!stressed) continue;
    // Each month of the drawn year moved from the month's mean log flow by
    // `spread` times its own distance, then scaled.
    for (int m = 0; m < MONTHS; ++m) {
      const int first = slot_first + month_start(m, slot_length);
      const int days = month_length(m, slot_length);
      for (int site = 0; site < FLOW_SITES; ++site) {
        DailySeries& q = site_series(record, site);
        double factor = settings_.inflow_scale;
        double sum = 0.0;
        for (int d = 0; d < days; ++d) sum += q[first + d];
        // A month without flow (possible only where 29 February alone had
        // some) stays without.
        if (settings_.spread != 1.0 && sum > 0.0) {
          factor *= std::exp((settings_.spread - 1.0) *
                             (std::log(sum / days) - stats_.log_mean[site][m]));
        }
        for (int d = 0; d < days; ++d) q[first + d] *= factor;
      }
    }
  }
}

namespace {

// The historical year whose month m is one of the K = round(sqrt(N)) nearest
// to `total` (the three sites' summed mean flow), the k-th nearest drawn with
// weight 1/k; ties in distance go to the earlier year.
int nearest_year(const MonthlyStatistics& s, int m, double total, Random64& random,
                 std::vector<std::pair<double, int>>& scratch) {
  const int n = static_cast<int>(s.flow.size());
  scratch.clear();
  for (int y = 0; y < n; ++y) {
    const double historical = s.flow[y][0][m] + s.flow[y][1][m] + s.flow[y][2][m];
    scratch.push_back({std::fabs(historical - total), y});
  }
  std::sort(scratch.begin(), scratch.end());
  const int k_count = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(n)))));
  double weight_sum = 0.0;
  for (int k = 1; k <= k_count; ++k) weight_sum += 1.0 / k;
  double u = random.uniform() * weight_sum;
  for (int k = 1; k < k_count; ++k) {
    u -= 1.0 / k;
    if (u < 0.0) return scratch[k - 1].second;
  }
  return scratch[k_count - 1].second;
}

}  // namespace

void RecordMaker::make_generated(std::uint64_t stream, InflowRecord& record) const {
  Random64 random(stream);
  const int n = years_.count();  // historical years, and years of a record
  const int months = n * MONTHS;
  // Standardised values bootstrapped month by month, each from a historical
  // year of its own, the same year for every site so that the sites keep
  // their correlation; then correlated over the whole record: w = c U.
  std::vector<int> drawn(months);
  for (int& year : drawn) year = random.below(n);
  std::array<std::vector<double>, FLOW_SITES> w;
  std::vector<double> c(months);
  for (int site = 0; site < FLOW_SITES; ++site) {
    for (int i = 0; i < months; ++i) c[i] = stats_.standard[drawn[i]][site][i % MONTHS];
    const std::vector<double>& u = stats_.record_factor[site];
    w[site].assign(months, 0.0);
    for (int j = 0; j < months; ++j)
      for (int k = 0; k <= j; ++k) w[site][j] += c[k] * u[static_cast<std::size_t>(k) * months + j];
  }
  std::vector<std::pair<double, int>> scratch;
  std::array<std::array<double, MONTHS>, FLOW_SITES> flow{};  // one synthetic year
  for (int slot = 0; slot < n; ++slot) {
    for (int site = 0; site < FLOW_SITES; ++site) {
      for (int m = 0; m < MONTHS; ++m) {
        const double z = w[site][slot * MONTHS + m];
        flow[site][m] =
            std::exp(stats_.log_mean[site][m] + settings_.spread * stats_.log_sd[site][m] * z);
      }
    }
    const int slot_first = years_.first_day[slot];
    const int slot_length = years_.length[slot];
    for (int m = 0; m < MONTHS; ++m) {
      const double total = flow[0][m] + flow[1][m] + flow[2][m];
      const int y = nearest_year(stats_, m, total, random, scratch);
      const int days = month_length(m, slot_length);
      const int source_days = month_length(m, years_.length[y]);
      const int source_first = years_.first_day[y] + month_start(m, years_.length[y]);
      const int first = slot_first + month_start(m, slot_length);
      for (int site = 0; site < FLOW_SITES; ++site) {
        const DailySeries& pattern = site_series(data_, site);
        double pattern_sum = 0.0;
        for (int p = 0; p < days; ++p)
          pattern_sum += pattern[source_first + source_day_in_month(p, source_days)];
        DailySeries& q = site_series(record, site);
        if (!(pattern_sum > 0.0)) {  // a dry month's days: the flow spread evenly
          for (int p = 0; p < days; ++p) q[first + p] = flow[site][m] * settings_.inflow_scale;
          continue;
        }
        const double scale = flow[site][m] * days / pattern_sum * settings_.inflow_scale;
        for (int p = 0; p < days; ++p)
          q[first + p] = pattern[source_first + source_day_in_month(p, source_days)] * scale;
      }
      for (int p = 0; p < days; ++p) {
        const int source = source_first + source_day_in_month(p, source_days);
        record.sx[first + p] = data_.sx[source];
        record.gzb[first + p] = data_.gzb[source];
      }
    }
  }
}

}  // namespace cascade
