// Linked into zanthor.js (--pre-js), so that it sees the program's file system: what the page's
// program has around it before main() starts.
//   /zanthor       the pictures, sounds, tune and fonts (the package zanthor.data)
//   /persist       the page's IndexedDB storage (IDBFS), read in before main(); the record is
//                  /persist/zanthor/vorx.dat ($XDG_DATA_HOME/zanthor). A save ends with the
//                  file's fsync, which for IDBFS (with ASYNCIFY) writes the folder back to
//                  IndexedDB and waits until it is there: a save is stored when it returns.
//   /screenshots   where the program writes a screenshot for the page to hand over
//   /input.keys    a key script the page fetched for a replay (Module.zanthorInputUrl)
// The page (page.js) sets the arguments.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  FS.mkdir("/persist");
  FS.mount(IDBFS, {}, "/persist");
  FS.mkdir("/screenshots");
  ENV["XDG_DATA_HOME"] = "/persist";
  addRunDependency("zanthor-persist");
  FS.syncfs(true, function (error) {
    if (error) console.error("zanthor: the saved record cannot be read: " + error);
    removeRunDependency("zanthor-persist");
  });
  var url = Module["zanthorInputUrl"];
  if (url) {
    addRunDependency("zanthor-input");
    fetch(url, {credentials: "same-origin"}).then(function (response) {
      if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
      return response.arrayBuffer();
    }).then(function (bytes) {
      FS.writeFile("/input.keys", new Uint8Array(bytes));
      removeRunDependency("zanthor-input");
    }).catch(function (error) {
      console.error("zanthor: the key script cannot be read: " + error.message);
      Module["zanthorInputFailed"] && Module["zanthorInputFailed"](error.message);
    });
  }
});
