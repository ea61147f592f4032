#include "platform/keys/key_script.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace zanthor {
namespace {

constexpr uint64_t kMaxCount = 1000000000000ull;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

struct KeyName {
  std::string_view name;
  uint8_t bit;
};
constexpr KeyName kKeyNames[] = {{"left", kKeyLeft}, {"up", kKeyUp},     {"right", kKeyRight},
                                 {"down", kKeyDown}, {"ctrl", kKeyCtrl}, {"esc", kKeyEsc}};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The characters a script's words and their separators are made of: printable ASCII,
// spaces, tabs (and the carriage return of a line written on Windows).
bool IsPlain(char c) {
  return (c >= 0x20 && c < 0x7F) || IsBlank(c);
}

// The UTF-8 character at the start of `s`, as its code point; false when its first byte
// does not begin a well-formed one.
bool FirstCharacter(std::string_view s, uint32_t& code) {
  const auto byte = [&s](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[i]));
  };
  const uint32_t lead = byte(0);
  code = lead;
  if (lead < 0x80) return true;
  size_t more = 3;           // F0 to F4: four bytes
  uint32_t least = 0x10000;  // the smallest code point of that length
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    least = 0x800;
  } else if (lead < 0xF0 || lead > 0xF4) {
    return false;
  }
  if (s.size() <= more) return false;
  code = lead & (0x3Fu >> more);
  for (size_t i = 1; i <= more; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return false;
    code = code << 6 | (byte(i) & 0x3Fu);
  }
  return code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

std::string Hex(uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    out[static_cast<size_t>(i)] = kDigits[value & 15];
  }
  return out;
}

// A character that has no place among a script's words, in words: what the player cannot
// see in the line (a no-break space looks like a space, a byte-order mark like nothing).
std::string Describe(uint32_t code) {
  struct Named {
    uint32_t code;
    const char* name;
  };
  static constexpr Named kNamed[] = {
      {0x00, "a NUL byte"},
      {0x7F, "a delete character"},
      {0xA0, "a no-break space"},
      {0xAD, "a soft hyphen"},
      {0x2002, "an en space"},
      {0x2003, "an em space"},
      {0x2007, "a figure space"},
      {0x2009, "a thin space"},
      {0x200A, "a hair space"},
      {0x200B, "a zero-width space"},
      {0x200C, "a zero-width non-joiner"},
      {0x200D, "a zero-width joiner"},
      {0x202F, "a narrow no-break space"},
      {0x2060, "a word joiner"},
      {0x3000, "an ideographic space"},
      {0xFEFF, "a byte-order mark"},
  };
  for (const Named& n : kNamed) {
    if (n.code == code) return n.name;
  }
  if (code < 0x20 || (code >= 0x80 && code < 0xA0)) {
    return "a control character (0x" + Hex(code, 2) + ")";
  }
  if (code >= 0xFF01 && code <= 0xFF5E) {  // what a Japanese keyboard types in its wide mode
    return "a full-width \"" + std::string(1, static_cast<char>(code - 0xFEE0)) + "\" (U+" +
           Hex(code, 4) + ")";
  }
  return "the character U+" + Hex(code, code > 0xFFFF ? 6 : 4);
}

// The first character of a line's instruction that is not plain, described with its column
// (in characters, from 1); empty when there is none.
std::string FirstStrangeCharacter(std::string_view line) {
  size_t column = 1;
  for (size_t at = 0; at < line.size(); ++column) {
    if (IsPlain(line[at])) {
      ++at;
      continue;
    }
    uint32_t code = 0;
    const std::string what =
        FirstCharacter(line.substr(at), code)
            ? Describe(code)
            : "a byte that is not UTF-8 (0x" + Hex(static_cast<unsigned char>(line[at]), 2) + ")";
    return what + " at column " + std::to_string(column);
  }
  return "";
}

// What the text is when it is not a script's plain text at all, in words; empty when it may
// be one. Notepad and PowerShell save "Unicode" as UTF-16, with or without its mark.
std::string_view WrongEncoding(std::string_view text) {
  if (text.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
      text.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    return "a UTF-32 file";
  }
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return "a UTF-16 file";
  // Without its mark: ASCII in UTF-16 has a NUL beside every letter.
  if (text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0')) return "a UTF-16 file";
  return "";
}

// A word of a bad line as an error message quotes it: a short excerpt at most (its
// characters are plain by then).
std::string Quoted(std::string_view word) {
  constexpr size_t kMost = 24;
  std::string q = "\"";
  q += word.substr(0, kMost);
  q += word.size() > kMost ? "...\"" : "\"";
  return q;
}

// Reads a step count; false with what is wrong with the word, in words.
bool ReadCount(std::string_view word, uint64_t& count, std::string& why) {
  const bool digits = word.find_first_not_of("0123456789") == std::string_view::npos;
  const std::string range = "a whole number from 1 to " + std::to_string(kMaxCount);
  if (!digits) {
    const size_t lead = word.find_first_not_of("0123456789");
    if (lead > 0) {
      why = "expected a step count and then keys, got " + Quoted(word) + " (a space after " +
            Quoted(word.substr(0, lead)) + "?)";
    } else {
      why = "expected a step count (" + range + "), got " + Quoted(word);
    }
    return false;
  }
  const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), count);
  if (ec == std::errc::result_out_of_range || (ec == std::errc() && count > kMaxCount)) {
    why = "a count too large (at most " + std::to_string(kMaxCount) + ")";
    return false;
  }
  if (ec != std::errc() || ptr != word.data() + word.size()) {
    why = "expected a step count (" + range + "), got " + Quoted(word);
    return false;
  }
  if (count == 0) {
    why = "a count of 0 (a step count is at least 1)";
    return false;
  }
  return true;
}

}  // namespace

