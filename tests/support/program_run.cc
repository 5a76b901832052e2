#include "program_run.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cascade::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "cascade_test_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::set<std::string> entry_names(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string shell_quoted(const std::string& text) {
  std::string quoted(1, '\'');
  for (const char c : text) {
    if (c == '\'') {
      quoted.append("'\\''");  // close, an escaped quote, reopen
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

ProgramRun run_in(const std::filesystem::path& dir, const std::string& command) {
  // The streams are kept outside the folder, so that they do not show up in it.
  const TempDir capture;
  const std::filesystem::path out = capture.path() / "out";
  const std::filesystem::path err = capture.path() / "err";
  const std::string line = "cd " + shell_quoted(dir.string()) + " && " + command + " > " +
                           shell_quoted(out.string()) + " 2> " + shell_quoted(err.string());
  const int raw = std::system(line.c_str());
  ProgramRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& dir, const std::vector<std::string>& env) {
  std::string command = "env";
  for (const std::string& setting : env) command += " " + shell_quoted(setting);
  command += " " + shell_quoted(program.string());
  for (const std::string& arg : args) command += " " + shell_quoted(arg);
  return run_in(dir, command);
}

}  // namespace cascade::testing
