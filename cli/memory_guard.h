// A program's run with the system's refusals caught: when the system refuses
// memory or a thread anywhere in the run, the program ends with one line and
// its failure status instead of an abort. The run's outputs are written whole
// or not at all, so the files a refused run was writing stay as they were (the
// unwinding removes their temporary files).
#pragma once

#include <functional>
#include <string_view>

namespace cascade {

// run(); or, when it throws std::bad_alloc, "<program>: out of memory: ..."
// on standard error, and when it throws another std::system_error (a worker
// thread that cannot be started), "<program>: the system refused: <what>";
// both with EXIT_FAILED.
int run_within_memory(std::string_view program, const std::function<int()>& run);

}  // namespace cascade
