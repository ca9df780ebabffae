// The reader against real Lua: fixture scripts in a temporary directory, each
// coming to its record or to the sentence the program would end with.
#include "config/window_config.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <lua.hpp>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using namespace std::string_view_literals;

// Runs small Lua scripts through the config reader and compares either the sentence it returns or
// the five numbers it fills in. The `ConfigScript` fixture gives each test a directory and script
// path of its own; a test writes the script first, and `read` then leaves the record in
// `settings_` and what was printed in `stderr_`. The parameterised suites build on it, each
// pairing one test body with a table of cases, so a new case is usually one more table row. The
// last test goes through `load_window_config` itself.
const char* const kCannotRun = "Cannot run configuration file!";
const char* const kInvalid = "Invalid configuration file!";
const char* const kBadTable = "'background' is not a valid color table";
const char* const kBadComponent = "Invalid component in background color!";
// Expected for a number that does not fit `int32_t`. It is one fixed result and not a clamp:
// `math.maxinteger` and `1/0` come to this lowest value just as `math.mininteger` does.
constexpr int32_t kOutOfRange = std::numeric_limits<int32_t>::min();

// A new directory under the temporary one; mkdtemp is POSIX only.
std::filesystem::path fresh_directory() {
  std::random_device random;
  while (true) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("config_test_" + std::to_string(random()));
    // `create_directory` returns false when the directory already exists, so a number already
    // taken leads to another draw. Other errors throw, so they cannot keep the loop going.
    if (std::filesystem::create_directory(dir)) return dir;
  }
}

// A tuple compares and prints as a whole, so one EXPECT_EQ covers all five fields and a mismatch
// shows them together.
auto fields(const WindowSettings& s) { return std::tuple(s.client_width, s.client_height, s.red, s.green, s.blue); }

class ConfigScript : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fresh_directory();
    script_ = (dir_ / "fixture.lua").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Binary mode and the view's length keep each byte as given, NULs included, which the
  // precompiled chunks need. The temporary stream is closed at the end of the statement, so the
  // file is complete before `read` opens it.
  void write_script(std::string_view text) { std::ofstream(script_, std::ios::binary) << text; }

  // Reads the script as load_window_config does, but on a state of our own,
  // so that a failure gives its sentence instead of ending the test.
  const char* read(bool with_background) {
    lua_State* state = luaL_newstate();
    open_config_libraries(state);
    // The capture redirects the descriptor beneath stderr, so it takes in both the reader's
    // messages and what a script writes through `io.stderr`. It must be ended before the next one
    // starts; there is no return between the two calls.
    testing::internal::CaptureStderr();
    const char* failure = read_config_script(state, script_.c_str(), with_background, &settings_);
    stderr_ = testing::internal::GetCapturedStderr();
    // The sentence is returned after its state is closed, so it must not be a string that Lua
    // owns.
    lua_close(state);
    return failure;
  }

  std::filesystem::path dir_;
  std::string script_;  // a narrow path: Lua opens files by char names
  // Compared only after `read` has returned null; after a failure its contents are not checked.
  WindowSettings settings_;
  std::string stderr_;
};

// What a script comes to: the sentence it fails with, or the record it gives.
struct Outcome {
  // Both constructors are implicit, so a table row can give either a sentence such as `kInvalid`
  // or a braced record such as `{640, 480}`.
  Outcome(const char* failure) : failure(failure) {}
  // The colours default to 0, which is what a record read without a background is expected to
  // hold.
  Outcome(int32_t width, int32_t height, int32_t red = 0, int32_t green = 0, int32_t blue = 0)
      : settings{width, height, red, green, blue} {}
  const char* failure = nullptr;
  WindowSettings settings;
};

struct ScriptCase {
  const char* name;
  const char* script;  // nullptr: there is no file
  Outcome outcome;
};

// Supplies the last part of the test's name. GoogleTest accepts only letters, digits and
// underscores there, and a name may occur only once in a table.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it, messages would show the raw bytes of the case.
void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

class ReadsScript : public ConfigScript, public testing::WithParamInterface<ScriptCase> {
 protected:
  void expect_outcome(bool with_background) {
    if (GetParam().script != nullptr) write_script(GetParam().script);
    const Outcome& expected = GetParam().outcome;
    const char* failure = read(with_background);
    // EXPECT_STREQ takes two null pointers as equal and null against a string as different, so
    // this one check covers expected success too. The records are compared only when both sides
    // succeeded.
    EXPECT_STREQ(failure, expected.failure) << "stderr: " << stderr_;
    if (failure == nullptr && expected.failure == nullptr) {
      EXPECT_EQ(fields(settings_), fields(expected.settings));
    }
  }
};

