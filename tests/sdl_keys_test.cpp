// The window's key state (several sources, the pressed-since-last-query latch) and the
// recording of what the game's key queries saw.
#include <gtest/gtest.h>

#include "platform/keys/key_script.h"
#include "platform/sdl/input/key_state.h"

namespace zanthor {
namespace {

constexpr int kPad = KeyState::kFirstPad;

TEST(KeyState, AHeldKeyIsDownAtEveryQuery) {
  KeyState keys;
  keys.SetHeld(KeyState::kKeyboard, kKeyLeft);
  EXPECT_TRUE(keys.Query(kKeyLeft));
  EXPECT_TRUE(keys.Query(kKeyLeft));
  EXPECT_FALSE(keys.Query(kKeyRight));
  keys.SetHeld(KeyState::kKeyboard, 0);
  EXPECT_FALSE(keys.Query(kKeyLeft));
}

TEST(KeyState, ATapBetweenTwoQueriesCountsOnce) {
  KeyState keys;
  keys.SetHeld(KeyState::kKeyboard, kKeyCtrl);  // pressed and released before any query
  keys.SetHeld(KeyState::kKeyboard, 0);
  EXPECT_TRUE(keys.Peek(kKeyCtrl));  // looking does not use it up
  EXPECT_FALSE(keys.Query(kKeyLeft));
  EXPECT_TRUE(keys.Query(kKeyCtrl));
  EXPECT_FALSE(keys.Query(kKeyCtrl));
  EXPECT_FALSE(keys.Peek(kKeyCtrl));
}

TEST(KeyState, EachKeyHasItsOwnLatch) {
  KeyState keys;
  keys.SetHeld(KeyState::kKeyboard, kKeyLeft | kKeyUp);
  keys.SetHeld(KeyState::kKeyboard, 0);
  EXPECT_TRUE(keys.Query(kKeyLeft));
  EXPECT_FALSE(keys.Query(kKeyLeft));
  EXPECT_TRUE(keys.Query(kKeyUp));  // still latched: only its own query clears it
}

TEST(KeyState, AKeyStillHeldAfterAQueryIsNoNewPress) {
  KeyState keys;
  keys.SetHeld(KeyState::kKeyboard, kKeyLeft);
  EXPECT_TRUE(keys.Query(kKeyLeft));
  keys.SetHeld(KeyState::kKeyboard, kKeyLeft | kKeyUp);  // another key goes down
  keys.SetHeld(KeyState::kKeyboard, kKeyUp);             // left goes up
  EXPECT_FALSE(keys.Query(kKeyLeft));
  EXPECT_TRUE(keys.Query(kKeyUp));
}

TEST(KeyState, SourcesHoldTheSameKeyTogether) {
  KeyState keys;
  keys.SetHeld(KeyState::kKeyboard, kKeyLeft);
  keys.SetHeld(kPad, kKeyLeft | kKeyCtrl);
  EXPECT_TRUE(keys.Query(kKeyLeft));
  keys.SetHeld(KeyState::kKeyboard, 0);  // the pad still holds it
  EXPECT_TRUE(keys.Query(kKeyLeft));
  keys.SetHeld(kPad, 0);
  EXPECT_FALSE(keys.Query(kKeyLeft));
  EXPECT_TRUE(keys.Query(kKeyCtrl));  // the pad's press, released before this query
  EXPECT_FALSE(keys.Query(kKeyCtrl));
  keys.SetHeld(KeyState::kSourceCount, kKeyEsc);  // no such source
  EXPECT_FALSE(keys.Peek(kKeyEsc));
}

TEST(KeyState, TheCloseButtonHoldsEscForGood) {
  KeyState keys;
  keys.SetHeld(KeyState::kCloseButton, kKeyEsc);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(keys.Query(kKeyEsc));
  keys.SetHeld(KeyState::kKeyboard, 0);
  EXPECT_TRUE(keys.Query(kKeyEsc));
}

// Runs a recorder over the keys seen per step and returns the script it wrote.
std::string Record(const std::vector<uint8_t>& steps) {
  KeyLog recorder;
  std::string script, line;
  for (uint8_t seen : steps) {
    // The same key seen by two queries of one step counts once.
    recorder.Saw(seen);
    recorder.Saw(seen);
    if (recorder.EndStep(line)) script += line + "\n";
  }
  if (recorder.Finish(line)) script += line + "\n";
  EXPECT_FALSE(recorder.Finish(line));  // finished once only
  return script;
}

TEST(KeyLog, OneLinePerRunOfEqualSteps) {
  EXPECT_EQ(Record({}), "");
  EXPECT_EQ(Record({0}), "1\n");
  EXPECT_EQ(Record({0, 0, kKeyCtrl, kKeyLeft, kKeyLeft, kKeyLeft | kKeyCtrl, 0, kKeyEsc}),
            "2\n1 ctrl\n2 left\n1 left ctrl\n1\n1 esc\n");
}

TEST(KeyLog, WhatItWritesReadsBackStepForStep) {
  const std::vector<uint8_t> steps = {0, kKeyUp | kKeyRight, kKeyUp | kKeyRight, kKeyDown, 0,
                                      0, kKeyCtrl | kKeyEsc};
  KeyScript script;
  std::string error;
  ASSERT_TRUE(ParseKeyScript(Record(steps), script, error)) << error;
  KeyScriptCursor cursor(&script);
  for (uint8_t expect : steps) {
    EXPECT_EQ(cursor.Keys(), expect);
    cursor.Advance();
  }
  EXPECT_TRUE(cursor.UsedUp());
}

}  // namespace
}  // namespace zanthor

namespace zanthor {
namespace {

TEST(PadKeys, DpadAndStickSteerFaceButtonsFireBackQuits) {
  auto pad = [](auto set) {
    PadControls p;
    set(p);
    return PadKeys(p);
  };
  EXPECT_EQ(pad([](PadControls&) {}), 0);
  EXPECT_EQ(pad([](PadControls& p) { p.dpad_left = p.dpad_up = true; }), kKeyLeft | kKeyUp);
  EXPECT_EQ(pad([](PadControls& p) { p.dpad_right = p.dpad_down = true; }), kKeyRight | kKeyDown);
  EXPECT_EQ(pad([](PadControls& p) {
              p.stick_x = -20000;
              p.stick_y = 32767;
            }),
            kKeyLeft | kKeyDown);
  EXPECT_EQ(pad([](PadControls& p) {
              p.stick_x = 20000;
              p.stick_y = -32768;
            }),
            kKeyRight | kKeyUp);
  // A stick near its middle steers nothing.
  EXPECT_EQ(pad([](PadControls& p) {
              p.stick_x = kStickDeadZone;
              p.stick_y = -kStickDeadZone;
            }),
            0);
  EXPECT_EQ(pad([](PadControls& p) { p.a = true; }), kKeyCtrl);
  EXPECT_EQ(pad([](PadControls& p) { p.b = true; }), kKeyCtrl);
  EXPECT_EQ(pad([](PadControls& p) { p.x = true; }), kKeyCtrl);
  EXPECT_EQ(pad([](PadControls& p) { p.y = true; }), kKeyCtrl);
  EXPECT_EQ(pad([](PadControls& p) { p.back = true; }), kKeyEsc);
  // D-pad and stick on the same side are one key.
  EXPECT_EQ(pad([](PadControls& p) {
              p.dpad_left = true;
              p.stick_x = -30000;
            }),
            kKeyLeft);
}

}  // namespace
}  // namespace zanthor
