// Runs a real program in a fresh working directory holding its script, with
// DISPLAY chosen by the test, and collects what it wrote and how it ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/wait.h"

namespace e2e {

enum class Program { brevion, plenion };

// Where the programs run: the Linux programs on the stand-in, or the
// Windows build's .exe files in the Wine session (E2E_WINE_SESSION).
enum class Platform { stand_in, wine };
std::string platform_name(Platform platform);  // "stand_in", "wine"
inline void PrintTo(Platform platform, std::ostream* out) { *out << platform_name(platform); }
// The platform of the suite: Wine when E2E_WINE_SESSION names the session.
Platform suite_platform();

std::string program_path(Program program, Platform platform = suite_platform());
std::string config_file_name(Program program);  // "brevion.lua"
std::string window_title(Program program);      // "Lua brevion Example"
std::string program_name(Program program);

// The bytes of a file, empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// A directory removed with everything in it when this goes.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

struct ExitStatus {
  enum class Kind { exited, signalled, timed_out };
  Kind kind = Kind::exited;
  int value = 0;  // the exit code or the signal

  static ExitStatus code(int value) { return {Kind::exited, value}; }
  bool operator==(const ExitStatus&) const = default;
};
void PrintTo(const ExitStatus& status, std::ostream* out);

struct Launch {
  std::string binary;
  std::string config_name;
  std::optional<std::string> config_text;  // no file at all when empty
  std::optional<std::string> display;      // DISPLAY unset when empty
  // Runs as `wrapper... binary arguments...`: a tool such as valgrind in
  // front (its first word an absolute path), options behind.
  std::vector<std::string> wrapper = {};
  std::vector<std::string> arguments = {};
  // "NAME=value" entries in place of the test process's own.
  std::vector<std::string> environment = {};
  // A Windows program's text-mode output: each CRLF is read as LF.
  bool crlf_lines = false;
  // Standard streams (0, 1, 2) the program starts with closed, as after `2>&-`.
  std::vector<int> closed_streams = {};
  // A directory to run in as it is, in place of a fresh one.
  std::optional<std::filesystem::path> working_directory = {};
};

// The usual launch: `program` with `config` as its script, on `display`.
// Under Wine the programs are the Windows build's .exe files, run in the
// session, on its display or, when `display` is empty, on none.
Launch launch(Program program, std::optional<std::string> config, std::optional<std::string> display,
              Platform platform = suite_platform());
// A Windows program of the test's own (`windows_program` as a path in the
// Windows build) in the Wine session, with no script.
Launch wine_launch(const std::string& windows_program);
// The Wine session's directory, when the suite runs under Wine.
std::optional<std::string> wine_session();

// How long a program may take to end by itself before it is killed.
inline constexpr std::chrono::milliseconds kProgramPatience = 30s;

class RunningProgram {
 public:
  explicit RunningProgram(const Launch& launch);
  // Kills the program if it still runs.
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // Waits for the end; past `timeout` the program is killed and the status
  // says timed_out.
  ExitStatus wait(std::chrono::milliseconds timeout = kProgramPatience);
  std::string standard_error() const;
  std::string standard_output() const;
  const std::filesystem::path& working_directory() const { return work_; }

 private:
  void kill_now();
  std::string captured(const char* stream) const;

  TemporaryDirectory root_;
  std::filesystem::path work_;
  bool crlf_lines_ = false;
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
};

// Runs to the end (or the timeout) and returns how it ended.
struct Outcome {
  ExitStatus status;
  std::string standard_error;
  std::string standard_output;
};
Outcome run_to_end(const Launch& launch);

}  // namespace e2e
