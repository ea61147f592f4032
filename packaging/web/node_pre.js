// Linked into zanthor-headless.js (--pre-js): the program in Node.js sees the environment of
// the shell that started it, as the desktop program does (emscripten's own default is a
// made-up one: HOME=/home/web_user), so that the record's fallback folder
// ($XDG_DATA_HOME/zanthor or ~/.local/share/zanthor) is the user's own.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  for (var name of ["HOME", "XDG_DATA_HOME", "ZANTHOR_SOUNDFONT"]) {
    ENV[name] = process.env[name];  // undefined: not set at all
  }
  // Node.js has no window: SDL's video for the browser would look for the page's screen.
  // Named a video driver there is none of, SDL says it has no window to open, and so does
  // the program (zanthor --headless plays without one).
  ENV["SDL_VIDEODRIVER"] = process.env["SDL_VIDEODRIVER"] || "none";
});