// A suite of its own for each table: if both tests hung on `ReadsScript`, each table would run
// with and without the background.
class ReadsSizes : public ReadsScript {};
TEST_P(ReadsSizes, WithoutBackground) { expect_outcome(false); }

// The sizes may be numbers or decimal strings, with spaces around them allowed, and fractions are
// rounded: " 3e2 " gives 300, "-2.5" gives -2 and 200.5 gives 200. An error while the chunk runs
// gives `kCannotRun`; one raised by an `__index` on the globals comes only when the sizes are
// looked up, after the chunk has ended, and gives `kInvalid`. In `LibraryFunctionsWork` the width
// is max(4, 2) * 100 = 400 and the height 1970 - 1670 = 300.
const std::vector<ScriptCase> kSizeCases = {
    {"AbsentFile", nullptr, kCannotRun},
    {"EmptyFile", "", kInvalid},
    {"SyntaxError", "width = = 640", kCannotRun},
    {"ErrorAfterTheSizes", "width = 640 height = 480 error('stop')", kCannotRun},
    {"TableLibraryAbsent", "table.insert({}, 1)", kCannotRun},
    {"OtherLibrariesAbsent", "assert(not (table or debug or package or require or utf8)) width = 1 height = 1", {1, 1}},
    {"LibraryFunctionsWork",
     R"(
       width = math.max(string.len("abcd"), 2) * 100
       height = tonumber(os.date("!%Y", 0)) - 1670
       assert(io.type(io.stdout) == "file")
       assert(coroutine.wrap(function() coroutine.yield(7) end)() == 7))",
     {400, 300}},
    {"Sizes", "width = 640 height = 480", {640, 480}},
    {"ZeroAndNegative", "width = 0 height = -40", {0, -40}},
    {"NumberStrings", R"(width = " 3e2 " height = "-2.5")", {300, -2}},
    {"StringWithUnit", R"(width = "300px" height = 480)", kInvalid},
    {"StringWithNul", R"(width = "300\0" height = 480)", kInvalid},
    {"HexString", R"(width = "0x10" height = 480)", kInvalid},
    {"HexNumber", "width = 0x10 height = 480", {16, 480}},
    {"FractionAndInfinity", "width = 200.5 height = 1/0", {200, kOutOfRange}},
    {"IntegersBeyondRange", "width = math.maxinteger height = math.mininteger", {kOutOfRange, kOutOfRange}},
    {"HeightUnset", "width = 640", kInvalid},
    {"WidthUnset", "height = 480", kInvalid},
    {"WidthBoolean", "width = true height = 480", kInvalid},
    {"HeightTable", "width = 640 height = {}", kInvalid},
    {"ChunkResults", "width = 640 height = 480 return 1, 2, 3", {640, 480}},
    {"ManyChunkResults", "width = 640 height = 480 return string.byte(string.rep('x', 100000), 1, -1)", {640, 480}},
    {"GlobalsIndexSuppliesSizes",
     "setmetatable(_G, {__index = function(_, key) return ({width = 320, height = 240})[key] end})",
     {320, 240}},
    {"GlobalsIndexRaises", "setmetatable(_G, {__index = function(_, key) error('no ' .. key) end})", kInvalid},
    // Reading `background` here would raise.
    {"BackgroundNeverRead",
     "width = 640 height = 480 setmetatable(_G, {__index = function() error('read') end})",
     {640, 480}},
};

INSTANTIATE_TEST_SUITE_P(Table, ReadsSizes, testing::ValuesIn(kSizeCases), case_name<ScriptCase>);

class ReadsBackground : public ReadsScript {};
TEST_P(ReadsBackground, WithBackground) { expect_outcome(true); }

