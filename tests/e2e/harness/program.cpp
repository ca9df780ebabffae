// Fork and exec into a fresh working directory, output to files (no pipe can
// fill up), and a kill of the process group so nothing outlives the test.
#include "harness/program.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

// Turns a Launch into a child process and reports how it ended. launch() and wine_launch() choose
// the binary and, for Wine, put the session script in front of it; the RunningProgram constructor
// then writes the script file, builds the arguments and environment, and forks. running() polls
// without blocking and keeps the decoded end in status_, which wait() and the destructor look at
// first, so a child already reaped is not signalled through its old pid. Output is read back from
// files beside the working directory, during the run or after it.
extern char** environ;

namespace e2e {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// Expects a status from waitpid without WUNTRACED, so a child that was not signalled has exited:
// exit code 3 gives {exited, 3}, a SIGKILL gives {signalled, 9}.
ExitStatus decode(int status) {
  if (WIFSIGNALED(status)) return {ExitStatus::Kind::signalled, WTERMSIG(status)};
  return ExitStatus::code(WEXITSTATUS(status));
}

// Whether `other` sets the variable that `entry` sets.
bool same_name(const std::string& entry, const std::string& other) {
  size_t equals = entry.find('=');
  // The '=' is compared too, so "HOME=/a" matches "HOME=/b" but not "HOMEDIR=/b"; an entry without
  // '=' matches nothing.
  return equals != std::string::npos && other.compare(0, equals + 1, entry, 0, equals + 1) == 0;
}

// The test process's environment with DISPLAY replaced (or removed) and the
// launch's own entries in place of those of the same name.
std::vector<std::string> environment_for(const Launch& launch) {
  std::vector<std::string> replacing = launch.environment;
  if (launch.display) replacing.push_back("DISPLAY=" + *launch.display);
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The inherited DISPLAY is dropped even when the launch names none, which is how a program
    // comes to start without a display.
    bool replaced = std::strncmp(*entry, "DISPLAY=", 8) == 0;
    for (const std::string& own : replacing) replaced = replaced || same_name(own, *entry);
    if (!replaced) entries.emplace_back(*entry);
  }
  entries.insert(entries.end(), replacing.begin(), replacing.end());
  return entries;
}

std::string as_lf_lines(std::string text) {
  size_t kept = 0;
  // Compacts in place, as `kept` never passes `i`. Only a CR directly before an LF goes: a lone CR
  // stays, and "\r\r\n" becomes "\r\n".
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) text[kept++] = text[i];
  text.resize(kept);
  return text;
}

// E2E_WINDOWS_BUILD is the build named by WINDOWS_BUILD_DIR when configuring.
std::string windows_build_path(const std::string& file) { return std::string(E2E_WINDOWS_BUILD) + "/" + file; }

// `command` of the session script (run, run-without-display) in front of `binary`.
Launch in_wine_session(const std::string& command, std::string binary) {
  std::optional<std::string> session = wine_session();
  if (!session) throw std::logic_error("a Windows program runs only in the Wine suite (E2E_WINE_SESSION)");
  Launch result{std::move(binary), "", std::nullopt, std::nullopt};
  // With these words in front, the script is argv[0] and so what execve runs; the .exe reaches it
  // as a later argument.
  result.wrapper = {E2E_WINE_SESSION_SCRIPT, command, *session};
  result.crlf_lines = true;
  return result;
}

}  // namespace

std::optional<std::string> wine_session() {
  const char* session = std::getenv("E2E_WINE_SESSION");
  return session != nullptr ? std::optional<std::string>(session) : std::nullopt;
}

std::string platform_name(Platform platform) { return platform == Platform::wine ? "wine" : "stand_in"; }
Platform suite_platform() { return wine_session() ? Platform::wine : Platform::stand_in; }

std::string program_path(Program program, Platform platform) {
  if (platform == Platform::wine) return windows_build_path(program_name(program) + ".exe");
  return program == Program::brevion ? E2E_BREVION_PATH : E2E_PLENION_PATH;
}
std::string program_name(Program program) { return program == Program::brevion ? "brevion" : "plenion"; }
std::string config_file_name(Program program) { return program_name(program) + ".lua"; }
std::string window_title(Program program) { return "Lua " + program_name(program) + " Example"; }

