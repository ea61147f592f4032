// Editing the speed box: what may be typed, and the caret's moves.
#include <gtest/gtest.h>

#include "platform/sdl/window/speed_box_editing.h"

namespace zanthor {
namespace {

// A small script of edits: letters stand for keys (<, > arrows, H home, E end,
// B backspace, D delete), anything in quotes is typed.
struct Edit {
  const char* start;
  size_t caret;
  const char* keys;
  const char* text;  // the text afterwards
  size_t caret_after;
};

void Apply(SpeedBoxEditing& e, Text& text, std::string_view keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    switch (keys[i]) {
      case '<':
        e.Left(text);
        break;
      case '>':
        e.Right(text);
        break;
      case 'H':
        e.Home();
        break;
      case 'E':
        e.End(text);
        break;
      case 'B':
        e.Backspace(text);
        break;
      case 'D':
        e.Delete(text);
        break;
      case '"': {
        const size_t end = keys.find('"', i + 1);
        e.Type(text, keys.substr(i + 1, end - i - 1));
        i = end;
        break;
      }
      default:
        FAIL() << "unknown key " << keys[i];
    }
  }
}

TEST(SpeedBoxEditing, EditsAsAOneLineBox) {
  const Edit cases[] = {
      {"0", 1, "B\"25\"", "25", 2},
      {"10", 2, "\"5\"", "105", 3},
      {"10", 0, "\"5\"", "510", 1},
      {"10", 2, "<\"5\"", "150", 2},
      {"123", 3, "H\"9\"", "9123", 1},
      {"123", 0, "E\"9\"", "1239", 4},
      {"123", 1, "D", "13", 1},
      {"123", 3, "D", "123", 3},  // nothing after the caret
      {"123", 0, "B", "123", 0},  // nothing before it
      {"123", 2, "BB", "3", 0},
      {"5", 1, "\"a-x 2\"", "52", 2},   // only digits are taken
      {"12", 2, "\",5\"", "12.5", 4},   // a comma is the decimal point
      {"1.2", 3, "\",5\"", "1.25", 4},  // and a second one is left out like a second point
      {"2.5", 3, "\".5\"", "2.55", 4},  // a second point is left out
      {"25", 1, "\".\"", "2.5", 2},
      {"25", 2, "\"..5\"", "25.5", 4},            // the first point of a typed run counts
      {"12345678", 8, "\"90\"", "123456789", 9},  // nine characters at most
      {"123456789", 9, "B\"0\"", "123456780", 9},
      {"", 0, "\"7\"", "7", 1},
      {"12", 0, "<<<>>>>", "12", 2},  // the caret stays inside the text
  };
  for (const Edit& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.start << "\" at " << c.caret << ": " << c.keys);
    Text text(c.start);
    SpeedBoxEditing editor;
    editor.Focus(text);
    EXPECT_EQ(editor.Caret(text), text.size());
    editor.PlaceCaret(text, c.caret);  // placing the caret ends the selection
    Apply(editor, text, c.keys);
    EXPECT_EQ(text.view(), c.text);
    EXPECT_EQ(editor.Caret(text), c.caret_after);
  }
}

TEST(SpeedBoxEditing, TheFocusSelectsTheTextSoTypingReplacesIt) {
  struct Case {
    const char* start;
    const char* keys;
    const char* text;
    size_t caret;
  } cases[] = {
      {"0", "\"5\"", "5", 1},      // Tab, then 5: "5", not "05"
      {"120", "\"x\"", "120", 3},  // a character that cannot go in leaves the selection
      {"120", "\"x3\"", "3", 1},   // until one that can
      {"120", "B", "", 0},         // Backspace and Delete take the selection away
      {"120", "D", "", 0},          {"120", "<\"5\"", "5120", 1},  // an arrow ends the selection at
                                                                   // its near end
      {"120", ">\"5\"", "1205", 4}, {"120", "H\"5\"", "5120", 1}, {"", "\"7\"", "7", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.start << "\": " << c.keys);
    Text text(c.start);
    SpeedBoxEditing editor;
    editor.Focus(text);
    EXPECT_EQ(editor.selected(text), text.size() > 0);
    Apply(editor, text, c.keys);
    EXPECT_EQ(text.view(), c.text);
    EXPECT_EQ(editor.Caret(text), c.caret);
  }
}

TEST(SpeedBoxEditing, TellsWhetherTheTextChanged) {
  Text text("12");
  SpeedBoxEditing editor;
  editor.Focus(text);
  editor.End(text);
  EXPECT_FALSE(editor.Type(text, "x"));
  EXPECT_TRUE(editor.Type(text, "3"));
  EXPECT_FALSE(editor.Delete(text));
  EXPECT_TRUE(editor.Backspace(text));
  EXPECT_EQ(text.view(), "12");
}

TEST(SpeedBoxEditing, FollowsATextTheGameChanged) {
  Text text("123456");
  SpeedBoxEditing editor;
  editor.Focus(text);
  editor.End(text);
  text = "7";  // the game put the last valid value back
  EXPECT_EQ(editor.Caret(text), 1u);
  EXPECT_TRUE(editor.Backspace(text));
  EXPECT_EQ(text.view(), "");
  editor.Blur();
  EXPECT_FALSE(editor.focused());
}

}  // namespace
}  // namespace zanthor
