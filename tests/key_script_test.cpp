/*
 * Checks key scripts from text to held keys: ParseKeyScript turns lines of a count and key names
 * into instructions, and KeyScriptCursor plays them back one Advance at a time.
 */
#include <gtest/gtest.h>

#include "platform/keys/key_script.h"

namespace zanthor {
namespace {

TEST(KeyScript, ReadsCountsKeysCommentsAndBlankLines) {
  KeyScript s;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("# a comment\n1 ctrl\n\n  10 left up # moving\n100\r\n1 esc", s, error))
      << error;
  // The comment and blank lines yield no instruction, and the carriage return after 100 is no key,
  // so that line holds nothing for its count.
  ASSERT_EQ(s.instructions.size(), 4u);
  EXPECT_EQ(s.instructions[1].count, 10u);
  EXPECT_EQ(s.instructions[1].keys, kKeyLeft | kKeyUp);
  EXPECT_EQ(s.instructions[2].keys, 0);
  EXPECT_EQ(s.instructions[3].keys, kKeyEsc);
}

TEST(KeyScript, RefusesMalformedLinesNamingThem) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"1 ctrl\n0 left\n", "line 2"},
      {"-3\n", "line 1"},
      {"x\n", "line 1"},
      {"1 ctrl\n\n2 jump\n", "line 3"},
      {"3left\n", "line 1"},
      {"99999999999999999999\n", "line 1"},
  };
  for (const Case& c : cases) {
    KeyScript s;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.text, s, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST(KeyScript, TheCursorHoldsKeysForTheirCountThenPressesEsc) {
  KeyScript s;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("2 left\n1\n", s, error));
  KeyScriptCursor c(&s);
  std::vector<uint8_t> seen;
  for (int i = 0; i < 5; ++i) {
    seen.push_back(c.Keys());
    c.Advance();
  }
  // Left twice, one step without keys, then Esc for as long as the cursor is read past the end.
  EXPECT_EQ(seen, (std::vector<uint8_t>{kKeyLeft, kKeyLeft, 0, kKeyEsc, kKeyEsc}));
  EXPECT_EQ(KeyScriptLine(3, kKeyLeft | kKeyCtrl), "3 left ctrl");
}

}  // namespace
}  // namespace zanthor