// The sizes are judged first, so a bad width gives `kInvalid` even beside a good color. Components
// are rounded to the nearest integer with ties to even, so 127.5 and 128.5 both give 128, and they
// are not limited to 0..255. `ReadInOrder` pins one read per key, in the order r, g, b: reading b
// before g would give 32 for green and 23 for blue.
const std::vector<ScriptCase> kBackgroundCases = {
    {"Unset", "width = 1 height = 2", kBadTable},
    {"Number", "width = 1 height = 2 background = 5", kBadTable},
    {"String", "width = 1 height = 2 background = 'red'", kBadTable},
    {"Userdata", "width = 1 height = 2 background = io.stdout", kBadTable},
    {"GlobalsIndexRaises", "width = 1 height = 2 setmetatable(_G, {__index = function() error('no table') end})",
     kBadTable},
    {"EmptyTable", "width = 1 height = 2 background = {}", kBadComponent},
    {"BlueMissing", "width = 1 height = 2 background = {r = 255, g = 128}", kBadComponent},
    {"Positional", "width = 1 height = 2 background = {255, 0, 0}", kBadComponent},
    {"UpperCaseKeys", "width = 1 height = 2 background = {R = 255, G = 0, B = 0}", kBadComponent},
    {"StringComponent", "width = 1 height = 2 background = {r = 255, g = '128', b = 0}", {1, 2, 255, 128, 0}},
    {"PercentString", "width = 1 height = 2 background = {r = 255, g = '80%', b = 0}", kBadComponent},
    {"OutOfRangeKept", "width = 1 height = 2 background = {r = 300, g = -1, b = 1000}", {1, 2, 300, -1, 1000}},
    {"TiesToEven", "width = 1 height = 2 background = {r = 127.5, g = 128.5, b = 0.25}", {1, 2, 128, 128, 0}},
    {"AlphaIgnored", "width = 1 height = 2 background = {r = 4, g = 5, b = 6, alpha = 7}", {1, 2, 4, 5, 6}},
    {"IndexFunction",
     "width = 1 height = 2 background = setmetatable({}, {__index = function() return 64 end})",
     {1, 2, 64, 64, 64}},
    // Each value tells which read it was (tens) and of which key (units).
    {"ReadInOrder",
     R"(
       width = 1 height = 2
       local reads = 0
       background = setmetatable({}, {__index = function(_, key)
         reads = reads + 1
         return reads * 10 + ({r = 1, g = 2, b = 3})[key]
       end}))",
     {1, 2, 11, 22, 33}},
    {"IndexRaises", "width = 1 height = 2 background = setmetatable({r = 1}, {__index = error})", kBadComponent},
    {"BadWidthBeforeGoodColor", "width = 'wide' height = 2 background = {r = 1, g = 2, b = 3}", kInvalid},
};

INSTANTIATE_TEST_SUITE_P(Table, ReadsBackground, testing::ValuesIn(kBackgroundCases), case_name<ScriptCase>);

