// Helpers for running the tool programs end to end in throw-away folders.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tools_test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with its content
// when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_file(const fs::path& file, const std::string& content);
std::string read_file(const fs::path& file);
std::set<std::string> entry_names(const fs::path& dir);

struct RunResult {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `program` with `args` in `dir`; `env` holds NAME=value settings for the run.
RunResult run_program(const fs::path& program, const std::vector<std::string>& args,
                      const fs::path& dir, const std::vector<std::string>& env = {});

}  // namespace tools_test
