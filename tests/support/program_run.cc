#include "program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace cascade::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "cascade_test_XXXXXX").string();
  // mkdtemp replaces the X letters in place, so the pattern has to be a writable string and names
  // the real folder afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure there instead of throwing out of the
  // destructor.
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

// For example it's becomes 'it'\''s', and an empty text becomes '', which the shell still passes
// on as a word.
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

bool make_socket_file(const std::filesystem::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

ProgramRun run_in(const std::filesystem::path& dir, const std::string& command) {
  // The streams are kept outside the folder, so that they do not show up in it.
  const TempDir capture;
  const std::filesystem::path out = capture.path() / "out";
  const std::filesystem::path err = capture.path() / "err";
  // The command goes in unquoted, so callers quote its words themselves. If it chains several
  // commands, the redirections bind to the last one only. When cd fails, neither file is created
  // and both streams read as empty.
  const std::string line = "cd " + shell_quoted(dir.string()) + " && " + command + " > " +
                           shell_quoted(out.string()) + " 2> " + shell_quoted(err.string());
  const int raw = std::system(line.c_str());
  ProgramRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

namespace {

// Adds one word, quoted for the shell, to a command line.
void append_word(std::string& command, const std::string& word) {
  command += ' ';
  command += shell_quoted(word);
}

}  // namespace

ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& dir, const std::vector<std::string>& env) {
  // env takes words with an equals sign as settings and the first word without one as the program,
  // so the program's path must not contain that sign.
  std::string command = "env";
  for (const std::string& setting : env) append_word(command, setting);
  append_word(command, program.string());
  for (const std::string& arg : args) append_word(command, arg);
  return run_in(dir, command);
}

ProgramRun run_program_within(int seconds, const std::filesystem::path& program,
                              const std::vector<std::string>& args,
                              const std::filesystem::path& dir) {
  std::string command = "timeout " + std::to_string(seconds);
  append_word(command, program.string());
  for (const std::string& arg : args) append_word(command, arg);
  return run_in(dir, command);
}

BackgroundRun::BackgroundRun(const std::filesystem::path& program,
                             const std::vector<std::string>& args, const std::filesystem::path& dir,
                             const std::vector<std::string>& env) {
  // Everything the child needs is prepared before the fork.
  std::vector<std::string> words{"env"};
  words.insert(words.end(), env.begin(), env.end());
  words.push_back(program.string());
  words.insert(words.end(), args.begin(), args.end());
  // These pointers lead into the strings of words, which must not change from here on; execvp
  // needs the null pointer at the end.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string out = (capture_.path() / "out").string();
  const std::string err = (capture_.path() / "err").string();
  const std::string folder = dir.string();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("cannot start " + program.string());
  // The child leaves by execvp or _exit only, so it never runs the exit handlers or destructors of
  // the test process it was copied from.
  if (pid_ == 0) {
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || err_fd < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 ||
        chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
}

// This body runs before capture_ is destroyed, so the program is gone and reaped before the folder
// with its streams is removed.
BackgroundRun::~BackgroundRun() {
  if (!ended()) {
    kill(pid_, SIGKILL);
    wait();
  }
}

bool BackgroundRun::ended() {
  // waitpid gives 0 while the child runs and its id once it has ended. A child can be reaped only
  // once, hence the test of ended_ first.
  if (!ended_ && waitpid(pid_, &raw_status_, WNOHANG) == pid_) ended_ = true;
  return ended_;
}

bool BackgroundRun::wait_until(const std::function<bool()>& reached) {
  // Polls for the event; the program's end stops the wait, so a program that
  // never gets there fails the test instead of hanging it.
  for (;;) {
    if (reached()) return true;
    // The program may have got there between the check above and its end, so the question is put
    // once more.
    if (ended()) return reached();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void BackgroundRun::send(int signal) {
  // A child that has not been reaped keeps its process id, so the signal cannot reach an unrelated
  // process.
  if (!ended()) kill(pid_, signal);
}

std::string BackgroundRun::out_so_far() const {
  return read_file(capture_.path() / "out");
}

ProgramRun BackgroundRun::wait_within(int seconds) {
  // A safety net only: the program is expected to end long before.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The deadline plays the part of the event, so this returns at the deadline or at the program's
  // end, whichever comes first.
  wait_until([&] { return std::chrono::steady_clock::now() >= deadline; });
  if (!ended()) kill(pid_, SIGKILL);
  return wait();
}

ProgramRun BackgroundRun::wait() {
  if (!ended_) {
    // EINTR means that a signal interrupted the wait, not that the child has ended, so the call is
    // repeated.
    while (waitpid(pid_, &raw_status_, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
  }
  ProgramRun run;
  run.status = WIFEXITED(raw_status_) ? WEXITSTATUS(raw_status_) : -1;
  // SIGKILL, signal 9, gives 137.
  if (WIFSIGNALED(raw_status_)) run.status = 128 + WTERMSIG(raw_status_);
  run.out = read_file(capture_.path() / "out");
  run.err = read_file(capture_.path() / "err");
  return run;
}

}  // namespace cascade::testing
