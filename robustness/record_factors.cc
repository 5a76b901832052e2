#include "record_factors.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "random64.h"
#include "text_number.h"

namespace cascade {

namespace {

constexpr std::array<const char*, FACTOR_COUNT> NAMES = {"inflow-scale", "season-shift", "spread",
                                                         "market-level"};
constexpr std::array<const char*, FACTOR_COUNT> COLUMNS = {"inflow_scale", "season_shift", "spread",
                                                           "market_level"};

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// What a factor's range must keep to; nothing when it does.
std::optional<std::string> range_problem(const FactorRange& range) {
  const std::string name = factor_name(range.factor);
  if (range.low > range.high) return name + ": LOW is above HIGH";
  switch (range.factor) {
    case Factor::inflow_scale:
      if (!(range.low > 0.0)) return name + " takes numbers above 0";
      break;
    case Factor::season_shift:
      if (range.low < -MAX_SEASON_SHIFT || range.high > MAX_SEASON_SHIFT)
        return name + " takes days from -183 to 183";
      break;
    case Factor::spread:
    case Factor::market_level:
      if (range.low < 0.0) return name + " takes numbers of at least 0";
      break;
  }
  return std::nullopt;
}

std::optional<std::string> parse_one(const std::string& item, std::vector<FactorRange>& out) {
  const std::size_t equals = item.find('=');
  const std::size_t colon = item.find(':', equals == std::string::npos ? 0 : equals);
  if (equals == std::string::npos || colon == std::string::npos)
    return quoted(item) + " is not FACTOR=LOW:HIGH";
  const std::string name = item.substr(0, equals);
  const std::optional<Factor> factor = factor_from_name(name);
  if (!factor)
    return quoted(name) + " is not a factor: inflow-scale, season-shift, spread or market-level";
  const std::string low_text = item.substr(equals + 1, colon - equals - 1);
  const std::string high_text = item.substr(colon + 1);
  const std::optional<double> low = parse_finite_number(low_text);
  if (!low) return quoted(low_text) + " is not a number";
  const std::optional<double> high = parse_finite_number(high_text);
  if (!high) return quoted(high_text) + " is not a number";
  for (const FactorRange& r : out)
    if (r.factor == *factor) return name + " is given twice";
  const FactorRange range{*factor, *low, *high};
  if (auto problem = range_problem(range)) return problem;
  out.push_back(range);
  return std::nullopt;
}

// The random state of factor `factor`'s column of the hypercube: the seed and
// the factor mixed, apart from the records' own streams.
std::uint64_t factor_stream(std::uint64_t seed, Factor factor) {
  Random64 seed_mix(seed ^ 0x6A09E667F3BCC909ull);
  Random64 factor_mix(seed_mix.next() +
                      0xA24BAED4963EE407ull * (static_cast<std::uint64_t>(factor) + 1));
  return factor_mix.next();
}

}  // namespace

const char* factor_name(Factor factor) {
  return NAMES[static_cast<int>(factor)];
}

const char* factor_column(Factor factor) {
  return COLUMNS[static_cast<int>(factor)];
}

std::optional<Factor> factor_from_name(const std::string& name) {
  for (int k = 0; k < FACTOR_COUNT; ++k)
    if (name == NAMES[k]) return static_cast<Factor>(k);
  return std::nullopt;
}

std::optional<std::string> parse_factor_ranges(const std::string& text,
                                               std::vector<FactorRange>& ranges) {
  ranges.clear();
  for (const std::string& item : comma_items(text)) {
    if (item.empty()) {
      ranges.clear();
      return std::string("a factor is empty");
    }
    if (auto error = parse_one(item, ranges)) {
      ranges.clear();
      return error;
    }
  }
  return std::nullopt;
}

std::string factor_ranges_text(const std::vector<FactorRange>& ranges) {
  std::string text;
  for (const FactorRange& r : ranges) {
    if (!text.empty()) text += ',';
    text += std::string(factor_name(r.factor)) + "=" + exact_text(r.low) + ":" + exact_text(r.high);
  }
  return text;
}

std::vector<double> latin_hypercube(std::span<const FactorRange> ranges, int records,
                                    std::uint64_t seed) {
  const std::size_t k_count = ranges.size();
  std::vector<double> values(static_cast<std::size_t>(records) * k_count);
  std::vector<int> stratum(records);
  for (std::size_t k = 0; k < k_count; ++k) {
    Random64 random(factor_stream(seed, ranges[k].factor));
    std::iota(stratum.begin(), stratum.end(), 0);
    for (int i = records - 1; i > 0; --i) std::swap(stratum[i], stratum[random.below(i + 1)]);
    const double width = ranges[k].high - ranges[k].low;
    for (int r = 0; r < records; ++r) {
      const double u = (stratum[r] + random.uniform()) / records;
      values[static_cast<std::size_t>(r) * k_count + k] = ranges[k].low + width * u;
    }
  }
  return values;
}

RecordVariation::RecordVariation(const CascadeData& data, const RecordSettings& settings,
                                 std::vector<FactorRange> ranges, int records,
                                 std::optional<std::string>& problem)
    : settings_(settings),
      ranges_(std::move(ranges)),
      factors_(records),
      years_(hydro_years(data)) {
  problem.reset();
  const std::vector<double> drawn = latin_hypercube(ranges_, records, settings.seed);
  bool spread_varies = false;
  for (int r = 0; r < records; ++r) {
    RecordFactors& f = factors_[r];
    for (std::size_t k = 0; k < ranges_.size(); ++k) {
      const double v = drawn[static_cast<std::size_t>(r) * ranges_.size() + k];
      switch (ranges_[k].factor) {
        case Factor::inflow_scale:
          f.inflow_scale = v;
          break;
        case Factor::season_shift:
          f.season_shift = static_cast<int>(std::lround(v));
          break;
        case Factor::spread:
          f.spread = v;
          break;
        case Factor::market_level:
          f.market_level = v;
          break;
      }
    }
  }
  for (const FactorRange& r : ranges_) spread_varies = spread_varies || r.factor == Factor::spread;
  if (spread_varies) {
    if (auto failure = fit_monthly_statistics(data, years_, statistics_)) problem = *failure;
  }
}

std::array<double, FACTOR_COUNT> RecordVariation::applied(int index) const {
  const RecordFactors& f = factors_[index];
  return {settings_.inflow_scale * f.inflow_scale, static_cast<double>(f.season_shift),
          settings_.spread * f.spread, f.market_level};
}

void RecordVariation::apply(int index, InflowRecord& record) const {
  const RecordFactors& f = factors_[index];
  if (f.spread != 1.0) apply_spread(f.spread, record);
  DailySeries* const flows[] = {&record.inflow_1, &record.local_inflow_2, &record.local_inflow_3};
  if (f.season_shift != 0) {
    for (DailySeries* q : flows) {
      // Later by s days: day t takes the flow of day t - s, around the record.
      const auto days = static_cast<std::ptrdiff_t>(q->size());
      const std::ptrdiff_t s = ((f.season_shift % days) + days) % days;
      std::rotate(q->begin(), q->end() - s, q->end());
    }
  }
  if (f.inflow_scale != 1.0) {
    for (DailySeries* q : flows)
      for (double& v : *q) v *= f.inflow_scale;
  }
  if (f.market_level != 1.0) {
    for (double& v : record.sx) v *= f.market_level;
    for (double& v : record.gzb) v *= f.market_level;
  }
}

// Each month of each year and site moved from the month's historical mean log
// flow (shifted by the run's inflow scale, which the record already has) by
// `spread` times its own distance, as --spread stresses a drawn month.
void RecordVariation::apply_spread(double spread, InflowRecord& record) const {
  DailySeries* const flows[] = {&record.inflow_1, &record.local_inflow_2, &record.local_inflow_3};
  const double scale_shift = std::log(settings_.inflow_scale);
  for (int y = 0; y < years_.count(); ++y) {
    for (int m = 0; m < MONTHS; ++m) {
      const int first = years_.first_day[y] + month_start(m, years_.length[y]);
      const int days = month_length(m, years_.length[y]);
      for (int site = 0; site < FLOW_SITES; ++site) {
        DailySeries& q = *flows[site];
        double sum = 0.0;
        for (int d = 0; d < days; ++d) sum += q[first + d];
        if (!(sum > 0.0)) continue;  // a month without flow stays without
        const double centre = statistics_.log_mean[site][m] + scale_shift;
        const double factor = std::exp((spread - 1.0) * (std::log(sum / days) - centre));
        for (int d = 0; d < days; ++d) q[first + d] *= factor;
      }
    }
  }
}

}  // namespace cascade