bool ParseKeyScript(std::string_view text, KeyScript& script, std::string& error) {
  script.instructions.clear();
  if (const std::string_view wrong = WrongEncoding(text); !wrong.empty()) {
    error = std::string(wrong) + " (a key script is plain text: save it as UTF-8)";
    return false;
  }
  // Notepad begins UTF-8 with a byte-order mark.
  if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
  size_t line_number = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    ++line_number;
    at = end + 1;
    if (const size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(line_number) + ": " + why;
      return false;
    };
    // Comments may hold any text; the instruction only words of ASCII.
    if (const std::string strange = FirstStrangeCharacter(line); !strange.empty()) {
      return fail(strange +
                  " (an instruction holds only ASCII: a count and keys, apart by spaces or tabs)");
    }

    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      size_t j = i;
      while (j < line.size() && !IsBlank(line[j])) ++j;
      if (j > i) words.push_back(line.substr(i, j - i));
      i = j;
    }
    if (words.empty()) {
      if (end == text.size()) break;
      continue;
    }
    uint64_t count = 0;
    if (std::string why; !ReadCount(words[0], count, why)) return fail(why);
    uint8_t keys = 0;
    for (size_t w = 1; w < words.size(); ++w) {
      uint8_t bit = 0;
      for (const KeyName& k : kKeyNames) {
        if (k.name == words[w]) bit = k.bit;
      }
      if (bit == 0)
        return fail("unknown key " + Quoted(words[w]) +
                    " (the keys are left, up, right, down, ctrl and esc)");
      keys |= bit;
    }
    script.instructions.push_back({count, keys});
    if (end == text.size()) break;
  }
  return true;
}

uint8_t KeyBitOf(int16_t virtual_key) {
  switch (virtual_key) {
    case 37: return kKeyLeft;
    case 38: return kKeyUp;
    case 39: return kKeyRight;
    case 40: return kKeyDown;
    case 17: return kKeyCtrl;
    case 27: return kKeyEsc;
    default: return 0;
  }
}

std::string KeyScriptLine(uint64_t count, uint8_t keys) {
  std::string line = std::to_string(count);
  for (const KeyName& k : kKeyNames) {
    if (keys & k.bit) {
      line += ' ';
      line += k.name;
    }
  }
  return line;
}

uint8_t KeyScriptCursor::Keys() const {
  if (UsedUp()) return kKeyEsc;
  return script_->instructions[index_].keys;
}

bool KeyScriptCursor::UsedUp() const {
  return script_ == nullptr || index_ >= script_->instructions.size();
}

void KeyScriptCursor::Advance() {
  if (UsedUp()) return;
  if (++used_ >= script_->instructions[index_].count) {
    ++index_;
    used_ = 0;
  }
}

bool KeyLog::EndStep(std::string& line) {
  const uint8_t keys = step_keys_;
  step_keys_ = 0;
  if (run_length_ > 0 && keys == run_keys_) {
    ++run_length_;
    return false;
  }
  const bool ended = run_length_ > 0;
  if (ended) line = KeyScriptLine(run_length_, run_keys_);
  run_keys_ = keys;
  run_length_ = 1;
  return ended;
}

bool KeyLog::Finish(std::string& line) {
  if (run_length_ == 0) return false;
  line = KeyScriptLine(run_length_, run_keys_);
  run_length_ = 0;
  return true;
}

KeyLogFile::~KeyLogFile() {
  std::string ignored;
  Finish(ignored);
}

void KeyLogFile::EndStep() {
  if (file_ && log_.EndStep(line_) && std::fprintf(file_, "%s\n", line_.c_str()) < 0) Failed();
}

void KeyLogFile::Failed() {
  if (error_.empty()) error_ = std::strerror(errno);  // why, as it is known now
}

bool KeyLogFile::Finish(std::string& error) {
  if (!file_) return true;
  if (log_.Finish(line_) && std::fprintf(file_, "%s\n", line_.c_str()) < 0) Failed();
  if (std::fflush(file_) != 0 || std::ferror(file_)) Failed();
  file_ = nullptr;
  error = error_;
  return error_.empty();
}

}  // namespace zanthor
