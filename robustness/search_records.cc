#include "search_records.h"

#include "data_fingerprint.h"
#include "inflow_record.h"
#include "memory_need.h"

namespace cascade {

namespace {

std::uint32_t series_crc(const std::vector<double>& series, std::uint32_t crc) {
  return crc_of(reinterpret_cast<const char*>(series.data()), series.size() * sizeof(double), crc);
}

std::uint32_t record_crc(const CascadeData& data, std::uint32_t crc) {
  crc = series_crc(data.inflow_1, crc);
  crc = series_crc(data.local_inflow_2, crc);
  crc = series_crc(data.local_inflow_3, crc);
  crc = series_crc(data.sx, crc);
  return series_crc(data.gzb, crc);
}

}  // namespace

SearchRecords::SearchRecords(const CascadeData& data, const RecordMaker& maker, int count)
    : historical_(data) {
  InflowRecord record;
  data_.reserve(static_cast<std::size_t>(count));
  prepared_.reserve(static_cast<std::size_t>(count));
  for (int r = 0; r < count; ++r) {
    maker.make(r, record);
    data_.push_back(std::make_unique<CascadeData>(data));
    put_record(record, *data_.back());
    prepared_.push_back(std::make_unique<PreparedDataSet>(*data_.back()));
    checksum_ = record_crc(*data_.back(), checksum_);
  }
}

std::uint64_t search_records_bytes(const CascadeData& data, int count) {
  const std::uint64_t days = static_cast<std::uint64_t>(data.days);
  // The five series, the calendar, the data set with its tables and the
  // prepared look-ups, and the scenarios' numbers of the description.
  const std::uint64_t series = bytes_for(5 * (days + 1), sizeof(double));
  const std::uint64_t calendar = bytes_for(days, sizeof(CalendarDay));
  const std::uint64_t fixed = sizeof(CascadeData) + sizeof(PreparedDataSet);
  const std::uint64_t scenarios =
      bytes_for(data.description.scenarios.size(), sizeof(ScenarioDescription) + sizeof(double));
  // Each of the prepared look-ups of the station tables (five per station):
  // up to twice the keys, the values and an interval of six numbers per point.
  const std::uint64_t lookups =
      15 * static_cast<std::uint64_t>(CurveTable::MAX_POINTS) * (9 * sizeof(double));
  return bytes_for(static_cast<std::uint64_t>(count),
                   series + calendar + fixed + scenarios + lookups);
}

std::optional<std::string> records_shortfall(const CascadeData& data, int count) {
  const std::string what = std::to_string(count) + " records of this data set";
  if (auto shortfall = memory_shortfall(what, search_records_bytes(data, count)))
    return "--records " + std::to_string(count) + ": " + *shortfall;
  return std::nullopt;
}

}  // namespace cascade
