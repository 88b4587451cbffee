/*
 * Checks the parser that turns a typed key script into a list of items: keys with their character
 * and scan codes, snapshots with a name, and ticks with a count. Each case passes text to
 * parseKeyScript, which fills the script and returns true, or returns false and leaves a message
 * with line and column.
 */
#include "platform/hosts/key_script.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// A key without a character has ch 0 and is known by its scan code alone. The scan code names the
// key and not the letter, so "a" and "A" both have 30.
TEST(KeyScript, EveryTokenGivesItsCodes) {
  struct Case {
    const char* token;
    uint8_t ch, scan;
  };
  // A bare '<' opens a token, so the character itself is written <lt>, while '>' may stand alone.
  const Case cases[] = {
      {"<Esc>", 27, 1},     {"<Enter>", 13, 28}, {"<Backspace>", 8, 14}, {"<Tab>", 9, 15},
      {"<Space>", 32, 57},  {"<Home>", 0, 71},   {"<Up>", 0, 72},        {"<PgUp>", 0, 73},
      {"<KP->", 0, 74},     {"<Left>", 0, 75},   {"<KP5>", 0, 76},       {"<Right>", 0, 77},
      {"<KP+>", 0, 78},     {"<End>", 0, 79},    {"<Down>", 0, 80},      {"<PgDn>", 0, 81},
      {"<Ins>", 0, 82},     {"<Del>", 0, 83},    {"<F1>", 0, 59},        {"<F10>", 0, 68},
      {"<S-F1>", 0, 84},    {"<S-F10>", 0, 93},  {"<C-F1>", 0, 94},      {"<C-F10>", 0, 103},
      {"<A-F1>", 0, 104},   {"<A-F10>", 0, 113}, {"<lt>", '<', 51},      {"a", 'a', 30},
      {"A", 'A', 30},       {":", ':', 39},      {" ", ' ', 57},         {"1", '1', 2},
      {"\t", 9, 15},        {">", '>', 52},
  };
  for (const Case& c : cases) {
    KeyScript script;
    std::string error;
    ASSERT_TRUE(parseKeyScript(c.token, script, error)) << c.token << ": " << error;
    ASSERT_EQ(script.size(), 1u) << c.token;
    EXPECT_EQ(script[0].kind, ScriptItem::Kind::key) << c.token;
    EXPECT_EQ(script[0].key, (pc::Key{c.ch, c.scan})) << c.token;
  }
}

// Line breaks give no items, whether "\r\n" or "\n". That leaves R, the four letters of TOWN and
// Enter as items 0 to 5, then the snapshot and two ticks: nine in all.
TEST(KeyScript, CommandsAndLineBreaks) {
  KeyScript script;
  std::string error;
  ASSERT_TRUE(parseKeyScript("R\r\nTOWN<Enter>\n<snap out/a b><tick 10><tick 1000000>", script, error))
      << error;
  ASSERT_EQ(script.size(), 9u);
  EXPECT_EQ(script[0].key.ch, 'R');
  EXPECT_EQ(script[4].key.ch, 'N');
  EXPECT_EQ(script[5].key.ch, 13);
  EXPECT_EQ(script[6].kind, ScriptItem::Kind::snap);
  EXPECT_EQ(script[6].name, "out/a b");
  EXPECT_EQ(script[7].kind, ScriptItem::Kind::tick);
  EXPECT_EQ(script[7].ticks, 10u);
  EXPECT_EQ(script[8].ticks, 1000000u);
}

TEST(KeyScript, FaultsNameLineAndColumn) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"ab\ncd<Foo>", "line 2, column 3: unknown token <Foo>"},
      {"<esc>", "line 1, column 1: unknown token <esc>"},
      {"x<F11>", "line 1, column 2: unknown token <F11>"},
      {"<F01>", "line 1, column 1: unknown token <F01>"},
      {"ab<Enter", "line 1, column 3: '<' without its '>'"},
      {"<Enter\n>", "line 1, column 1: '<' without its '>'"},
      {"<tick 0>", "line 1, column 1: <tick N> needs N from 1 to 1000000 in <tick 0>"},
      {"<tick 1000001>", "line 1, column 1: <tick N> needs N from 1 to 1000000 in <tick 1000001>"},
      {"<tick x>", "line 1, column 1: <tick N> needs N from 1 to 1000000 in <tick x>"},
      {"<tick>", "line 1, column 1: unknown token <tick>"},
      {"<snap >", "line 1, column 1: <snap NAME> needs a name"},
  };
  for (const Case& c : cases) {
    KeyScript script;
    std::string error;
    EXPECT_FALSE(parseKeyScript(c.text, script, error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
}

}  // namespace
}  // namespace host