struct ReportCase {
  const char* name;
  const char* script;
  // A view with its own length, since one expected text contains a NUL; the `sv` literal keeps all
  // four bytes of it, where a plain literal would end after the `a`.
  std::string_view written;  // everything that reaches stderr
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

class ReportsFailure : public ConfigScript, public testing::WithParamInterface<ReportCase> {};

TEST_P(ReportsFailure, OnStderrOrThroughAlert) {
  write_script(GetParam().script);
  EXPECT_STREQ(read(false), kCannotRun);
  EXPECT_EQ(stderr_, GetParam().written);
}

// Level 0 in `error('boom', 0)` keeps Lua from putting the position before the message. A global
// `_ALERT` function replaces the write to stderr: it gets one argument, already turned into a
// string, and adds no newline unless it writes one. If it fails itself, nothing is printed; if it
// is not a function, the message goes to stderr as usual.
const std::vector<ReportCase> kReportCases = {
    {"String", "error('boom', 0)", "boom\n"},
    {"EmbeddedNul", "error('a\\0b', 0)", "a\0b\n"sv},
    {"Number", "error(42)", "42\n"},
    {"Table", "error({})", "(error object is a table value)\n"},
    {"Nil", "error()", "(error object is a nil value)\n"},
    {"ToAlert", "_ALERT = function(...) io.stderr:write(select('#', ...), ':', ...) end error('boom', 0)", "1:boom"},
    {"NumberToAlertAsString", "_ALERT = function(m) io.stderr:write(type(m), ' ', m) end error(42)", "string 42"},
    {"AlertNotAFunction", "_ALERT = 'alert' error('boom', 0)", "boom\n"},
    {"AlertFails", "_ALERT = function() error('again') end error('boom', 0)", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, ReportsFailure, testing::ValuesIn(kReportCases), case_name<ReportCase>);

TEST_F(ConfigScript, ReportNamesTheFileAndLine) {
  write_script("width = 640\nerror('boom')");
  EXPECT_STREQ(read(false), kCannotRun);
  // Lua shortens a chunk name that does not fit `LUA_IDSIZE`, 60 bytes by default, so this match
  // needs a short temporary path. Under `/tmp` it is at most 5 + 12 + 10 + 12 = 39 characters.
  EXPECT_EQ(stderr_, script_ + ":2: boom\n");
}

TEST_F(ConfigScript, AbsentFileIsReportedByName) {
  EXPECT_STREQ(read(false), kCannotRun);
  EXPECT_TRUE(stderr_.starts_with("cannot open " + script_)) << stderr_;
}

// A valid script compiled as luac would, through the interpreter's own dump.
std::string precompiled(const char* script) {
  lua_State* compiler = luaL_newstate();
  std::string chunk;
  // If the script does not compile, the result stays empty, and the caller's check for the
  // signature fails.
  if (luaL_loadstring(compiler, script) == LUA_OK) {
    // `lua_dump` hands over the chunk in pieces, so each is appended; returning 0 tells it to go
    // on. The lambda captures nothing, as it must to convert to a C function pointer, and reaches
    // the string through `out`.
    auto append = [](lua_State*, const void* bytes, size_t size, void* out) {
      static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
      return 0;
    };
    lua_dump(compiler, append, &chunk, 0);
  }
  lua_close(compiler);
  return chunk;
}

struct ChunkCase {
  const char* name;
  // Makes the contents of the script file from the intact chunk.
  std::string (*file)(const std::string& chunk);
};

void PrintTo(const ChunkCase& c, std::ostream* out) { *out << c.name; }

class RejectsPrecompiled : public ConfigScript, public testing::WithParamInterface<ChunkCase> {};

// Lua checks a chunk no further than its header, so a damaged one could do
// anything once run; none is loaded, intact or not, wherever its signature lies.
TEST_P(RejectsPrecompiled, AsCannotRunWithTheInterpretersMessage) {
  // The source is a valid configuration, so the `Intact` case would succeed if the chunk were
  // loaded; its failure comes from the binary form alone.
  const std::string chunk = precompiled("width = 3 height = 4 background = {r = 1, g = 2, b = 3}");
  ASSERT_TRUE(chunk.starts_with(LUA_SIGNATURE));
  write_script(GetParam().file(chunk));
  EXPECT_STREQ(read(true), kCannotRun);
  EXPECT_EQ(stderr_, "attempt to load a binary chunk (mode is 't')\n");
}

// Lua skips a byte order mark and a first line starting with `#` before it looks at the signature,
// so the last two cases put the chunk behind each of them.
const std::vector<ChunkCase> kChunkCases = {
    {"Intact", [](const std::string& chunk) { return chunk; }},
    {"ByteChangedInTheMiddle",
     [](const std::string& chunk) {
       std::string damaged = chunk;
       // XOR with a nonzero value changes the byte whatever it was, and the length stays the same.
       damaged[damaged.size() / 2] ^= 0x5a;
       return damaged;
     }},
    {"Truncated", [](const std::string& chunk) { return chunk.substr(0, chunk.size() / 2); }},
    {"AfterACommentLine", [](const std::string& chunk) { return "#!/usr/bin/lua5.4\n" + chunk; }},
    {"AfterAByteOrderMark", [](const std::string& chunk) { return "\xEF\xBB\xBF" + chunk; }},
};

INSTANTIATE_TEST_SUITE_P(Table, RejectsPrecompiled, testing::ValuesIn(kChunkCases), case_name<ChunkCase>);

// A script may switch to a locale whose decimal point is a comma; number
// strings still read with '.'. On Linux the locale is compiled into the
// test's own directory, since these machines carry only the C locales;
// Windows has its own.
#ifdef _WIN32
std::optional<std::string> comma_locale(const std::filesystem::path&) { return "German_Germany.1252"; }
void forget_comma_locale() {}
#else
std::optional<std::string> comma_locale(const std::filesystem::path& dir) {
  std::string compile = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(compile.c_str()) != 0) return std::nullopt;
  // glibc looks for locales by name under `LOCPATH`, so the directory compiled above must bear the
  // name returned below.
  setenv("LOCPATH", dir.c_str(), 1);
  return "de_DE.UTF-8";
}
// The variable points into the fixture's directory, which TearDown deletes.
void forget_comma_locale() { unsetenv("LOCPATH"); }
#endif

TEST_F(ConfigScript, NumberStringsKeepTheirDecimalPointAfterOsSetlocale) {
  const std::optional<std::string> locale = comma_locale(dir_);
  if (!locale) GTEST_SKIP() << "localedef or the de_DE locale source is missing";
  write_script("assert(os.setlocale('" + *locale + "'), 'no comma locale') width = '1.5' height = ' 3.75 '");
  const char* failure = read(false);
  // The script's `os.setlocale` changes the whole process, so the locale is put back before the
  // checks and before another test runs. The `assert` in the script turns a switch that did not
  // happen into a failure.
  setlocale(LC_ALL, "C");
  forget_comma_locale();
  EXPECT_STREQ(failure, nullptr) << stderr_;
  // 1.5 rounds to 2 and 3.75 to 4.
  EXPECT_EQ(fields(settings_), fields({2, 4}));
}

TEST_F(ConfigScript, LoadWindowConfigReturnsTheRecord) {
  write_script("width = 640 height = 480 background = {r = 1, g = 2, b = 3}");
  EXPECT_EQ(fields(load_window_config(script_.c_str(), true)), fields({640, 480, 1, 2, 3}));
  // The same file without the background: its colours are left out and stay 0.
  EXPECT_EQ(fields(load_window_config(script_.c_str(), false)), fields({640, 480}));
}

}  // namespace
