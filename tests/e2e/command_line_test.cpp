// The command line: `--help` and `--version` answer on standard output with
// status 0, before the script runs and without a display; any other command
// line is ignored and the script runs as always.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/program.h"

namespace e2e {
namespace {

// A script that shows whether it ran: it prints and ends with a status of its own.
constexpr char kScript[] = "print('script ran') os.exit(7)";
constexpr char kScriptRan[] = "script ran\n";
constexpr int kScriptStatus = 7;

struct CommandLineCase {
  const char* name;
  Program program;
  std::vector<std::string> arguments;
  bool answered;
  std::vector<std::string> output_holds;  // when answered
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

const std::vector<CommandLineCase> kCases = {
    {"brevion_version", Program::brevion, {"--version"}, true, {"brevion " E2E_VERSION "\n"}},
    {"plenion_version", Program::plenion, {"--version"}, true, {"plenion " E2E_VERSION "\n"}},
    {"brevion_help",
     Program::brevion,
     {"--help"},
     true,
     {"Usage: brevion [--help | --version]\n", "brevion.lua from the working directory", "`width` x `height`",
      "any other arguments are ignored", "brevion(1)"}},
    {"plenion_help",
     Program::plenion,
     {"--help"},
     true,
     {"Usage: plenion [--help | --version]\n", "plenion.lua from the working directory", "`background",
      "any other arguments are ignored", "plenion(1)"}},
    {"both_options", Program::brevion, {"--help", "--version"}, false, {}},
    {"short_option", Program::plenion, {"-h"}, false, {}},
    {"other_case", Program::brevion, {"--Version"}, false, {}},
    {"option_with_value", Program::plenion, {"--version=1"}, false, {}},
    {"empty_word_first", Program::brevion, {"", "--help"}, false, {}},
    {"option_inside_a_word", Program::plenion, {" --help"}, false, {}},
    // Windows' way of asking for help is a path here.
    {"windows_help", Program::brevion, {"/?"}, false, {}},
};

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, AnswersHelpAndVersionOnlyAndRunsTheScriptOtherwise) {
  const CommandLineCase& c = GetParam();
  Launch run = launch(c.program, kScript, std::nullopt);
  run.arguments = c.arguments;
  Outcome outcome = run_to_end(run);
  if (!c.answered) {
    EXPECT_EQ(outcome.status, ExitStatus::code(kScriptStatus));
    EXPECT_EQ(outcome.standard_output, kScriptRan);
    return;
  }
  EXPECT_EQ(outcome.status, ExitStatus::code(0));
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(outcome.standard_output.find(kScriptRan), std::string::npos) << outcome.standard_output;
  for (const std::string& text : c.output_holds)
    EXPECT_NE(outcome.standard_output.find(text), std::string::npos) << text << "\nin:\n" << outcome.standard_output;
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An answer that cannot be written is no answer: one line says so, status 1.
struct UnwritableCase {
  const char* name;
  const char* option;
  std::vector<std::string> wrapper;
  std::vector<int> closed_streams;
  const char* reason;
};
void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> kIntoAFullDisk = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};

const std::vector<UnwritableCase> kUnwritable = {
    {"help_to_a_full_disk", "--help", kIntoAFullDisk, {}, "No space left on device"},
    {"version_to_a_full_disk", "--version", kIntoAFullDisk, {}, "No space left on device"},
    // As `>&-` leaves it: the descriptor that keeps the number refuses the write.
    {"help_to_a_closed_output", "--help", {}, {1}, "Bad file descriptor"},
    {"version_to_a_closed_output", "--version", {}, {1}, "Bad file descriptor"},
};

class AnswerUnwritable : public testing::TestWithParam<UnwritableCase> {};

TEST_P(AnswerUnwritable, IsReportedWithStatusOne) {
  const UnwritableCase& c = GetParam();
  Launch run = launch(Program::brevion, kScript, std::nullopt);
  run.wrapper = c.wrapper;
  run.closed_streams = c.closed_streams;
  run.arguments = {c.option};
  Outcome outcome = run_to_end(run);
  EXPECT_EQ(outcome.status, ExitStatus::code(1));
  EXPECT_EQ(outcome.standard_error, std::string("brevion: cannot write to standard output: ") + c.reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(Outputs, AnswerUnwritable, testing::ValuesIn(kUnwritable),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
