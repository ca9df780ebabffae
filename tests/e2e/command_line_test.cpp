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
class AnswerToAFullDisk : public testing::TestWithParam<const char*> {};

TEST_P(AnswerToAFullDisk, IsReportedWithStatusOne) {
  Launch run = launch(Program::brevion, kScript, std::nullopt);
  run.wrapper = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
  run.arguments = {GetParam()};
  Outcome outcome = run_to_end(run);
  EXPECT_EQ(outcome.status, ExitStatus::code(1));
  EXPECT_EQ(outcome.standard_error, "brevion: cannot write to standard output: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(Options, AnswerToAFullDisk, testing::Values("--help", "--version"),
                         [](const auto& info) { return std::string(info.param + 2); });

}  // namespace
}  // namespace e2e
