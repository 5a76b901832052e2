// What a run is about to hold in memory, weighed before it is allocated: a
// request that cannot fit is refused with one line that says how much it
// would need, instead of an allocation failure (or, with the kernel's
// overcommit, the process killed) half-way through the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cascade {

// The bytes this process may hold at most: the machine's physical memory,
// or less when an address-space or data-size limit (ulimit -v, -d) is set.
std::uint64_t memory_this_process_may_use();

// "1.5 GB", "320 MB", "12 kB": a size in a message, to three digits.
std::string size_in_words(std::uint64_t bytes);

// "<what> would need <size> of memory, more than the <size> this process may
// use" when `bytes` exceeds `limit`; nothing otherwise.
std::optional<std::string> memory_shortfall(std::string_view what, std::uint64_t bytes,
                                            std::uint64_t limit = memory_this_process_may_use());

// count x size in bytes, saturated instead of wrapping round.
std::uint64_t bytes_for(std::uint64_t count, std::uint64_t size);

}  // namespace cascade
