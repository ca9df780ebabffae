// The Text interface's units over a label's text.
#include "text.h"

#include <gtest/gtest.h>

namespace {

using atspi::Text;

// The text is 8 bytes but 7 characters, so slice(3, 4) gives both bytes of the accented letter. An
// end of -1 means the end of the text, limits outside the text are pulled in, a start beyond the
// end gives nothing, and a character outside the text reads as 0.
TEST(TextTest, SlicesCountCharactersNotBytes) {
  Text text("caf\xC3\xA9 ok");
  EXPECT_EQ(text.length(), 7);
  EXPECT_EQ(text.slice(0, -1), "caf\xC3\xA9 ok");
  EXPECT_EQ(text.slice(3, 4), "\xC3\xA9");
  EXPECT_EQ(text.slice(-5, 99), "caf\xC3\xA9 ok");
  EXPECT_EQ(text.slice(5, 2), "");
  EXPECT_EQ(text.character_at(3), 0xE9);
  EXPECT_EQ(text.character_at(7), 0);
  EXPECT_EQ(text.character_at(-1), 0);
}

// The offset is the input; start and end are the expected range in characters, with end just past
// the unit.
struct UnitCase {
  const char* name;
  uint32_t boundary;
  Text::Which which;
  int32_t offset;
  const char* text;
  int32_t start;
  int32_t end;
};

void PrintTo(const UnitCase& c, std::ostream* out) { *out << c.name; }

class TextUnitTest : public testing::TestWithParam<UnitCase> {};

// The sentences start at 0 and 15, the second line at 26, and the length is 37. The newline
// belongs to the unit it ends.
constexpr const char* kSentences = "Cannot run it. Try again!\nSecond line";

TEST_P(TextUnitTest, FindsTheUnitAroundTheOffset) {
  const UnitCase& c = GetParam();
  Text::Segment found = Text(kSentences).by_boundary(c.offset, c.boundary, c.which);
  EXPECT_EQ(found.text, c.text);
  EXPECT_EQ(found.start, c.start);
  EXPECT_EQ(found.end, c.end);
}

// With no unit before, the range is 0 to 0; with none after, it is 37 to 37. Offset 37, the length
// itself, still finds the last unit, while 38 finds nothing.
const UnitCase kUnits[] = {
    {"CharacterAt", 0, Text::Which::at, 1, "a", 1, 2},
    {"CharacterBefore", 0, Text::Which::before, 1, "C", 0, 1},
    {"NoCharacterBeforeTheFirst", 0, Text::Which::before, 0, "", 0, 0},
    {"WordWithItsSpace", 1, Text::Which::at, 2, "Cannot ", 0, 7},
    {"WordAfter", 1, Text::Which::after, 2, "run ", 7, 11},
    {"WordEndReadAsWordStart", 2, Text::Which::at, 8, "run ", 7, 11},
    {"Sentence", 3, Text::Which::at, 16, "Try again!\n", 15, 26},
    {"SentenceBefore", 3, Text::Which::before, 16, "Cannot run it. ", 0, 15},
    {"Line", 5, Text::Which::at, 3, "Cannot run it. Try again!\n", 0, 26},
    {"LineAfter", 5, Text::Which::after, 3, "Second line", 26, 37},
    {"NoLineAfterTheLast", 5, Text::Which::after, 30, "", 37, 37},
    {"AtTheEndIsTheLastUnit", 5, Text::Which::at, 37, "Second line", 26, 37},
    {"PastTheEnd", 0, Text::Which::at, 38, "", 0, 0},
    {"NegativeOffset", 1, Text::Which::at, -1, "", 0, 0},
    {"UnknownBoundary", 7, Text::Which::at, 0, "", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Units, TextUnitTest, testing::ValuesIn(kUnits),
                         [](const testing::TestParamInfo<UnitCase>& info) { return info.param.name; });

// These numbers differ from the boundary ones: a sentence is 2 here and 3 there. Both 3 and 4 give
// the line, and 5 gives nothing.
TEST(TextTest, GranularitiesNameTheSameUnits) {
  Text text(kSentences);
  EXPECT_EQ(text.by_granularity(8, 1).text, "run ");
  EXPECT_EQ(text.by_granularity(16, 2).text, "Try again!\n");
  EXPECT_EQ(text.by_granularity(30, 3).text, "Second line");
  EXPECT_EQ(text.by_granularity(30, 4).text, "Second line");
  EXPECT_EQ(text.by_granularity(0, 5).text, "");
}

// Offset 0 equals the length here, but there is no last unit to fall back on.
TEST(TextTest, AnEmptyTextHasNoUnits) {
  Text empty("");
  EXPECT_EQ(empty.length(), 0);
  EXPECT_EQ(empty.by_boundary(0, 5, Text::Which::at).text, "");
}

}  // namespace
