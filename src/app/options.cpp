/*
 * Turns the argument list into an Options record in one pass from left to right, and holds the
 * help text printed for --help. Each argument is matched whole against the known names; those that
 * take a value also consume the argument after it. The first error stops the pass with a message,
 * leaving in the record what was stored before it. Rules that span several options are tested
 * after the pass.
 */
#include "app/options.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace zanthor {

// The neighbouring literals join into one constant string, so the caller never frees it, and a
// literal without \n runs on into the next one.
const char* UsageText() {
  return "Usage: zanthor [options]\n"
         "       zanthor --headless [options]\n"
         "       zanthor --dump-tables\n"
         "\n"
         "Play in a window (no options), or run the game without window, sound or real time.\n"
         "\n"
         "  --folder DIR           read pictures, sounds and music from DIR and keep vorx.dat "
         "there\n"
         "  --input FILE           play the key script FILE ('-' for standard input)\n"
         "  --record FILE          write the session's keys as a key script to FILE ('-' for\n"
         "                         standard output)\n"
         "  --soundfont FILE       play the tune through FluidSynth with this SoundFont 2 file\n"
         "                         (or set ZANTHOR_SOUNDFONT to it) instead of our synthesizer\n"
         "  --round N              start the first game at round N (1 to 32767)\n"
         "  --headless             no window, no sound device, no real sleeping\n"
         "  --trace FILE           headless: write the state of every step ('-' for standard "
         "output)\n"
         "  --screenshot STEP:FILE headless: write the window after STEP as PNG (repeatable;\n"
         "                         '-' for standard output)\n"
         "  --dump-tables          print the constant tables as JSON and exit\n"
         "  --help                 show this help and exit\n"
         "  --version              show the version and exit\n"
         "\n"
         "Keys: arrows steer, Ctrl fires and starts a game, Esc saves and quits.\n";
}

bool ParseOptions(int argc, const char* const* argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Moves i onto the value, so the loop's own step then goes to the next option. The value is
    // taken whatever it looks like: "--input --headless" names a script called --headless.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--dump-tables") {
      o.dump_tables = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--folder") {
      if (!value(o.folder)) return false;
      if (o.folder.empty()) {
        error = "--folder needs a folder";
        return false;
      }
    } else if (arg == "--soundfont") {
      if (!value(o.soundfont)) return false;
      if (o.soundfont.empty()) {
        error = "--soundfont needs a file name";
        return false;
      }
    } else if (arg == "--input" || arg == "--trace" || arg == "--record") {
      std::string& file = arg == "--input" ? o.input : arg == "--trace" ? o.trace : o.key_log;
      if (!value(file)) return false;
      if (file.empty()) {
        error = std::string(arg) + " needs a file name";
        return false;
      }
    } else if (arg == "--round") {
      std::string text;
      if (!value(text)) return false;
      int n = 0;
      const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      // Requiring p to reach the end refuses "12x", which from_chars alone would read as 12. The
      // range check keeps the cast to int16_t exact: 40000 fits an int but is refused here.
      if (ec != std::errc() || p != text.data() + text.size() || n < 1 || n > 32767) {
        error = "--round needs a number from 1 to 32767, not \"" + text + "\"";
        return false;
      }
      o.round = static_cast<int16_t>(n);
    } else if (arg == "--screenshot") {
      std::string text;
      if (!value(text)) return false;
      // Only the first colon splits, so a file name may hold more: "120:a:b.png" gives step 120
      // and file "a:b.png".
      const size_t colon = text.find(':');
      uint64_t step = 0;
      // Without a colon the range is empty, so nothing is read beyond the text and the test below
      // refuses it.
      const char* end = text.data() + (colon == std::string::npos ? 0 : colon);
      const auto [p, ec] = std::from_chars(text.data(), end, step);
      if (colon == std::string::npos || ec != std::errc() || p != end || step < 1 ||
          colon + 1 >= text.size()) {
        error = "--screenshot needs STEP:FILE, not \"" + text + "\"";
        return false;
      }
      o.screenshots.push_back({step, text.substr(colon + 1)});
    } else {
      error = "unknown option " + std::string(arg) + " (see --help)";
      return false;
    }
  }
  // Tested after the loop, so --headless may stand before or after the options that need it.
  if (!o.headless && (!o.trace.empty() || !o.screenshots.empty())) {
    error = "--trace and --screenshot need --headless";
    return false;
  }
  return true;
}

}  // namespace zanthor
