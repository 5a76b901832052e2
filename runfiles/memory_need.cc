#include "memory_need.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace cascade {
namespace {

constexpr std::uint64_t NO_LIMIT = std::numeric_limits<std::uint64_t>::max();

std::uint64_t physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return NO_LIMIT;
  return bytes_for(static_cast<std::uint64_t>(pages), static_cast<std::uint64_t>(page_size));
}

std::uint64_t soft_limit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return NO_LIMIT;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace

std::uint64_t memory_this_process_may_use() {
  return std::min({physical_memory(), soft_limit(RLIMIT_AS), soft_limit(RLIMIT_DATA)});
}

std::string size_in_words(std::uint64_t bytes) {
  const char* const units[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= 1000.0 && unit < 6) {
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else {
    std::snprintf(text, sizeof text,
                  value < 10.0    ? "%.2f %s"
                  : value < 100.0 ? "%.1f %s"
                                  : "%.0f %s",
                  value, units[unit]);
  }
  return text;
}

std::optional<std::string> memory_shortfall(std::string_view what, std::uint64_t bytes,
                                            std::uint64_t limit) {
  if (bytes <= limit) return std::nullopt;
  return std::string(what) + " would need " + size_in_words(bytes) + " of memory, more than the " +
         size_in_words(limit) + " this process may use";
}

std::uint64_t bytes_for(std::uint64_t count, std::uint64_t size) {
  if (size != 0 && count > NO_LIMIT / size) return NO_LIMIT;
  return count * size;
}

}  // namespace cascade
