// Key scripts: one instruction per line, "COUNT [KEY ...]", holding the listed keys for
// the next COUNT steps. "#" starts a comment; blank lines are ignored.
#pragma once

#include <cstdint>
#include <cstdio>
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

// Writes what the game's key queries saw as a key script: one line per run of identical
// steps. Each completed line is handed out as soon as the run ends.
class KeyLog {
 public:
  // A query of this step saw these keys down.
  void Saw(uint8_t keys) { step_keys_ |= keys; }
  // Ends the step. Returns true and the finished run's line when this step started a new
  // run.
  bool EndStep(std::string& line);
  // The line of the run still open (false when nothing was recorded); ends the recording.
  bool Finish(std::string& line);

 private:
  uint8_t step_keys_ = 0;
  uint8_t run_keys_ = 0;
  uint64_t run_length_ = 0;
};

// The key log of a session written to a file as it goes (--record). The file stays its
// owner's, who closes it.
class KeyLogFile {
 public:
  explicit KeyLogFile(std::FILE* file) : file_(file) {}
  ~KeyLogFile();
  KeyLogFile(const KeyLogFile&) = delete;
  KeyLogFile& operator=(const KeyLogFile&) = delete;

  bool open() const { return file_ != nullptr; }
  void Saw(uint8_t keys) { log_.Saw(keys); }
  void EndStep();
  // Writes the run still open and flushes the file, the log's end; false, with the reason,
  // when anything of the log could not be written.
  bool Finish(std::string& error);

 private:
  void Failed();

  std::FILE* file_;
  KeyLog log_;
  std::string line_;
  std::string error_;  // why the first write that failed did
};

}  // namespace zanthor
