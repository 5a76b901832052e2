// Running the programs end to end as a user does: in a throw-away folder, with
// what they print on each stream and their exit status kept.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace cascade::testing {

// A fresh folder under the system's temporary folder, removed with its content
// when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& file, const std::string& content);
// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& file);
// Names of all entries of `dir`.
std::set<std::string> entry_names(const std::filesystem::path& dir);

// Binds a Unix socket at `path` and closes it, leaving the socket file there;
// false when it cannot be made.
bool make_socket_file(const std::filesystem::path& path);

// `text` in single quotes, for a shell command line.
std::string shell_quoted(const std::string& text);

struct ProgramRun {
  int status = -1;  // -1 when the program did not end normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the shell command line `command` with `dir` as working directory.
ProgramRun run_in(const std::filesystem::path& dir, const std::string& command);

// Runs `program` with `args` in `dir`; `env` holds NAME=value settings for the run.
ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& dir, const std::vector<std::string>& env = {});

// As run_program, but the program is stopped after `seconds`: a run that
// should end at once and hangs instead fails with status 124 rather than
// holding up the test.
ProgramRun run_program_within(int seconds, const std::filesystem::path& program,
                              const std::vector<std::string>& args,
                              const std::filesystem::path& dir);

// A program started in the background, so that a test can act on it while it
// runs: wait for a file it writes, send it a signal, wait for its end. Its
// streams are kept as with run_program.
class BackgroundRun {
 public:
  BackgroundRun(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& dir, const std::vector<std::string>& env = {});
  // Kills the program with SIGKILL if it still runs.
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Waits until `reached()` is true or the program has ended; returns the
  // last answer of `reached()`. Files renamed into place appear complete.
  bool wait_until(const std::function<bool()>& reached);
  void send(int signal);
  int pid() const { return pid_; }
  // What the program has printed on standard output so far.
  std::string out_so_far() const;
  // Waits for the end of the program; a program ended by a signal has the
  // status 128 + the number of the signal.
  ProgramRun wait();
  // As wait(), but a program still running after `seconds` is killed with
  // SIGKILL, so that a run that should end and hangs fails the test (status
  // 128 + SIGKILL) instead of holding it up.
  ProgramRun wait_within(int seconds);

 private:
  bool ended();

  TempDir capture_;
  int pid_ = -1;
  bool ended_ = false;
  int raw_status_ = 0;
};

}  // namespace cascade::testing
