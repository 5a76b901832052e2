#include "memory_guard.h"

#include <cstdio>
#include <new>
#include <string>
#include <system_error>

#include "exit_status.h"

namespace cascade {
namespace {

// Written piece by piece: nothing may be allocated once memory ran out.
void say(std::string_view program, const char* first, const char* second) {
  std::fwrite(program.data(), 1, program.size(), stderr);
  std::fputs(first, stderr);
  std::fputs(second, stderr);
  std::fputs("\n", stderr);
}

}  // namespace

int run_within_memory(std::string_view program, const std::function<int()>& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    say(program, ": out of memory: the system refused an allocation", "");
  } catch (const std::system_error& error) {
    say(program, ": the system refused: ", error.what());
  }
  return EXIT_FAILED;
}

}  // namespace cascade
