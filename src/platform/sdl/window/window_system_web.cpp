/*
 * Answers for the browser, where the page does the scaling, sizing and gamepad reading. The two
 * notices cross into JavaScript through the Module object.
 */
#include <emscripten.h>

#include "platform/sdl/window/window_system.h"

namespace zanthor {
namespace {

// (JavaScript: not for clang-format.)
// clang-format off
EM_JS(void, TellSpeedBoxState, (int editable, int focused, int x, int y, int w, int h), {
  if (Module['onSpeedBoxState']) {
    // The flags cross over as 0 or 1 and become JavaScript booleans again here.
    Module['onSpeedBoxState'](editable !== 0, focused !== 0, {x, y, w, h});
  }
});
// The count starts from 0 when the page has not set it, so the first step makes it 1.
EM_JS(void, TellStepEnded, (), {
  Module['zanthorSteps'] = (Module['zanthorSteps'] || 0) + 1;
});
// clang-format on

}  // namespace

int32_t FirstWindowScaleOn(int32_t /*usable_width*/, int32_t /*usable_height*/) {
  return 1;
}

bool WaitsForEventsAsleep() {
  return false;
}

bool WindowResizable() {
  return false;
}

void SpeedBoxState(bool editable, bool focused, const Rect& place) {
  TellSpeedBoxState(editable ? 1 : 0, focused ? 1 : 0, place.x, place.y, place.w, place.h);
}

void StepEnded() {
  TellStepEnded();
}

bool SdlOpensGamepads() {
  return false;
}

}  // namespace zanthor
