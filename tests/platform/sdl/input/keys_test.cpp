// The window's key state (several sources, the pressed-since-last-query latch) and the
// recording of what the game's key queries saw.
#include <gtest/gtest.h>

#include "platform/keys/key_script.h"
#include "platform/sdl/input/key_state.h"
#include "platform/sdl/input/sdl_input.h"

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

TEST(PadKeys, DpadAndStickSteerFaceButtonsFireBackWithStartQuits) {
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
  // Quitting ends the session: Back alone or Start alone does nothing, both together quit.
  EXPECT_EQ(pad([](PadControls& p) { p.back = true; }), 0);
  EXPECT_EQ(pad([](PadControls& p) { p.start = true; }), 0);
  EXPECT_EQ(pad([](PadControls& p) { p.back = p.start = true; }), kKeyEsc);
  // D-pad and stick on the same side are one key.
  EXPECT_EQ(pad([](PadControls& p) {
              p.dpad_left = true;
              p.stick_x = -30000;
            }),
            kKeyLeft);
}

}  // namespace
}  // namespace zanthor

namespace zanthor {
namespace {

SDL_Event KeyEvent(bool down, SDL_Scancode scancode, SDL_Keycode keycode) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.type = e.type;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = keycode;
  return e;
}

TEST(GameKeys, TheKeyboardsKeys) {
  // Each key alone, pressed and released: the game's key it holds while down.
  struct Case {
    const char* what;
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    uint8_t game_key;
  } cases[] = {
      {"left", SDL_SCANCODE_LEFT, SDLK_LEFT, kKeyLeft},
      {"up", SDL_SCANCODE_UP, SDLK_UP, kKeyUp},
      {"right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kKeyRight},
      {"down", SDL_SCANCODE_DOWN, SDLK_DOWN, kKeyDown},
      {"left Ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, kKeyCtrl},
      {"right Ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, kKeyCtrl},
      {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, kKeyCtrl},
      {"Z", SDL_SCANCODE_Z, SDLK_z, kKeyCtrl},
      {"the key that says Z on a French keyboard", SDL_SCANCODE_W, SDLK_z, kKeyCtrl},
      {"the key where Z sits on a US keyboard, saying W", SDL_SCANCODE_Z, SDLK_w, 0},
      {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kKeyEsc},
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0},
      {"X", SDL_SCANCODE_X, SDLK_x, 0},
      {"Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameKeys keys;
    keys.Handle(KeyEvent(true, c.scancode, c.keycode));
    const uint8_t all = kKeyLeft | kKeyUp | kKeyRight | kKeyDown | kKeyCtrl | kKeyEsc;
    for (uint8_t k = 1; k & all; k = static_cast<uint8_t>(k << 1)) {
      EXPECT_EQ(keys.Peek(k), k == c.game_key) << "game key " << int{k};
    }
    keys.Handle(KeyEvent(false, c.scancode, c.keycode));
    if (c.game_key) {
      EXPECT_TRUE(keys.Query(c.game_key));  // the press, latched
    }
    EXPECT_FALSE(keys.Peek(c.game_key | kKeyLeft));
  }
}

TEST(GameKeys, FireIsHeldWhileAnyFireKeyIs) {
  GameKeys keys;
  keys.Handle(KeyEvent(true, SDL_SCANCODE_SPACE, SDLK_SPACE));
  keys.Handle(KeyEvent(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL));
  keys.Handle(KeyEvent(false, SDL_SCANCODE_SPACE, SDLK_SPACE));
  EXPECT_TRUE(keys.Query(kKeyCtrl));
  EXPECT_TRUE(keys.Query(kKeyCtrl));  // Ctrl still down
  keys.Handle(KeyEvent(true, SDL_SCANCODE_Z, SDLK_z));
  keys.Handle(KeyEvent(false, SDL_SCANCODE_LCTRL, SDLK_LCTRL));
  EXPECT_TRUE(keys.Query(kKeyCtrl));
  EXPECT_TRUE(keys.Query(kKeyCtrl));  // Z still down
  keys.Handle(KeyEvent(false, SDL_SCANCODE_Z, SDLK_z));
  EXPECT_FALSE(keys.Query(kKeyCtrl));
}

TEST(GameKeys, TheTouchControlsHoldKeysBesideTheKeyboard) {
  GameKeys keys;
  SDL_Event touch{};
  touch.type = TouchKeysEvent();
  touch.user.type = touch.type;
  touch.user.code = kKeyLeft | kKeyCtrl;
  const uint64_t before = keys.events();
  EXPECT_TRUE(keys.Handle(touch));
  EXPECT_GT(keys.events(), before);  // a title waiting for input wakes up
  keys.Handle(KeyEvent(true, SDL_SCANCODE_LEFT, SDLK_LEFT));
  EXPECT_TRUE(keys.Query(kKeyLeft));
  keys.Handle(KeyEvent(false, SDL_SCANCODE_LEFT, SDLK_LEFT));
  EXPECT_TRUE(keys.Query(kKeyLeft));  // the touch still holds it
  touch.user.code = 0;
  keys.Handle(touch);
  EXPECT_FALSE(keys.Query(kKeyLeft));
  EXPECT_TRUE(keys.Query(kKeyCtrl));  // the touch's press of fire, latched
  EXPECT_FALSE(keys.Query(kKeyCtrl));
}

TEST(GameKeys, ThePagesGamepadsAreMappedAsTheDesktopsPads) {
  // The page reads a pad's buttons (PadButton bits) and its left stick, packed as the page
  // packs them (x high, y low, 16 bits each); the keys are the desktop pad's for the same.
  auto event = [](int slot, uint32_t buttons, int x, int y) {
    SDL_Event e{};
    e.type = PagePadEvent();
    e.user.type = e.type;
    e.user.code = slot;
    e.user.data1 = reinterpret_cast<void*>(static_cast<uintptr_t>(buttons));
    const uint32_t stick =
        (static_cast<uint32_t>(static_cast<uint16_t>(x)) << 16) | static_cast<uint16_t>(y);
    e.user.data2 = reinterpret_cast<void*>(static_cast<uintptr_t>(stick));
    return e;
  };
  struct Case {
    const char* what;
    uint32_t buttons;
    int x, y;
    uint8_t keys;
  } cases[] = {
      {"nothing", 0, 0, 0, 0},
      {"the d-pad up and left", kPadUp | kPadLeft, 0, 0, kKeyUp | kKeyLeft},
      {"the d-pad down and right", kPadDown | kPadRight, 0, 0, kKeyDown | kKeyRight},
      {"the stick to the left and down", 0, -32768, 32767, kKeyLeft | kKeyDown},
      {"the stick to the right and up", 0, 20000, -20000, kKeyRight | kKeyUp},
      {"the stick near its middle", 0, kStickDeadZone, -kStickDeadZone, 0},
      {"A", kPadA, 0, 0, kKeyCtrl},
      {"B, X and Y", kPadB | kPadX | kPadY, 0, 0, kKeyCtrl},
      {"Back alone", kPadBack, 0, 0, 0},
      {"Start alone", kPadStart, 0, 0, 0},
      {"Back with Start", kPadBack | kPadStart, 0, 0, kKeyEsc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameKeys keys;
    EXPECT_TRUE(keys.Handle(event(2, c.buttons, c.x, c.y)));
    const uint8_t all = kKeyLeft | kKeyUp | kKeyRight | kKeyDown | kKeyCtrl | kKeyEsc;
    for (uint8_t k = 1; k & all; k = static_cast<uint8_t>(k << 1)) {
      EXPECT_EQ(keys.Peek(k), (c.keys & k) != 0) << "game key " << int{k};
    }
  }
  // Two pads hold keys each; one let go leaves the other's; a slot out of range holds none.
  GameKeys keys;
  keys.Handle(event(0, kPadLeft, 0, 0));
  keys.Handle(event(1, kPadLeft | kPadA, 0, 0));
  keys.Handle(event(1, 0, 0, 0));
  EXPECT_TRUE(keys.Query(kKeyLeft));
  EXPECT_TRUE(keys.Query(kKeyLeft));
  EXPECT_TRUE(keys.Query(kKeyCtrl));  // pad 1's press, latched
  EXPECT_FALSE(keys.Query(kKeyCtrl));
  keys.Handle(event(8, kPadBack | kPadStart, 0, 0));
  keys.Handle(event(-1, kPadBack | kPadStart, 0, 0));
  EXPECT_FALSE(keys.Peek(kKeyEsc));
}

}  // namespace
}  // namespace zanthor
