/*
 * Checks how script text becomes counted key instructions and how a cursor plays them back.
 * Parsing gives either a list of instructions, each a count and a mask of keys, or a refusal with
 * a message that names the fault. The cursor then walks that list, read and advanced once per
 * step. Each parse starts with a fresh script and error string, so no case depends on another.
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
  // Six lines give four instructions, as the comment line and the blank one add none. This must
  // stop the test on failure, because the indexing below would read past a shorter list.
  ASSERT_EQ(s.instructions.size(), 4u);
  EXPECT_EQ(s.instructions[1].count, 10u);
  EXPECT_EQ(s.instructions[1].keys, kKeyLeft | kKeyUp);
  EXPECT_EQ(s.instructions[2].keys, 0);
  EXPECT_EQ(s.instructions[3].keys, kKeyEsc);
}

// Columns count characters from 1: after the six of "1 ctrl" the zero-width space is at column 7.
// Some literals are split because a hex or octal escape would otherwise take in the characters
// after it, as \xA0 would the c of ctrl.
TEST(KeyScript, RefusesMalformedLinesNamingThem) {
  // What is wrong is said in words: a character the player cannot tell from a space (or
  // cannot see at all) by its name and column, a count by its bounds.
  struct Case {
    // A view built from a bare literal ends at its first NUL, so texts that must hold one give
    // their length. The two marked UTF-16 cases give none and arrive cut to FF FE 31 and FE FF,
    // which must be enough to recognise them.
    std::string_view text;
    const char* error;
  } cases[] = {
      {"1 ctrl\n0 left\n", "line 2: a count of 0 (a step count is at least 1)"},
      {"-3\n",
       "line 1: expected a step count (a whole number from 1 to 1000000000000), got \"-3\""},
      {"x\n", "line 1: expected a step count (a whole number from 1 to 1000000000000), got \"x\""},
      {"1 ctrl\n\n2 jump\n",
       "line 3: unknown key \"jump\" (the keys are left, up, right, down, ctrl and esc)"},
      {"3left\n",
       "line 1: expected a step count and then keys, got \"3left\" (a space after \"3\"?)"},
      {"99999999999999999999\n", "line 1: a count too large (at most 1000000000000)"},
      {"9223372036854775808 left\n", "line 1: a count too large (at most 1000000000000)"},
      {"1000000000001\n", "line 1: a count too large (at most 1000000000000)"},
      {"1\xC2\xA0"
       "ctrl\n",
       "line 1: a no-break space at column 2 (an instruction holds only ASCII: a count and keys, "
       "apart by spaces or tabs)"},
      {"2 left\n1\xE3\x80\x80up\n", "line 2: an ideographic space at column 2"},
      {"1 ctrl\xE2\x80\x8B\n", "line 1: a zero-width space at column 7"},
      {"1 \xEF\xBC\xA3trl\n", "line 1: a full-width \"C\" (U+FF23) at column 3"},
      {"1 \xC3\xA9sc\n", "line 1: the character U+00E9 at column 3"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF"
       "1\n",
       "line 1: a byte-order mark at column 1"},
      {"1 left\x01\n", "line 1: a control character (0x01) at column 7"},
      {std::string_view("1 left\0\n", 8), "line 1: a NUL byte at column 7"},
      {"1 \xFFleft\n", "line 1: a byte that is not UTF-8 (0xFF) at column 3"},
      {"1 \xC3\n", "line 1: a byte that is not UTF-8 (0xC3) at column 3"},
      {"1 \xED\xA0\x80\n", "line 1: a byte that is not UTF-8 (0xED) at column 3"},  // a surrogate
      {"\xFF\xFE"
       "1\0 \0c\0",
       "a UTF-16 file (a key script is plain text: save it as UTF-8)"},
      {"\xFE\xFF\0"
       "1",
       "a UTF-16 file"},
      {std::string_view("1\0 \0l\0e\0f\0t\0", 12), "a UTF-16 file"},
      {std::string_view("\0"
                        "1\0 ",
                        4),
       "a UTF-16 file"},
      {std::string_view("\xFF\xFE\0\0"
                        "1\0\0\0",
                        8),
       "a UTF-32 file"},
  };
  for (const Case& c : cases) {
    KeyScript s;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.text, s, error)) << c.error;
    // Searching backwards from position 0 can match only at the start, so a case may give just the
    // beginning of its message.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    // The message shows nothing the terminal would hide or garble.
    for (const char ch : error) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << error;
  }
}

// One leading mark is skipped, while a second is refused in the table above. Characters refused in
// an instruction are allowed after a #.
TEST(KeyScript, ReadsPastTheByteOrderMarkNotepadWrites) {
  // The same script with and without the mark, and any text in its comments.
  for (const std::string_view text : {"\xEF\xBB\xBF"
                                      "1 ctrl\r\n10 left up\r\n",
                                      "1 ctrl\n10 left up # \xC2\xA0h\xC3\xA9 \xE3\x80\x80\n"}) {
    KeyScript s;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(text, s, error)) << error;
    ASSERT_EQ(s.instructions.size(), 2u);
    EXPECT_EQ(s.instructions[0].count, 1u);
    EXPECT_EQ(s.instructions[0].keys, kKeyCtrl);
    EXPECT_EQ(s.instructions[1].keys, kKeyLeft | kKeyUp);
  }
  // The largest count is taken.
  KeyScript s;
  std::string error;
  // The limit itself is accepted; one more is refused above.
  ASSERT_TRUE(ParseKeyScript("1000000000000 esc\n", s, error)) << error;
  EXPECT_EQ(s.instructions[0].count, 1000000000000u);
}

TEST(KeyScript, TheCursorHoldsKeysForTheirCountThenPressesEsc) {
  KeyScript s;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("2 left\n1\n", s, error));
  KeyScriptCursor c(&s);
  std::vector<uint8_t> seen;
  // The counts add up to 3, so the last two of the five reads fall after the script's end and both
  // give esc.
  for (int i = 0; i < 5; ++i) {
    seen.push_back(c.Keys());
    c.Advance();
  }
  EXPECT_EQ(seen, (std::vector<uint8_t>{kKeyLeft, kKeyLeft, 0, kKeyEsc, kKeyEsc}));
  EXPECT_EQ(KeyScriptLine(3, kKeyLeft | kKeyCtrl), "3 left ctrl");
}

}  // namespace
}  // namespace zanthor
