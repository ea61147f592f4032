// Linked into zanthor.js (--js-library): two functions of emscripten's JavaScript library that
// SDL2's sound for the browser calls from its inline JavaScript, where the linker cannot see
// them: the AudioContext's resume on the player's first gesture and the call of SDL's sound
// callback. Named as this function's dependencies, they come along.
mergeInto(LibraryManager.library, {
  zanthor_sdl_audio_needs__deps: ["$autoResumeAudioContext", "$dynCall"],
  zanthor_sdl_audio_needs: function () {},
});
