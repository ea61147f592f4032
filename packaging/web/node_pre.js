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
  // Every open goes to Node's fs.openSync with the flags turned into Node's own, but
  // emscripten's NODEFS.flagsForNode drops O_NONBLOCK on the way: opened for reading, a FIFO
  // in place of a file would wait for a writer for good. The game looks at what a file is
  // before it opens it; O_NONBLOCK goes through as well, for what is put in its place meanwhile.
  if (typeof NODEFS == 'object' && typeof NODEFS.flagsForNode == 'function') {
    var flagsForNode = NODEFS.flagsForNode;
    var nonblock = 2048;  // O_NONBLOCK, as the program's C library numbers it
    NODEFS.flagsForNode = function(flags) {
      var more = flags & nonblock ? require('fs').constants.O_NONBLOCK : 0;
      return flagsForNode(flags) | more;
    };
  }
  // NODERAWFS takes every file it opens for one that seeks, and reads and writes it at its
  // position (pread, pwrite): a FIFO, such as a key script from a shell's <(...), fails so.
  // What is not a regular file is read and written as a stream, as on the desktop.
  var open = FS.open;
  FS.open = function() {
    var stream = open.apply(this, arguments);
    if (stream && typeof stream.nfd == 'number' && !require('fs').fstatSync(stream.nfd).isFile()) {
      stream.seekable = false;
    }
    return stream;
  };
});