TemporaryDirectory::TemporaryDirectory() {
  // mkdtemp writes the chosen name over the X's, so it needs a writable string, and path_ is taken
  // from it only after the call.
  std::string pattern = (std::filesystem::temp_directory_path() / "e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  // The error_code overload reports a failed removal without throwing, as an exception leaving a
  // destructor would end the test process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TemporaryDirectory::write(const std::string& name, const std::string& text) const {
  std::ofstream(path_ / name, std::ios::binary) << text;
}

void PrintTo(const ExitStatus& status, std::ostream* out) {
  switch (status.kind) {
    case ExitStatus::Kind::exited: *out << "exit status " << status.value; break;
    case ExitStatus::Kind::signalled:
      *out << "killed by signal " << status.value << " (" << strsignal(status.value) << ")";
      break;
    case ExitStatus::Kind::timed_out: *out << "still running at the deadline (killed)"; break;
  }
}

Launch launch(Program program, std::optional<std::string> config, std::optional<std::string> display,
              Platform platform) {
  if (platform == Platform::stand_in)
    return {program_path(program, platform), config_file_name(program), std::move(config), std::move(display)};
  // Whether a display was given picks the session command, so this is decided before `display` is
  // moved from below.
  Launch result = in_wine_session(display ? "run" : "run-without-display", program_path(program, platform));
  result.config_name = config_file_name(program);
  result.config_text = std::move(config);
  result.display = std::move(display);
  return result;
}

Launch wine_launch(const std::string& windows_program) {
  return in_wine_session("run", windows_build_path(windows_program));
}

// root_ is declared before work_, so its path exists when work_ is initialised, and it is removed
// only after the destructor's body has killed the program. A working directory supplied by the
// launch lies outside root_ and is left in place.
RunningProgram::RunningProgram(const Launch& launch)
    : work_(launch.working_directory.value_or(root_.path() / "work")), crlf_lines_(launch.crlf_lines) {
  std::filesystem::create_directories(work_);
  if (launch.config_text) std::ofstream(work_ / launch.config_name, std::ios::binary) << *launch.config_text;

  // Everything the child needs is made before fork.
  const std::string out_path = (root_.path() / "stdout").string();
  const std::string err_path = (root_.path() / "stderr").string();
  const std::string work = work_.string();
  std::vector<std::string> env_entries = environment_for(launch);
  std::vector<char*> envp;
  // These pointers, like those in argv, point into the strings of their vectors, so env_entries
  // and words must not change before execve.
  for (std::string& entry : env_entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = launch.wrapper;
  words.push_back(launch.binary);
  words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Parent and child both set the group, so it exists whichever runs first; kill_now() relies on
    // it when it signals -pid_.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before prctl took effect would send no death signal, but the child then
    // has another parent, and the pid taken before fork shows it.
    if (getppid() != parent) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Nothing is thrown to the parent for a failed setup: it appears as exit status 126, and a
    // failed execve as 127.
    if (in < 0 || out < 0 || err < 0 || chdir(work.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Nothing but the three streams reaches the program, whatever the test
    // process inherited: a test may limit its descriptors.
    close_range(3, ~0u, 0);
    // Done after the dup2 calls, which would open these numbers again.
    for (int stream : launch.closed_streams) close(stream);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  setpgid(pid_, pid_);
}

RunningProgram::~RunningProgram() {
  if (!status_) kill_now();
}

// The negative pid reaches the whole group, including what a wrapper started. The blocking
// waitpid, retried when a signal interrupts it, then reaps the child so no zombie stays. status_
// is left for the caller to set.
void RunningProgram::kill_now() {
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

bool RunningProgram::running() {
  if (status_) return false;
  int status = 0;
  // With WNOHANG the result is 0 while the child runs. A match reaps it, so the status has to be
  // kept: it cannot be asked for twice.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  status_ = decode(status);
  return false;
}

ExitStatus RunningProgram::wait(std::chrono::milliseconds timeout) {
  // Once status_ is set the first poll succeeds, so later calls return the same result at once, a
  // timeout included.
  if (eventually([&] { return !running(); }, timeout, 5ms)) return *status_;
  kill_now();
  status_ = ExitStatus{ExitStatus::Kind::timed_out, 0};
  return *status_;
}

std::string RunningProgram::standard_error() const { return captured("stderr"); }
std::string RunningProgram::standard_output() const { return captured("stdout"); }

std::string RunningProgram::captured(const char* stream) const {
  // Read afresh on each call, so a program still running yields what it has written so far.
  std::string text = read_file(root_.path() / stream);
  return crlf_lines_ ? as_lf_lines(std::move(text)) : text;
}

Outcome run_to_end(const Launch& launch) {
  RunningProgram program(launch);
  ExitStatus status = program.wait();
  // The strings are copied out before `program` goes and takes its output files with it.
  return {status, program.standard_error(), program.standard_output()};
}

}  // namespace e2e
