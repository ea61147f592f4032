// The page around the game (index.html): it starts the program (zanthor.js) with what the
// address asks, fits the canvas to the browser's window, keeps the game's keys from the
// browser, starts the sound on the first gesture, hands screenshots over as downloads and
// says when the session is over.
//
// The address:
//   index.html              the game, its record in the browser's storage
//   index.html?input=URL    replays the key script at URL (a relative URL of this site only)
//                           without real time, as `zanthor --headless --input FILE --trace`
//                           does; the trace is offered as a download
//
// For tests, window.zanthorPage holds (read-only, apart from the program's own updates):
//   ready          true once the program runs (main() has started)
//   firstFrameMs   ms from the start of the page's loading to the first title picture drawn
//   framesShown    pictures the program gave the canvas so far
//   audioState()   the sound's AudioContext state: "none" before the sound device opens,
//                  then "suspended" or "running"
//   record()       the record in the browser's storage as {speed, highScore}, or null
//   scale          the canvas's scale now (device pixels per picture pixel)
//   trace          a replay's trace (its text), once done
//   done, status   whether the program ended, and its exit status
//   saved          true once the session ended with its record stored
//   error          what went wrong before the program could run (a refused address), or null
//   screenshot()   asks the game for a screenshot: a promise of its PNG bytes (Uint8Array),
//                  also offered as a download
"use strict";
(function () {
  const WIDTH = 626;   // the window's picture, in its own pixels
  const HEIGHT = 448;
  const RECORD = "/persist/zanthor/vorx.dat";
  const SCREENSHOTS = "/screenshots";
  const canvas = document.getElementById("canvas");
  const message = document.getElementById("message");
  const bar = document.getElementById("bar");

  const page = {
    ready: false,
    firstFrameMs: null,
    framesShown: 0,
    scale: 1,
    trace: null,
    done: false,
    status: null,
    saved: false,
    error: null,
    audioState() {
      const sdl = window.Module && Module.SDL2;
      return sdl && sdl.audioContext ? sdl.audioContext.state : "none";
    },
    record() {
      try {
        const bytes = Module.FS.readFile(RECORD);
        if (bytes.length < 8) return null;
        const view = new DataView(bytes.buffer, bytes.byteOffset, 8);
        return {speed: view.getInt32(0, true), highScore: view.getInt32(4, true)};
      } catch (e) {
        return null;
      }
    },
    screenshot: () => takeScreenshot(),
  };
  window.zanthorPage = page;

  function say(html) {
    message.innerHTML = html;
    message.hidden = false;
  }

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

  // --- the canvas's size -------------------------------------------------------------------
  // The largest whole number of device pixels per picture pixel that fits the window (at
  // least 1), so that every picture pixel is a square of whole device pixels.
  let windowReady = false;  // SDL sized the canvas itself first (it reads its CSS size then)
  function fit() {
    if (!windowReady) return;
    const ratio = window.devicePixelRatio || 1;
    const fits = Math.floor(Math.min(window.innerWidth * ratio / WIDTH,
                                     window.innerHeight * ratio / HEIGHT));
    page.scale = Math.max(1, fits);
    canvas.style.width = (WIDTH * page.scale / ratio) + "px";
    canvas.style.height = (HEIGHT * page.scale / ratio) + "px";
  }
  window.addEventListener("resize", fit);
  document.addEventListener("fullscreenchange", fit);

  // Every picture the program shows, once it is in the canvas (src/platform/sdl/
  // surface_show_web.cpp): the whole ImageData the canvas was given its changed parts from.
  function pictureShown(image) {
    if (!windowReady) {
      windowReady = true;
      fit();
    }
    page.framesShown++;
    if (page.firstFrameMs === null && !replay && shows(image)) page.firstFrameMs = performance.now();
  }
  // Whether the picture holds anything but black (the window is black until the title).
  function shows(image) {
    const d = image.data;
    for (let i = 0; i < d.length; i += 4 * 97) {
      if (d[i] | d[i + 1] | d[i + 2]) return true;
    }
    return false;
  }

  // --- keys and gestures --------------------------------------------------------------------
  // The game's keys never reach the browser while the game runs: arrows, Ctrl (and what is
  // typed with it), Esc, Tab, Backspace, Space. F11 is the fullscreen button's; F12 stays the
  // browser's (the game never sees it: its screenshot is the button's).
  const GAME_KEYS = new Set(["ArrowLeft", "ArrowUp", "ArrowRight", "ArrowDown", "Control",
                             "Escape", "Tab", "Backspace", " ", "Home", "End", "Delete"]);
  let passF12 = false;  // the screenshot button's own F12 goes through
  function onKey(event) {
    if (page.done || replay) return;
    if (event.key === "F12" && !passF12) {
      event.stopImmediatePropagation();
      return;
    }
    if (event.key === "F11") {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.type === "keydown" && !event.repeat) toggleFullscreen();
      return;
    }
    if (GAME_KEYS.has(event.key) || event.ctrlKey) event.preventDefault();
  }
  window.addEventListener("keydown", onKey, true);
  window.addEventListener("keyup", onKey, true);

  // The browser starts the sound suspended until the player does something: every key, click
  // or touch resumes it (SDL opens it at the title, perhaps after the first gesture).
  function resumeSound() {
    const sdl = window.Module && Module.SDL2;
    const audio = sdl && sdl.audioContext;
    if (audio && audio.state === "suspended" && !page.done) audio.resume();
  }
  for (const type of ["keydown", "mousedown", "pointerdown", "touchstart"]) {
    window.addEventListener(type, resumeSound, true);
  }

  // --- the buttons ------------------------------------------------------------------------
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      document.documentElement.requestFullscreen().catch((e) => {
        console.warn("zanthor: no fullscreen: " + e.message);
      });
    }
  }
  // Buttons never keep the focus: Space and the arrows are the game's.
  bar.addEventListener("mousedown", (event) => event.preventDefault());
  document.getElementById("fullscreen").addEventListener("click", toggleFullscreen);
  document.getElementById("screenshot").addEventListener("click", () => {
    takeScreenshot().catch((e) => console.warn("zanthor: " + e.message));
  });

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
    if (!page.ready || page.done || replay) {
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
  function ended(status) {
    if (page.done) return;
    page.done = true;
    page.status = status;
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
      const url = URL.createObjectURL(new Blob([trace], {type: "application/x-ndjson"}));
      say("Replay done (status " + status + ", " + trace.split("\n").length + " lines): " +
          "<a id=\"trace\" download=\"trace.jsonl\" href=\"" + url + "\">download the trace</a>");
      return;
    }
    // Esc (or an error) ended the session; every save was in the browser's storage before
    // the game went on (web_pre.js). The page does not start the game again by itself: a
    // reload does.
    page.saved = true;
    say(status === 0 ? "Record saved — reload the page to play again."
                     : "The game stopped (status " + status + "): reload the page to play again.");
  }

  if (page.error) {
    console.error("zanthor: " + page.error);
    say(page.error.replace(/[&<>"]/g, (c) => "&#" + c.charCodeAt(0) + ";"));
    window.Module = {noInitialRun: true, canvas};
    return;
  }

  window.Module = {
    canvas,
    arguments: replay
      ? ["--headless", "--folder", "/zanthor", "--input", "/input.keys", "--trace", "/trace.jsonl"]
      : [],
    zanthorInputUrl: inputUrl,
    zanthorInputFailed: (why) => {
      page.error = why;
      say("The key script cannot be read: " + why.replace(/[&<>"]/g, (c) => "&#" + c.charCodeAt(0) + ";"));
    },
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
    onRuntimeInitialized: () => { page.ready = true; },
    onPictureShown: pictureShown,
    onExit: ended,
    onAbort: (what) => {
      page.done = true;
      console.error("zanthor: the program stopped: " + what);
      say("The game stopped: " + String(what).replace(/[&<>"]/g, (c) => "&#" + c.charCodeAt(0) + ";"));
    },
  };
})();
