// The records of a robust search, made once at its start from the data set and
// held while it runs, so that every candidate is evaluated on the very same
// records: each in a copy of the data set with its series put in place and
// its look-ups prepared, shared read-only by every thread. Record i is record i
// of the maker's settings, as rulerobust makes it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cascade_data.h"
#include "fast_evaluation.h"
#include "synthetic_records.h"

namespace cascade {

class SearchRecords {
 public:
  // Records 0 to count - 1 of `maker`, and the data set's own record; `data`
  // (the data set the maker was fitted on) must outlive them.
  SearchRecords(const CascadeData& data, const RecordMaker& maker, int count);
  SearchRecords(const SearchRecords&) = delete;
  SearchRecords& operator=(const SearchRecords&) = delete;

  int count() const { return static_cast<int>(prepared_.size()); }
  const PreparedDataSet& record(int index) const { return *prepared_[index]; }
  const PreparedDataSet& historical() const { return historical_; }
  // A CRC-32 over every record's series in record order: a resumed search
  // remakes its records and checks them against its checkpoint's.
  std::uint32_t checksum() const { return checksum_; }

 private:
  std::vector<std::unique_ptr<CascadeData>> data_;
  std::vector<std::unique_ptr<PreparedDataSet>> prepared_;
  PreparedDataSet historical_;
  std::uint32_t checksum_ = 0;
};

// The bytes that `count` records of `data` hold once made and prepared.
std::uint64_t search_records_bytes(const CascadeData& data, int count);

// "--records N: N records of this data set would need 1.2 GB of memory, more
// than the ... this process may use", or nothing when they fit.
std::optional<std::string> records_shortfall(const CascadeData& data, int count);

}  // namespace cascade
