// The key-script parser and the cursor: any text is either a script whose lines write
// back and parse to the same instructions, and whose cursor gives each instruction's keys
// for exactly its count of steps and Esc after the last; or it is refused with a message
// naming a line of the text (or, for a file that is not plain text at all, what it is),
// in printable ASCII whatever bytes the text holds. A UTF-8 byte-order mark before the text
// changes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/keys/key_script.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "key script fuzz: %s\n", what);
  std::abort();
}

constexpr uint64_t kStepsWalked = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zanthor::KeyScript script;
  std::string error;
  const bool parsed = zanthor::ParseKeyScript(text, script, error);
  for (const char c : error) Check(c >= 0x20 && c < 0x7F, "an error that shows a raw byte");
  const bool encoding =
      error.rfind("a UTF-16 file", 0) == 0 || error.rfind("a UTF-32 file", 0) == 0;
  if (!text.starts_with("\xEF\xBB\xBF") && !encoding) {
    // The mark Notepad writes is passed over.
    zanthor::KeyScript marked;
    std::string marked_error;
    const bool marked_parsed =
        zanthor::ParseKeyScript("\xEF\xBB\xBF" + std::string(text), marked, marked_error);
    Check(marked_parsed == parsed && marked_error == error &&
              marked.instructions.size() == script.instructions.size(),
          "a byte-order mark changes what the script says");
  }
  if (!parsed) {
    if (encoding) return 0;
    Check(error.rfind("line ", 0) == 0, "an error that names no line");
    const unsigned long line = std::strtoul(error.c_str() + 5, nullptr, 10);
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    Check(line >= 1 && line <= lines, "an error naming a line the text does not have");
    return 0;
  }

  std::string written;
  for (const zanthor::KeyInstruction& i : script.instructions) {
    Check(i.count >= 1 && i.count <= 1000000000000ull, "a count out of range");
    Check(i.keys <= 63, "a key that does not exist");
    written += zanthor::KeyScriptLine(i.count, i.keys) + "\n";
  }
  zanthor::KeyScript again;
  Check(zanthor::ParseKeyScript(written, again, error), "a written script is refused");
  Check(again.instructions.size() == script.instructions.size(), "another number of lines");
  for (size_t k = 0; k < script.instructions.size(); ++k) {
    Check(again.instructions[k].count == script.instructions[k].count &&
              again.instructions[k].keys == script.instructions[k].keys,
          "a written line reads back differently");
  }

  // The cursor, step by step, for the first few thousand steps.
  zanthor::KeyScriptCursor cursor(&script);
  uint64_t walked = 0;
  for (const zanthor::KeyInstruction& i : script.instructions) {
    for (uint64_t n = 0; n < i.count && walked < kStepsWalked; ++n, ++walked) {
      Check(!cursor.UsedUp(), "used up too early");
      Check(cursor.Keys() == i.keys, "the wrong keys");
      cursor.Advance();
    }
    if (walked >= kStepsWalked) return 0;
  }
  Check(cursor.UsedUp(), "not used up after its last step");
  Check(cursor.Keys() == zanthor::kKeyEsc, "no Esc after the script");
  cursor.Advance();
  Check(cursor.UsedUp() && cursor.Keys() == zanthor::kKeyEsc, "stepping on past the end");
  return 0;
}
