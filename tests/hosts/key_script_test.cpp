#include "hosts/core/key_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace host {
namespace {

std::vector<ScriptItem> itemsOf(const KeyScript& script) { return {script.begin(), script.end()}; }

TEST(KeyScript, EveryTokenGivesItsCodes) {
  struct Case {
    const char* token;
    uint8_t ch, scan;
  };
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
    const std::vector<ScriptItem> items = itemsOf(script);
    ASSERT_EQ(items.size(), 1u) << c.token;
    EXPECT_EQ(items[0].kind, ScriptItem::Kind::key) << c.token;
    EXPECT_EQ(items[0].key, (pc::Key{c.ch, c.scan})) << c.token;
  }
}

TEST(KeyScript, CommandsAndLineBreaks) {
  KeyScript script;
  std::string error;
  ASSERT_TRUE(parseKeyScript("R\r\nTOWN<Enter>\n<snap out/a b><tick 10><tick 1000000>", script, error))
      << error;
  ASSERT_EQ(script.size(), 9u);
  const std::vector<ScriptItem> items = itemsOf(script);
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[0].key.ch, 'R');
  EXPECT_EQ(items[4].key.ch, 'N');
  EXPECT_EQ(items[5].key.ch, 13);
  EXPECT_EQ(items[6].kind, ScriptItem::Kind::snap);
  EXPECT_EQ(items[6].name, "out/a b");
  EXPECT_EQ(items[7].kind, ScriptItem::Kind::tick);
  EXPECT_EQ(items[7].ticks, 10u);
  EXPECT_EQ(items[8].ticks, 1000000u);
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

// A key script may come from someone else: its snapshots stay inside the
// working directory, and a name that would leave it is a fault of the
// script, found before the program starts.
TEST(KeyScript, SnapshotNamesStayInsideTheWorkingDirectory) {
  struct Case {
    const char* script;
    bool accepted;
  };
  const Case cases[] = {
      {"<snap a>", true},         {"<snap out/a b>", true},   {"<snap ./a>", true},
      {"<snap a..b>", true},      {"<snap ...>", true},       {"<snap .a>", true},
      {"<snap a/./b>", true},     {"<snap a//b>", true},      {"<snap />", false},
      {"<snap /x>", false},       {"<snap /etc/x>", false},   {"<snap ..>", false},
      {"<snap ../x>", false},     {"<snap a/../../x>", false}, {"<snap a/..>", false},
      {"<snap a/../b>", false},   {"<snap x/>", false},       {"<snap //x>", false},
  };
  for (const Case& c : cases) {
    KeyScript script;
    std::string error;
    const std::string text = std::string("ab\nc") + c.script;
    EXPECT_EQ(parseKeyScript(text, script, error), c.accepted) << c.script;
    if (!c.accepted) {
      EXPECT_EQ(error, std::string("line 2, column 2: <snap NAME> needs a relative path that stays inside the "
                                   "working directory in ") + c.script)
          << c.script;
    }
  }
}

// The same script read in pieces cut anywhere, inside a token or a line
// break too, gives the same items or the same fault.
TEST(KeyScript, PiecesCutAnywhereParseAsTheWhole) {
  const std::string scripts[] = {
      "R\r\nTOWN<Enter>\n<snap out/a b><tick 10><lt>x<F10><S-F1>",
      "ab<Enter\n>",
      "abc\n<Bogus>",
      "<tick 0>",
      "x<snap ../y>",
      "<Right><Right>",
  };
  for (const std::string& text : scripts) {
    KeyScript whole;
    std::string wholeError;
    const bool wholeParsed = parseKeyScript(text, whole, wholeError);
    const std::vector<ScriptItem> expected = itemsOf(whole);
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      SCOPED_TRACE(text + " cut at " + std::to_string(cut));
      KeyScript pieces;
      KeyScriptParser parser(pieces);
      const bool parsed = parser.feed(std::string_view(text).substr(0, cut)) &&
                          parser.feed(std::string_view(text).substr(cut)) && parser.finish();
      ASSERT_EQ(parsed, wholeParsed);
      if (!parsed) {
        EXPECT_EQ(parser.error(), wholeError);
        continue;
      }
      const std::vector<ScriptItem> got = itemsOf(pieces);
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, expected[i].kind);
        EXPECT_EQ(got[i].key, expected[i].key);
        EXPECT_EQ(got[i].ticks, expected[i].ticks);
        EXPECT_EQ(got[i].name, expected[i].name);
      }
    }
  }
}

// ---- A script of any size, in time and memory in proportion ---------------

// The fastest of a few parses of the text, in seconds.
double fastestParse(const std::string& text, size_t& items) {
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    KeyScript script;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const bool parsed = parseKeyScript(text, script, error);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(parsed) << error;
    items = script.size();
    best = std::min(best, took.count());
  }
  return best;
}

// A long sketch is a long line of cursor keys: it parses as fast as the
// same keys one to a line, the work growing with the script, not faster.
TEST(KeyScript, ALongLineParsesAsFastAsShortLines) {
  constexpr int kKeys = 20000;
  std::string oneLine;
  std::string manyLines;
  for (int i = 0; i < kKeys; ++i) {
    oneLine += "<Right>";
    manyLines += "<Right>\n";
  }
  size_t items = 0;
  const double lines = fastestParse(manyLines, items);
  ASSERT_EQ(items, static_cast<size_t>(kKeys));
  const double line = fastestParse(oneLine, items);
  ASSERT_EQ(items, static_cast<size_t>(kKeys));
  EXPECT_LT(line, 4 * lines + 1e-3) << "one line: " << line << " s, one key a line: " << lines << " s";
}

// This process's resident memory, and its peak, in kilobytes.
long statusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

// Every item is held in no more bytes than the script took to write it;
// the process's memory grows by no more than twice the script's text while
// it is parsed and held.
TEST(KeyScript, HeldInNoMoreThanItsTextTakes) {
  struct Case {
    const char* name;
    const char* unit;  // repeated to about 4 MB
  };
  const Case cases[] = {{"characters", "x"}, {"keys", "<Right>"}, {"ticks", "<tick 9>"}, {"snapshots", "<snap s>"}};
  constexpr size_t kTextBytes = 4u << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // On lines of a hundred units, as a person lays a long script out.
    std::string text;
    text.reserve(kTextBytes + 1024);
    size_t units = 0;
    while (text.size() < kTextBytes) {
      text += c.unit;
      if (++units % 100 == 0) text += '\n';
    }
    // The peak from here on, as the kernel counts it.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKilobytes("VmRSS:");
    KeyScript script;
    std::string error;
    ASSERT_TRUE(parseKeyScript(text, script, error)) << error;
    const long peak = statusKilobytes("VmHWM:");
    ASSERT_GT(before, 0);
    ASSERT_GE(peak, before) << "the peak could not be reset";
    EXPECT_EQ(script.size(), units);
    EXPECT_LE(static_cast<size_t>(peak - before), 2 * text.size() / 1024)
        << "grew by " << (peak - before) << " kB for " << text.size() / 1024 << " kB of script";
  }
}

}  // namespace
}  // namespace host
