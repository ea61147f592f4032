// The page around the game (index.html): it starts the program (zanthor.js) with what the
// address asks, fits the canvas to the screen by the program's own rule and shows the whole
// picture again whenever the canvas may have lost it, keeps the game's keys from the browser,
// lets the sound start before the first round, turns touches and gamepads into the game's
// keys, keeps the screen on during a round, hands screenshots over as downloads, keeps the
// site for playing offline (sw.js) and says how the session ended.
//
// The address:
//   index.html              the game, its record in the browser's storage
//   index.html?input=URL    replays the key script at URL (a relative URL of this site only)
//                           without real time, as `zanthor --headless --input FILE --trace`
//                           does; the trace is offered as a download
//
// For tests, window.zanthorPage holds (read-only, apart from the program's own updates):
//   ready          true once the program runs (main() has started)
//   build          the build's name, as index.html has it
//   firstFrameMs   ms from the start of the page's loading to the first title picture drawn
//   framesShown    pictures the program gave the canvas so far
//   steps          the game's steps (title ticks and frames) ended so far
//   audioState()   the sound's AudioContext state: "none" before the sound device opens,
//                  then "suspended" or "running"
//   soundUnlocked  true once the player did what lets the browser play sound
//   record()       the record in the browser's storage as {speed, highScore}, or null
//   scale          the picture's scale now (device pixels per picture pixel, maybe fractional)
//   place          the canvas's place in device pixels {x, y, w, h}, and the pixel ratio
//   touch          true once the page shows its touch controls
//   inRound        true while a round is played (the speed box is not on the screen)
//   wakeLock       the screen's wake lock: "none", "held", "refused" or "unsupported"
//   trace          a replay's trace (its text), once done
//   messages       the game's own lines (standard error) so far
//   done, status   whether the program ended, and its exit status
//   saved          true once the session ended with its record in the browser's storage
//   recordNote     why the record could not be kept, when it could not
//   sessionKeys()  the keys of the session as a key script (text), once it ended
//   error          what went wrong before the program could run (a refused address), or null
//   screenshot()   asks the game for a screenshot: a promise of its PNG bytes (Uint8Array),
//                  also offered as a download
"use strict";
(function () {
  const WIDTH = 626;   // the window's picture, in its own pixels
  const HEIGHT = 448;
  const RECORD = "/persist/zanthor/vorx.dat";
  const SCREENSHOTS = "/screenshots";
  const SESSION_KEYS = "/session.keys";
  // The game's keys, as the program counts them (src/platform/key_script.h).
  const KEY = {left: 1, up: 2, right: 4, down: 8, fire: 16, esc: 32};
  // SDL's keycodes the page presses for the speed box.
  const SDLK_BACKSPACE = 8, SDLK_TAB = 9;
  const buildMeta = document.querySelector('meta[name="zanthor-build"]');
  const BUILD = buildMeta && !buildMeta.content.startsWith("@") ? buildMeta.content : "";

  const canvas = document.getElementById("canvas");
  const message = document.getElementById("message");
  const bar = document.getElementById("bar");
  const startLayer = document.getElementById("start");
  const startHint = document.getElementById("start-hint");
  const controls = document.getElementById("controls");
  const stick = document.getElementById("stick");
  const knob = document.getElementById("knob");
  const fire = document.getElementById("fire");
  const quit = document.getElementById("quit");
  const speed = document.getElementById("speed");

  const page = {
    ready: false,
    build: BUILD,
    firstFrameMs: null,
    framesShown: 0,
    soundUnlocked: false,
    scale: 1,
    place: null,
    touch: false,
    inRound: false,
    wakeLock: "none",
    trace: null,
    messages: [],
    done: false,
    status: null,
    saved: false,
    recordNote: null,
    error: null,
    audioState() {
      const sdl = window.Module && Module.SDL2;
      return sdl && sdl.audioContext ? sdl.audioContext.state : "none";
    },
    record() {
      try {
        return recordOf(Module.FS.readFile(RECORD));
      } catch (e) {
        return null;
      }
    },
    sessionKeys() {
      try {
        return new TextDecoder().decode(Module.FS.readFile(SESSION_KEYS));
      } catch (e) {
        return null;
      }
    },
    screenshot: () => takeScreenshot(),
    get steps() {
      return (window.Module && Module.zanthorSteps) || 0;
    },
  };
  window.zanthorPage = page;

  function recordOf(bytes) {
    if (!bytes || bytes.length < 8) return null;
    const view = new DataView(bytes.buffer, bytes.byteOffset, 8);
    return {speed: view.getInt32(0, true), highScore: view.getInt32(4, true)};
  }
  const escape = (text) => String(text).replace(/[&<>"]/g, (c) => "&#" + c.charCodeAt(0) + ";");
  function say(html) {
    message.innerHTML = html;
    message.hidden = false;
  }
  // The program's exported calls, once it runs.
  const call = (name, ...args) => {
    const f = window.Module && Module["_" + name];
    return page.ready && f ? f(...args) : undefined;
  };

  // --- the address ------------------------------------------------------------------------
  const query = new URLSearchParams(location.search);
  const input = query.get("input");
  const replay = input !== null;
  let inputUrl = null;
  if (replay) {
    // Only a file of this site, named relative to the page: no scheme, no other host.
    let url = null;
    if (input !== "" && !/^[a-zA-Z][a-zA-Z0-9+.-]*:/.test(input) && !/^[\\/]{2}/.test(input)) {
      try {
        url = new URL(input, location.href);
      } catch (e) {
        url = null;
      }
    }
    if (!url || url.origin !== location.origin) {
      page.error = "?input= takes a relative address of this site, not \"" + input + "\"";
    } else {
      inputUrl = url.href;
    }
  }
  const playing = () => page.ready && !page.done && !replay;

  // --- the picture's place ----------------------------------------------------------------
  // The program's one rule of the scale (FitPicture, src/platform/sdl/window_fit.cpp) for
  // the page's size in device pixels: whole steps where they fill most of the screen, else
  // the largest picture that fits. The canvas keeps the picture's own 626 x 448 pixels and
  // the browser enlarges them, nearest-neighbour. A touch screen held upright has the game
  // at the top and its controls below it.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const width = document.documentElement.clientWidth || window.innerWidth;
    const height = window.innerHeight;
    const deviceW = Math.round(width * ratio), deviceH = Math.round(height * ratio);
    const at = call("zanthor_fit_picture", deviceW, deviceH, ratio);
    if (at === undefined) return;
    const heap = Module.HEAP32;
    const place = {x: heap[at >> 2], y: heap[(at >> 2) + 1], w: heap[(at >> 2) + 2],
                   h: heap[(at >> 2) + 3], ratio};
    const portrait = page.touch && height > width;
    if (portrait) place.y = 0;
    page.place = place;
    page.scale = place.w / WIDTH;
    const css = (v) => v / ratio + "px";
    canvas.style.left = css(place.x);
    canvas.style.top = css(place.y);
    canvas.style.width = css(place.w);
    canvas.style.height = css(place.h);
    canvas.classList.remove("waiting");
    // The picture's pixels in CSS pixels, and where a point of the picture is on the page.
    const unit = place.w / WIDTH / ratio;
    const pageX = (x) => place.x / ratio + x * unit;
    const pageY = (y) => place.y / ratio + y * unit;

    // The layer asking for the gesture that lets the sound play: in the title's empty part,
    // in the title's own size of letters.
    startLayer.style.left = pageX(292) + "px";
    startLayer.style.top = pageY(290) + "px";
    startLayer.style.fontSize = Math.max(13, 15 * unit) + "px";
    placeSpeedBox(pageX, pageY, unit);
    placeControls(place, ratio, width, height, portrait);
    showAll();
  }

  // Shows the whole picture again: whatever changed the canvas's size or cleared it (a lost
  // context, a tab coming back), it holds the picture at once, not only what changes later.
  function showAll() {
    if (window.Module && Module.zanthorShowAll) Module.zanthorShowAll();
  }

  let layoutQueued = false;
  function relayout() {
    layout();
    // Some browsers report the new size only after the event (a phone turning round).
    if (!layoutQueued) {
      layoutQueued = true;
      requestAnimationFrame(() => {
        layoutQueued = false;
        layout();
      });
    }
  }
  window.addEventListener("resize", relayout);
  document.addEventListener("fullscreenchange", relayout);
  if (window.visualViewport) window.visualViewport.addEventListener("resize", relayout);
  if (screen.orientation) screen.orientation.addEventListener("change", relayout);
  canvas.addEventListener("contextrestored", showAll);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "visible") showAll();
    keepAwake();
  });
  window.addEventListener("pageshow", showAll);

  // Every picture the program shows, once it is in the canvas (src/platform/sdl/
  // surface_show_web.cpp): the whole ImageData the canvas was given its changed parts from.
  function pictureShown(image) {
    page.framesShown++;
    if (page.firstFrameMs === null && !replay && shows(image)) page.firstFrameMs = performance.now();
    if (!page.soundUnlocked && !replay && startLayer.hidden && page.firstFrameMs !== null) {
      startLayer.hidden = false;
    }
  }
  // Whether the picture holds anything but black (the window is black until the title).
  function shows(image) {
    const d = image.data;
    for (let i = 0; i < d.length; i += 4 * 97) {
      if (d[i] | d[i + 1] | d[i + 2]) return true;
    }
    return false;
  }

  // --- the sound ----------------------------------------------------------------------------
  // Browsers let a page play sound only after the player did something they count as meant:
  // a click, a tap, or a key other than Esc and the modifiers (Chromium counts no Ctrl, Shift
  // or Alt alone). The game's title says to push Ctrl; so until the sound may play, a layer in
  // the game's look asks for a click, a tap or a key, and Ctrl is kept from the game (it would
  // start the round in silence) while the layer says which keys do it. Space and Z fire as
  // Ctrl does, so a player who presses them starts the sound and the game at once.
  const NO_GESTURE_KEYS = new Set(["Control", "Shift", "Alt", "AltGraph", "Meta", "OS", "Escape",
                                   "CapsLock", "Fn", "Hyper", "Super", "Symbol", "NumLock"]);
  function gestureGiven(event) {
    if (navigator.userActivation) return navigator.userActivation.hasBeenActive;
    if (event.type === "keydown") return !NO_GESTURE_KEYS.has(event.key);
    return event.type !== "touchstart" && event.type !== "pointerdown" || event.pointerType === "mouse";
  }
  function resumeSound() {
    const sdl = window.Module && Module.SDL2;
    const audio = sdl && sdl.audioContext;
    if (audio && audio.state === "suspended" && !page.done) audio.resume().catch(() => {});
  }
  function unlockSound() {
    if (page.soundUnlocked) return;
    page.soundUnlocked = true;
    startLayer.hidden = true;
    resumeSound();
  }
  function onGesture(event) {
    if (!page.soundUnlocked && gestureGiven(event)) unlockSound();
    // The device SDL opens at the title may come after the gesture: every gesture resumes it.
    resumeSound();
  }
  for (const type of ["pointerdown", "pointerup", "mousedown", "touchend", "click"]) {
    window.addEventListener(type, onGesture, true);
  }
  function hint(text) {
    if (page.soundUnlocked || replay) return;
    startHint.textContent = text;
    startLayer.hidden = false;
  }

  // --- keys ---------------------------------------------------------------------------------
  // The game's keys never reach the browser while the game runs: arrows, Ctrl (and what is
  // typed with it), Esc, Tab, Backspace, Space. F11 is the fullscreen button's; F12 stays the
  // browser's (the game never sees it: its screenshot is the button's). Esc in fullscreen is
  // the browser's, for leaving it: the game goes on.
  const GAME_KEYS = new Set(["ArrowLeft", "ArrowUp", "ArrowRight", "ArrowDown", "Control",
                             "Escape", "Tab", "Backspace", " ", "Home", "End", "Delete"]);
  let passF12 = false;  // the screenshot button's own F12 goes through
  const heldBack = new Set();  // keys kept from the game while down (by code)
  function holdBack(event) {
    event.preventDefault();
    event.stopImmediatePropagation();
  }
  function onKey(event) {
    if (page.done || replay) return;
    const down = event.type === "keydown";
    if (!down && heldBack.delete(event.code)) return holdBack(event);
    if (event.key === "F12" && !passF12) {
      event.stopImmediatePropagation();
      return;
    }
    if (event.key === "F11") {
      holdBack(event);
      if (down && !event.repeat) toggleFullscreen();
      return;
    }
    if (event.key === "Escape" && document.fullscreenElement) {
      holdBack(event);
      if (down) {
        heldBack.add(event.code);
        document.exitFullscreen().catch(() => {});
      }
      return;
    }
    if (down) {
      onGesture(event);
      if (!page.soundUnlocked && event.key === "Control" && page.ready) {
        // Ctrl alone would start the round in silence.
        heldBack.add(event.code);
        hint("Ctrl alone cannot start the sound: press Space or Z (they fire too), or click");
        return holdBack(event);
      }
    }
    if (GAME_KEYS.has(event.key) || event.ctrlKey) event.preventDefault();
  }
  window.addEventListener("keydown", onKey, true);
  window.addEventListener("keyup", onKey, true);
  window.addEventListener("blur", () => heldBack.clear());

  // --- no page gestures while playing -------------------------------------------------------
  // No scrolling, pinching or double-tap zoom, long-press menu, text selection or
  // pull-to-refresh (with the style's touch-action and overscroll-behavior).
  const notInMessage = (event) => !message.contains(event.target);
  document.addEventListener("touchmove", (e) => {
    if (notInMessage(e)) e.preventDefault();
  }, {passive: false});
  document.addEventListener("touchstart", (e) => {
    if (e.touches.length > 1 && notInMessage(e)) e.preventDefault();
  }, {passive: false});
  document.addEventListener("dblclick", (e) => e.preventDefault());
  document.addEventListener("contextmenu", (e) => {
    if (notInMessage(e)) e.preventDefault();
  });
  document.addEventListener("selectstart", (e) => {
    if (notInMessage(e) && e.target !== speed) e.preventDefault();
  });
  for (const type of ["gesturestart", "gesturechange"]) {  // Safari's pinch
    document.addEventListener(type, (e) => e.preventDefault());
  }

  // --- touch controls -----------------------------------------------------------------------
  // On a touch screen (the first touch, or a coarse pointer): a stick for the left thumb with
  // eight directions, a fire button for the right one, each with its own finger, both at
  // once; and the bar's "Save & quit" for Esc, away from the thumbs, taken at a second tap.
  // They lie over the black margins where there are any, translucent over the picture
  // where there are none. Fire starts a game on the title, as Ctrl does.
  let stickKeys = 0, stickPointer = null;
  const firePointers = new Set();
  let quitKeys = 0;
  let touchKeysSent = 0;
  function sendTouchKeys() {
    const keys = stickKeys | (firePointers.size ? KEY.fire : 0) | quitKeys;
    if (keys !== touchKeysSent && playing()) {
      touchKeysSent = keys;
      call("zanthor_touch_keys", keys);
    }
  }

  function useTouch() {
    if (page.touch || replay) return;
    page.touch = true;
    document.body.classList.add("touch");
    quit.hidden = false;
    layout();
  }
  if (window.matchMedia && matchMedia("(pointer: coarse)").matches) {
    page.touch = true;
    document.body.classList.add("touch");
  }
  window.addEventListener("pointerdown", (e) => {
    if (e.pointerType === "touch") useTouch();
  }, true);
  window.addEventListener("touchstart", useTouch, {capture: true, passive: true});

  // Where the controls go: the stick at the lower left, fire at the lower right, in the
  // margins beside the picture (landscape) or below it (upright); the bar at the top right.
  function placeControls(place, ratio, width, height, portrait) {
    controls.hidden = !page.touch || !playing();
    quit.hidden = !page.touch || !playing();
    if (!page.touch) {
      bar.classList.remove("column");
      bar.removeAttribute("style");
      return;
    }
    const side = Math.min(width, height);
    // At least 9 mm at the usual 160 CSS pixels an inch of phones: 57 px; a thumb's reach.
    const stickSize = Math.round(Math.max(120, Math.min(200, side * 0.36)));
    const fireSize = Math.round(Math.max(84, stickSize * 0.62));
    const top = place.y / ratio, bottom = (place.y + place.h) / ratio;
    const left = place.x / ratio, right = (place.x + place.w) / ratio;
    // The bar: below the picture when upright, else in the right margin when it is wide
    // enough for its buttons one above the other, else along the top.
    const rightMargin = portrait ? width : width - right;
    const column = !portrait && rightMargin >= 124;
    bar.classList.toggle("column", column);
    bar.style.top = (portrait ? bottom + 8 : 8) + "px";
    bar.style.bottom = "auto";
    bar.style.width = column ? rightMargin - 16 + "px" : "";
    bar.style.right = "8px";
    const area = portrait ? {top: bottom, bottom: height - 24} : {top, bottom: height};
    const gap = 16;
    // Over the picture when a margin is too narrow for the control.
    const leftMargin = portrait ? width : left;
    const overStick = !portrait && leftMargin < stickSize + 4;
    const overFire = !portrait && rightMargin < fireSize + 4;
    controls.classList.toggle("over", overStick || overFire);
    const stickLeft = portrait || overStick ? gap : (leftMargin - stickSize) / 2;
    const fireLeft = portrait || overFire ? width - gap - fireSize
                                          : right + (rightMargin - fireSize) / 2;
    const lowest = area.bottom - gap;
    const stickTop = Math.max(area.top + gap, lowest - stickSize - (portrait ? 0 : height * 0.08));
    const fireTop = Math.max(area.top + gap, stickTop + (stickSize - fireSize) / 2);
    Object.assign(stick.style, {left: stickLeft + "px", top: stickTop + "px",
                                width: stickSize + "px", height: stickSize + "px"});
    Object.assign(fire.style, {left: fireLeft + "px", top: fireTop + "px",
                               width: fireSize + "px", height: fireSize + "px",
                               fontSize: Math.round(fireSize / 5) + "px"});
  }

  // The stick: the direction from its middle, in eight sectors; near the middle, none.
  const SECTORS = [KEY.right, KEY.right | KEY.down, KEY.down, KEY.left | KEY.down, KEY.left,
                   KEY.left | KEY.up, KEY.up, KEY.right | KEY.up];
  function steer(event) {
    const box = stick.getBoundingClientRect();
    const radius = box.width / 2;
    const dx = event.clientX - (box.left + radius), dy = event.clientY - (box.top + radius);
    const distance = Math.hypot(dx, dy);
    stickKeys = distance < radius * 0.22 ? 0
      : SECTORS[((Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) % 8) + 8) % 8];
    const reach = Math.min(distance, radius * 0.6) / (distance || 1);
    knob.style.transform = stickKeys ? `translate(${dx * reach}px, ${dy * reach}px)` : "";
    sendTouchKeys();
  }
  stick.addEventListener("pointerdown", (e) => {
    e.preventDefault();
    if (stickPointer !== null) return;
    stickPointer = e.pointerId;
    stick.setPointerCapture(e.pointerId);
    steer(e);
  });
  stick.addEventListener("pointermove", (e) => {
    if (e.pointerId === stickPointer) steer(e);
  });
  const letStickGo = (e) => {
    if (e.pointerId !== stickPointer) return;
    stickPointer = null;
    stickKeys = 0;
    knob.style.transform = "";
    sendTouchKeys();
  };
  stick.addEventListener("pointerup", letStickGo);
  stick.addEventListener("pointercancel", letStickGo);
  stick.addEventListener("lostpointercapture", letStickGo);

  fire.addEventListener("pointerdown", (e) => {
    e.preventDefault();
    if (!page.soundUnlocked) {
      // The tap's end lets the sound play (browsers count a touch when it ends): the next
      // one fires, and a game starts with its sound.
      hint("Tap again to start");
      return;
    }
    firePointers.add(e.pointerId);
    fire.setPointerCapture(e.pointerId);
    fire.classList.add("held");
    sendTouchKeys();
  });
  const letFireGo = (e) => {
    if (!firePointers.delete(e.pointerId)) return;
    fire.classList.toggle("held", firePointers.size > 0);
    sendTouchKeys();
  };
  fire.addEventListener("pointerup", letFireGo);
  fire.addEventListener("pointercancel", letFireGo);
  fire.addEventListener("lostpointercapture", letFireGo);

  // Save & quit: the first tap asks, a second within three seconds holds Esc.
  let quitArmed = null;
  quit.addEventListener("click", () => {
    if (!playing()) return;
    if (quitArmed === null) {
      quit.classList.add("armed");
      quit.textContent = "Tap again to quit";
      quitArmed = setTimeout(() => {
        quitArmed = null;
        quit.classList.remove("armed");
        quit.textContent = "Save & quit";
      }, 3000);
      return;
    }
    clearTimeout(quitArmed);
    quitKeys = KEY.esc;
    sendTouchKeys();
  });

  // --- gamepads -----------------------------------------------------------------------------
  // A standard gamepad (the Gamepad API's own layout), read at every picture the browser
  // draws while one is connected, hot-plugged: the program maps it as the desktop does its
  // pads (the d-pad and the left stick steer, the face buttons fire and A starts, Back with
  // Start quits). Until the sound may play, a pad is not heard: browsers do not count it as
  // the gesture, and a round would start in silence.
  const PAD = {a: 1, b: 2, x: 4, y: 8, back: 16, start: 32, up: 64, down: 128, left: 256,
               right: 512};
  const STANDARD = [[0, PAD.a], [1, PAD.b], [2, PAD.x], [3, PAD.y], [8, PAD.back],
                    [9, PAD.start], [12, PAD.up], [13, PAD.down], [14, PAD.left],
                    [15, PAD.right]];
  const padsSent = new Map();  // slot -> what the program was told, as a text
  let padPolling = false;
  function readPads() {
    const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
    let any = false;
    const seen = new Set();
    for (const pad of pads) {
      if (!pad || !pad.connected || pad.index > 7) continue;
      any = true;
      seen.add(pad.index);
      let buttons = 0;
      for (const [i, bit] of STANDARD) {
        const b = pad.buttons[i];
        if (b && (b.pressed || b.value > 0.5)) buttons |= bit;
      }
      const axis = (i) => Math.max(-32768, Math.min(32767, Math.round((pad.axes[i] || 0) * 32767)));
      let x = axis(0), y = axis(1);
      if (!page.soundUnlocked) {
        if (buttons & (PAD.a | PAD.b | PAD.x | PAD.y | PAD.start)) {
          hint("A gamepad cannot start the sound: press a key, click or tap once");
        }
        buttons = 0;
        x = y = 0;
      }
      sendPad(pad.index, buttons, x, y);
    }
    for (const slot of padsSent.keys()) {
      if (!seen.has(slot)) {
        sendPad(slot, 0, 0, 0);
        padsSent.delete(slot);
      }
    }
    return any;
  }
  function sendPad(slot, buttons, x, y) {
    const state = buttons + " " + x + " " + y;
    if (padsSent.get(slot) === state || !playing()) return;
    padsSent.set(slot, state);
    call("zanthor_gamepad", slot, buttons, x, y);
  }
  function pollPads() {
    if (readPads() && !page.done) {
      requestAnimationFrame(pollPads);
    } else {
      padPolling = false;
    }
  }
  function startPads() {
    if (padPolling || replay) return;
    padPolling = true;
    requestAnimationFrame(pollPads);
  }
  window.addEventListener("gamepadconnected", startPads);
  window.addEventListener("gamepaddisconnected", () => readPads());

  // --- the speed box on a touch screen ----------------------------------------------------
  // A tap on the speed box opens the number keyboard: a field of the page lies over the box
  // (invisible), and what is typed in it goes to the game's box as typing on a keyboard does.
  const SENTINEL = " ";  // kept in the field, so that Backspace always has something to take
  let speedBox = {editable: false, focused: false, place: null};
  function placeSpeedBox(pageX, pageY, unit) {
    const show = page.touch && speedBox.editable && speedBox.place && playing();
    speed.hidden = !show;
    if (!show) {
      if (document.activeElement === speed) speed.blur();
      return;
    }
    const p = speedBox.place;
    Object.assign(speed.style, {left: pageX(p.x) + "px", top: pageY(p.y) + "px",
                                width: Math.max(44, p.w * unit) + "px",
                                height: Math.max(44, p.h * unit) + "px"});
  }
  function onSpeedBoxState(editable, focused, place) {
    const wasRound = page.inRound;
    speedBox = {editable, focused, place};
    page.inRound = !editable;
    if (page.place) layout();
    if (!focused && document.activeElement === speed) speed.blur();
    if (wasRound !== page.inRound) keepAwake();
  }
  speed.addEventListener("focus", () => {
    speed.value = SENTINEL;
    if (speedBox.editable && !speedBox.focused) call("zanthor_press_key", SDLK_TAB);
  });
  speed.addEventListener("blur", () => {
    if (speedBox.editable && speedBox.focused) call("zanthor_press_key", SDLK_TAB);
  });
  speed.addEventListener("input", (e) => {
    const typed = speed.value.startsWith(SENTINEL) ? speed.value.slice(SENTINEL.length) : "";
    if (typed) {
      for (const c of typed) call("zanthor_type_character", c.codePointAt(0));
    } else if (speed.value.length < SENTINEL.length || (e.inputType || "").startsWith("delete")) {
      call("zanthor_press_key", SDLK_BACKSPACE);
    }
    speed.value = SENTINEL;
  });
  for (const type of ["keydown", "keyup", "keypress"]) {
    // Keys in the field are the field's (SDL hears the window's): Enter closes the keyboard.
    speed.addEventListener(type, (e) => {
      e.stopPropagation();
      if (type === "keydown" && (e.key === "Enter" || e.key === "Tab" || e.key === "Escape")) {
        e.preventDefault();
        speed.blur();
      }
    });
  }

  // --- the screen stays on during a round ---------------------------------------------------
  let wakeLock = null, wakeAsked = false;
  function keepAwake() {
    const want = page.inRound && playing() && document.visibilityState === "visible";
    if (!("wakeLock" in navigator)) {
      page.wakeLock = "unsupported";
      return;
    }
    if (want && !wakeLock && !wakeAsked) {
      wakeAsked = true;
      navigator.wakeLock.request("screen").then((lock) => {
        wakeAsked = false;
        wakeLock = lock;
        page.wakeLock = "held";
        lock.addEventListener("release", () => {
          if (wakeLock === lock) {
            wakeLock = null;
            page.wakeLock = "none";
          }
        });
        if (!(page.inRound && playing())) keepAwake();
      }, () => {
        wakeAsked = false;
        page.wakeLock = "refused";
      });
    } else if (!want && wakeLock) {
      const lock = wakeLock;
      wakeLock = null;
      page.wakeLock = "none";
      lock.release().catch(() => {});
    }
  }

  // --- the buttons ------------------------------------------------------------------------
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    const root = document.documentElement;
    if (!root.requestFullscreen) return;
    root.requestFullscreen({navigationUI: "hide"}).then(() => {
      // A phone turns to landscape for the game, where it can.
      if (page.touch && screen.orientation && screen.orientation.lock) {
        screen.orientation.lock("landscape").catch(() => {});
      }
    }, (e) => {
      console.warn("zanthor: no fullscreen: " + e.message);
    });
  }
  // Buttons never keep the focus: Space and the arrows are the game's.
  bar.addEventListener("mousedown", (event) => event.preventDefault());
  document.getElementById("fullscreen").addEventListener("click", toggleFullscreen);
  document.getElementById("screenshot").addEventListener("click", () => {
    takeScreenshot().catch((e) => console.warn("zanthor: " + e.message));
  });
  startLayer.addEventListener("click", unlockSound);

  function download(bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], {type}));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // The game's own F12: it writes the picture its window shows as PNG into /screenshots
  // (the same picture F12 saves on the desktop); the page takes it from there.
  function takeScreenshot() {
    if (!playing()) {
      return Promise.reject(new Error("no screenshot: the game is not running"));
    }
    const FS = Module.FS;
    const before = new Set(FS.readdir(SCREENSHOTS));
    const key = (type) => {
      const event = new KeyboardEvent(type, {key: "F12", code: "F12", keyCode: 123, which: 123,
                                             bubbles: true, cancelable: true});
      for (const name of ["keyCode", "which"]) {
        if (event[name] !== 123) Object.defineProperty(event, name, {get: () => 123});
      }
      passF12 = true;
      try {
        window.dispatchEvent(event);
      } finally {
        passF12 = false;
      }
    };
    key("keydown");
    key("keyup");
    return new Promise((resolve, reject) => {
      const started = performance.now();
      (function look() {
        const made = FS.readdir(SCREENSHOTS).filter((n) => n.endsWith(".png") && !before.has(n));
        if (made.length) {
          const path = SCREENSHOTS + "/" + made[0];
          const bytes = FS.readFile(path);
          FS.unlink(path);
          download(bytes, made[0], "image/png");
          resolve(bytes);
        } else if (performance.now() - started > 3000) {
          reject(new Error("the game made no screenshot"));
        } else {
          setTimeout(look, 20);
        }
      })();
    });
  }

  // --- the end -------------------------------------------------------------------------------
  // Whether the browser's storage holds the record the game saved last: read back from the
  // storage itself (the program's copy is in memory). Its high score may be higher than the
  // session's own (another tab's), never lower.
  function recordKept() {
    const FS = Module.FS;
    const mine = page.record();
    if (!mine) return Promise.resolve("the game saved no record");
    return new Promise((resolve) => {
      try {
        FS.syncfs(true, (error) => {
          if (error) {
            resolve("the browser's storage for this page cannot be reached: it was cleared while " +
                    "the game ran, or the browser refuses it (" + (error.message || error) + ")");
            return;
          }
          const stored = page.record();
          if (!stored) {
            resolve("the browser's storage for this page holds no record: it was cleared while the " +
                    "game ran, or the browser keeps nothing for this page");
          } else if (stored.highScore < mine.highScore) {
            resolve("the browser's storage holds an older record (high score " + stored.highScore +
                    ", not " + mine.highScore + ")");
          } else {
            resolve(null);
          }
        });
      } catch (e) {
        resolve("the browser's storage for this page cannot be reached (" + e.message + ")");
      }
    });
  }

  function link(bytes, name, type, text) {
    const url = URL.createObjectURL(new Blob([bytes], {type}));
    return "<a download=\"" + escape(name) + "\" href=\"" + url + "\">" + escape(text) + "</a>";
  }
  const gameLines = () => page.messages.filter((m) => m.startsWith("zanthor:"));

  function ended(status) {
    if (page.done) return;
    page.done = true;
    page.status = status;
    controls.hidden = true;
    quit.hidden = true;
    speed.hidden = true;
    startLayer.hidden = true;
    keepAwake();
    const sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== "closed") {
      sdl.audioContext.close().catch(() => {});
    }
    if (replay) {
      let trace = "";
      try {
        trace = new TextDecoder().decode(Module.FS.readFile("/trace.jsonl"));
      } catch (e) {
        trace = "";
      }
      page.trace = trace;
      // Lines as the trace has them: each ends with a line feed (a last one cut short counts).
      const lines = trace === "" ? 0 : trace.split("\n").length - (trace.endsWith("\n") ? 1 : 0);
      const plural = (n, one) => n + " " + one + (n === 1 ? "" : "s");
      const offer = lines ? link(trace, "trace.jsonl", "application/x-ndjson", "download the trace") : "";
      if (status === 0) {
        say("Replay done: " + plural(lines, "step") + ", " + offer + ".");
      } else {
        const why = gameLines();
        say("The replay stopped (status " + status + ")" +
            (lines ? " after " + plural(lines, "step") + ": " + offer : "") + ".<div class=\"why\">" +
            escape(why.length ? why.join("\n") : "the game gave no reason") + "</div>");
      }
      return;
    }
    // Esc (or an error) ended the session. The page does not start the game again by itself:
    // a reload does (a program's run cannot be started twice in one page).
    const keys = page.sessionKeys();
    const keysLink = keys ? " " + link(keys, "session.keys", "text/plain",
                                      "The keys of this session") +
                            " replay it (<code>?input=</code>, <code>zanthor --input</code>)." : "";
    recordKept().then((why) => {
      page.saved = why === null;
      page.recordNote = why;
      if (why !== null) {
        say("The record could not be kept: " + escape(why) + ". Reload the page to play again." +
            keysLink);
      } else if (status === 0) {
        say("Record saved — reload the page to play again." + keysLink);
      } else {
        const lines = gameLines();
        say("The game stopped (status " + status + "): reload the page to play again." +
            (lines.length ? "<div class=\"why\">" + escape(lines.join("\n")) + "</div>" : ""));
      }
    });
  }

  // --- the site kept for playing offline ----------------------------------------------------
  // sw.js keeps this build's files in a cache of its own; a new build served replaces them
  // all at once (at the next load after it was served).
  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    window.addEventListener("load", () => {
      navigator.serviceWorker.register("sw.js").catch((e) => {
        console.warn("zanthor: no offline copy of the page: " + e.message);
      });
    });
  }

  if (page.error) {
    console.error("zanthor: " + page.error);
    say(escape(page.error));
    window.Module = {noInitialRun: true, canvas};
    return;
  }

  window.Module = {
    canvas,
    arguments: replay
      ? ["--headless", "--folder", "/zanthor", "--input", "/input.keys", "--trace", "/trace.jsonl"]
      : ["--record", SESSION_KEYS],
    // Every file of the program comes from its own build.
    locateFile: (name, prefix) => (prefix || "") + name + (BUILD ? "?b=" + BUILD : ""),
    zanthorInputUrl: inputUrl,
    zanthorInputFailed: (why) => {
      page.error = why;
      say("The key script cannot be read: " + escape(why));
    },
    print: (line) => console.log(line),
    printErr: (line) => {
      if (page.messages.length < 200) page.messages.push(line);
      console.warn(line);
    },
    onRuntimeInitialized: () => {
      page.ready = true;
      layout();
      if (navigator.getGamepads && Array.from(navigator.getGamepads()).some((p) => p)) startPads();
    },
    onPictureShown: pictureShown,
    onSpeedBoxState,
    onExit: ended,
    onAbort: (what) => {
      page.done = true;
      console.error("zanthor: the program stopped: " + what);
      say("The game stopped: " + escape(what));
    },
  };
})();
