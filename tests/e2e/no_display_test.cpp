// The programs without a display: each failure is one "Error: <sentence>"
// line on standard error with status 1; the script's own exit keeps its status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harness/damaged_chunk.h"
#include "harness/program.h"

namespace e2e {
namespace {

// Runs brevion and plenion with no display to reach and compares the exit status and output with
// exact sentences. Most configurations are rows of one table, which a single parameterised test
// launches and judges; the separate tests after it cover what a row can't express, such as the
// order of messages, standard output, a chosen DISPLAY or a copied program. With no display, a
// configuration that is accepted still ends in failure, so reaching kNoWindow is the sign that the
// script ran and its values passed.
constexpr char kCannotRun[] = "Error: Cannot run configuration file!\n";
constexpr char kInvalid[] = "Error: Invalid configuration file!\n";
// Given when `background` is absent or a number; a table that lacks a component gets kBadComponent
// instead.
constexpr char kBadTable[] = "Error: 'background' is not a valid color table\n";
constexpr char kBadComponent[] = "Error: Invalid component in background color!\n";
constexpr char kNoWindow[] = "Error: Cannot create main window!\n";

struct NoDisplayCase {
  // Becomes the test's suffix, so it must be unique and hold only letters, digits and underscores,
  // as GoogleTest demands.
  const char* name;
  Program program;
  std::optional<std::string> config;  // none: no file in the working directory
  // The whole of standard error when only_line is set, otherwise just its end.
  std::string stderr_ending;
  // Lua's own report of a failed run comes first when there is one.
  bool only_line;
  // 1 for the program's own failures; a script that calls os.exit(3) gives 3.
  int status;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const NoDisplayCase& c, std::ostream* out) { *out << c.name; }

// Looks for the prefix only at line starts, so the same words inside a line don't count. For "lua:
// x\nError: y\n" it tests position 0, jumps past the newline to 7, counts one and stops at the
// end.
int lines_starting_with_error(const std::string& text) {
  int count = 0;
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, 7, "Error: ") == 0) ++count;
    size_t end = text.find('\n', at);
    // A last line without a newline ends the loop too.
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return count;
}

// Number strings are accepted in decimal form, with spaces or an exponent ('4.8e2' is 480), and
// reach kNoWindow, while '0x10' ends in kInvalid.
const std::vector<NoDisplayCase> kCases = {
    {"brevion_without_file", Program::brevion, std::nullopt, kCannotRun, false, 1},
    {"brevion_syntax_error", Program::brevion, "width = = 640", kCannotRun, false, 1},
    {"brevion_damaged_precompiled", Program::brevion, kDamagedPrecompiledConfig, kCannotRun, false, 1},
    {"brevion_without_height", Program::brevion, "width = 640", kInvalid, true, 1},
    {"brevion_hexadecimal_string", Program::brevion, "width = '0x10' height = 10", kInvalid, true, 1},
    {"brevion_valid", Program::brevion, "width = 640 height = 480", kNoWindow, true, 1},
    {"brevion_number_strings", Program::brevion, "width = ' 640 ' height = '4.8e2'", kNoWindow, true, 1},
    {"brevion_ignores_background", Program::brevion, "width = 640 height = 480 background = 5", kNoWindow, true, 1},
    {"brevion_script_exit", Program::brevion, "os.exit(3)", "", true, 3},
    {"plenion_without_file", Program::plenion, std::nullopt, kCannotRun, false, 1},
    {"plenion_without_background", Program::plenion, "width = 640 height = 480", kBadTable, true, 1},
    {"plenion_background_number", Program::plenion, "width = 1 height = 1 background = 7", kBadTable, true, 1},
    {"plenion_missing_blue", Program::plenion, "width = 1 height = 1 background = {r = 1, g = 2}", kBadComponent, true,
     1},
    {"plenion_bad_size_good_colour", Program::plenion, "width = 'wide' height = 1 background = {r = 1, g = 2, b = 3}",
     kInvalid, true, 1},
    {"plenion_valid", Program::plenion, "width = 64 height = 48 background = {r = 255, g = 0, b = 0}", kNoWindow, true,
     1},
    {"plenion_script_exit", Program::plenion, "width = 'wide' os.exit(3)", "", true, 3},
};

class WithoutDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(WithoutDisplay, EndsWithItsSentenceAndStatus) {
  const NoDisplayCase& c = GetParam();
  Outcome outcome = run_to_end(launch(c.program, c.config, std::nullopt));
  EXPECT_EQ(outcome.status, ExitStatus::code(c.status));
  if (c.only_line) {
    EXPECT_EQ(outcome.standard_error, c.stderr_ending);
  } else {
    // Lua's wording isn't pinned down: the text must end with the sentence, and the count makes
    // sure no second "Error: " line came before it.
    EXPECT_TRUE(outcome.standard_error.ends_with(c.stderr_ending)) << outcome.standard_error;
    EXPECT_EQ(lines_starting_with_error(outcome.standard_error), 1) << outcome.standard_error;
  }
}

INSTANTIATE_TEST_SUITE_P(Configurations, WithoutDisplay, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WithoutDisplayOutput, LuaReportsARaisedErrorBeforeTheSentence) {
  Outcome outcome = run_to_end(launch(Program::brevion, "error('boom')", std::nullopt));
  EXPECT_EQ(outcome.status, ExitStatus::code(1));
  size_t report = outcome.standard_error.find("boom");
  ASSERT_NE(report, std::string::npos) << outcome.standard_error;
  EXPECT_LT(report, outcome.standard_error.find(kCannotRun)) << outcome.standard_error;
}

// ExitProcess flushes the C streams, so a pipe or file gets what the script printed.
TEST(WithoutDisplayOutput, WhatTheScriptPrintedReachesStandardOutput) {
  // The size is valid, so the printed text has to survive the exit that follows the window
  // failure.
  Outcome outcome =
      run_to_end(launch(Program::brevion, "print('from the script') width = 640 height = 480", std::nullopt));
  EXPECT_EQ(outcome.status, ExitStatus::code(1));
  EXPECT_EQ(outcome.standard_output, "from the script\n");
  EXPECT_EQ(outcome.standard_error, kNoWindow);
}

// A DISPLAY that names no server is no display either.
TEST(WithoutDisplayOutput, DisplayNamingNoServerFallsBackToStandardError) {
  std::string nowhere;
  // Starting from the process id spreads concurrent runs over different numbers, for example 30234
  // for process 41234. A number is passed over if either its socket or its lock file exists.
  for (int number = 30000 + getpid() % 1000;; ++number)
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
        !std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) {
      nowhere = ":" + std::to_string(number);
      break;
    }
  Outcome valid = run_to_end(launch(Program::brevion, "width = 640 height = 480", nowhere));
  EXPECT_EQ(valid.status, ExitStatus::code(1));
  EXPECT_EQ(valid.standard_error, kNoWindow);
  // Without a background this fails before any window is tried, so both kinds of failure are
  // covered with DISPLAY set.
  Outcome invalid = run_to_end(launch(Program::plenion, "width = 640 height = 480", nowhere));
  EXPECT_EQ(invalid.status, ExitStatus::code(1));
  EXPECT_EQ(invalid.standard_error, kBadTable);
}

// The script is looked up in the working directory only: a copy of the
// program with a valid script beside it, started elsewhere, finds none.
TEST(WithoutDisplayOutput, ScriptBesideTheProgramIsNotRead) {
  TemporaryDirectory beside;
  std::filesystem::path copy = beside.path() / "brevion";
  std::filesystem::copy_file(program_path(Program::brevion), copy);
  // Replaces the copy's mode with owner-only read, write and execute, since it has to be launched.
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  beside.write("brevion.lua", "width = 640 height = 480");

  // No script is placed in the working directory here, so the one beside the copy is the only one
  // it could find.
  Outcome elsewhere = run_to_end({copy.string(), "brevion.lua", std::nullopt, std::nullopt});
  EXPECT_EQ(elsewhere.status, ExitStatus::code(1));
  EXPECT_TRUE(elsewhere.standard_error.ends_with(kCannotRun)) << elsewhere.standard_error;

  // The copy itself works: with the script in its working directory it gets past the configuration.
  Outcome here = run_to_end({copy.string(), "brevion.lua", "width = 640 height = 480", std::nullopt});
  EXPECT_EQ(here.standard_error, kNoWindow);
}

}  // namespace
}  // namespace e2e
