// Text from outside as a message shows it: what could steer a terminal is
// escaped, what is printable stays as it is, a long value is shortened.
#include "hosts/core/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ShownCase {
  const char* name;
  std::string text;
  std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ShownText : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownText, EscapesWhatCouldSteerATerminal) { EXPECT_EQ(host::shownText(GetParam().text), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(
    Texts, ShownText,
    testing::Values(
        ShownCase{"Plain", "--frobnicate", "--frobnicate"},
        ShownCase{"TitleSequence", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        ShownCase{"ClearScreen", "\x1b[2J", "\\x1b[2J"},
        ShownCase{"LineBreaksAndTabs", "a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
        ShownCase{"Delete", "a\x7f", "a\\x7f"},
        ShownCase{"Utf8StaysAsItIs", "Gr\xc3\xbc\xc3\x9f \xe2\x86\x92 \xf0\x9f\x9a\x82", "Gr\xc3\xbc\xc3\x9f \xe2\x86\x92 \xf0\x9f\x9a\x82"},
        // The 8-bit control CSI, as UTF-8 and as a lone byte.
        ShownCase{"EightBitControl", "\xc2\x9b" "2J", "\\xc2\\x9b2J"},
        ShownCase{"LoneByte", "\x9b" "2J", "\\x9b2J"},
        ShownCase{"CutShortCharacter", "ab\xe2\x86", "ab\\xe2\\x86"},
        ShownCase{"Overlong", "\xc0\xaf", "\\xc0\\xaf"},
        ShownCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        ShownCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

TEST(ShownText, ALongValueIsShortenedWithAnEllipsis) {
  const std::string shown = host::shownText(std::string(5000, 'x'));
  EXPECT_EQ(shown, std::string(host::kLongestShownText, 'x') + "\u2026");
  // An escape is never cut in two, nor a character.
  const std::string escapes = host::shownText(std::string(100, '\x1b'), 10);
  EXPECT_EQ(escapes, "\\x1b\\x1b\u2026");
  const std::string arrows = host::shownText("\xe2\x86\x92\xe2\x86\x92\xe2\x86\x92", 7);
  EXPECT_EQ(arrows, "\xe2\x86\x92\xe2\x86\x92\u2026");
  // A value that fits is whole, with no ellipsis.
  EXPECT_EQ(host::shownText(std::string(host::kLongestShownText, 'y')), std::string(host::kLongestShownText, 'y'));
}

TEST(ShownText, ControlCharactersAreFoundWhereverTheyAre) {
  EXPECT_FALSE(host::hasControlCharacter("shots/first-1"));
  EXPECT_FALSE(host::hasControlCharacter("gr\xc3\xbcn"));
  for (const std::string& name : {std::string("a\tb"), std::string("\x1b[2J"), std::string("end\n"), std::string("del\x7f"), std::string("nul\0x", 5)}) {
    EXPECT_TRUE(host::hasControlCharacter(name)) << name;
  }
}

}  // namespace
