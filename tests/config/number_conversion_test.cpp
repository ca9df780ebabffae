// The two conversions under every value the reader takes: number strings, and
// numbers to pixel counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "config/window_config.h"

namespace {

using namespace std::string_literals;

// The result for numbers that do not fit, NaN included. It equals the valid result for
// -2147483648, so the value alone does not tell the two apart.
constexpr int32_t kOutOfRange = std::numeric_limits<int32_t>::min();

struct PixelCase {
  double number;
  int32_t expected;
};

// With the default six digits 200.5000001 and 200.50001 would both print as 200.5; 17 digits keep
// any two doubles apart.
void PrintTo(const PixelCase& c, std::ostream* out) {
  *out << std::setprecision(17) << c.number << " -> " << c.expected;
}

class ToPixelCount : public testing::TestWithParam<PixelCase> {};

// A tie goes to the even neighbour: 200.5 gives 200 and 201.5 gives 202.
TEST_P(ToPixelCount, NarrowsToFloatThenRoundsTiesToEven) {
  EXPECT_EQ(to_pixel_count(GetParam().number), GetParam().expected);
}

// Several rows catch rounding done by adding 0.5 in float: 0.49999997 would become 1 and 8388609
// would become 8388610. 16777217 is 2^24 + 1, where floats are 2 apart, so the narrowing itself
// makes it 16777216. Below -2^31 the next float is -2147483904, the first negative one that does
// not fit.
const std::vector<PixelCase> kPixelCases = {
    {640, 640},
    {0, 0},
    {-0.0, 0},
    {-40, -40},
    {200.5, 200},
    {201.5, 202},
    {-0.5, 0},
    {-1.5, -2},
    {127.5, 128},
    {128.5, 128},
    {0.25, 0},
    {std::numeric_limits<double>::denorm_min(), 0},
    // The float step collapses the first onto 200.5; the second survives it.
    {200.5000001, 200},
    {200.50001, 201},
    // Floats below 2^23 can hold a fraction, those from it on cannot.
    {0.49999997, 0},
    {8388606.5, 8388606},
    {8388607.5, 8388608},
    {-8388607.5, -8388608},
    {8388609, 8388609},
    {16777217, 16777216},
    // Floats near 2^31 are 128 apart: 2147483583 narrows down, 2147483584 is a
    // tie that goes to the even 2^31, which does not fit.
    {2147483520, 2147483520},
    {2147483583, 2147483520},
    {2147483584, kOutOfRange},
    {2147483647, kOutOfRange},
    {-2147483648.0, -2147483648},
    {-2147483904.0, kOutOfRange},
    {-1e10, kOutOfRange},
    {1e300, kOutOfRange},
    {-1e300, kOutOfRange},
    {std::numeric_limits<double>::infinity(), kOutOfRange},
    {-std::numeric_limits<double>::infinity(), kOutOfRange},
    {std::numeric_limits<double>::quiet_NaN(), kOutOfRange},
};

INSTANTIATE_TEST_SUITE_P(Table, ToPixelCount, testing::ValuesIn(kPixelCases));

struct TextCase {
  // A std::string rather than a char pointer, so that a text can contain a NUL character.
  std::string text;
  bool accepted;
};

// PrintToString quotes and escapes the text, which keeps control characters readable in a failure
// report.
void PrintTo(const TextCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.text) << (c.accepted ? " accepted" : " refused");
}

class IsNumberText : public testing::TestWithParam<TextCase> {};

TEST_P(IsNumberText, AcceptsOnlyDecimalNumbers) { EXPECT_EQ(is_number_text(GetParam().text), GetParam().accepted); }

// Only the form counts, not the size, so 1e400 is accepted although it overflows a double.
// Hexadecimal, inf and nan are refused even though strtod takes them. White space may surround the
// number but not split it. The s suffix keeps the characters after a NUL; without it "1\0" would
// shrink to the acceptable "1".
const std::vector<TextCase> kTextCases = {
    {"300", true},
    {"0", true},
    {"007", true},
    {"5.", true},
    {".5", true},
    {"-2.5", true},
    {"+7", true},
    {"3e2", true},
    {"3E+2", true},
    {"1e-2", true},
    {"1e400", true},
    {" \t\n\v\f\r42 \t\n\v\f\r", true},
    {"", false},
    {"  ", false},
    {"+", false},
    {"-", false},
    {".", false},
    {"-.", false},
    {"1e", false},
    {"1e+", false},
    {"e5", false},
    {".e5", false},
    {"0x10", false},
    {"0X1p4", false},
    {"inf", false},
    {"-infinity", false},
    {"nan", false},
    {"300px", false},
    {"3 00", false},
    {"1.2.3", false},
    {"--1", false},
    {"+-1", false},
    {"1e2.5", false},
    {"1_000", false},
    {"1\xa0", false},
    {"1\0"s, false},
    {std::string(1, '\0') + "1", false},
    {"1\0 2"s, false},
};

INSTANTIATE_TEST_SUITE_P(Table, IsNumberText, testing::ValuesIn(kTextCases));

}  // namespace
