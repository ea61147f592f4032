// Key scripts: one instruction per line, "COUNT [KEY ...]", holding the listed keys for
// the next COUNT steps. "#" starts a comment; blank lines are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zanthor {

enum KeyBit : uint8_t {
  kKeyLeft = 1,
  kKeyUp = 2,
  kKeyRight = 4,
  kKeyDown = 8,
  kKeyCtrl = 16,
  kKeyEsc = 32,
};

struct KeyInstruction {
  uint64_t count;
  uint8_t keys;  // KeyBit mask
};

struct KeyScript {
  std::vector<KeyInstruction> instructions;
};

// Parses a whole script. On error returns false with a message naming the line.
bool ParseKeyScript(std::string_view text, KeyScript& script, std::string& error);

// The bit of a virtual-key code, 0 for keys the scripts do not know.
uint8_t KeyBitOf(int16_t virtual_key);

// Writes one instruction as a script line (for recording).
std::string KeyScriptLine(uint64_t count, uint8_t keys);

// Steps through a script: the keys of step 1, 2, 3, ...; once used up, Esc.
class KeyScriptCursor {
 public:
  explicit KeyScriptCursor(const KeyScript* script) : script_(script) {}
  uint8_t Keys() const;
  void Advance();
  bool UsedUp() const;

 private:
  const KeyScript* script_;
  size_t index_ = 0;
  uint64_t used_ = 0;  // steps used of the current instruction
};

}  // namespace zanthor
