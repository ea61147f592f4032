#include "platform/keys/key_script.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace zanthor {
namespace {

constexpr uint64_t kMaxCount = 1000000000000ull;

struct KeyName {
  std::string_view name;
  uint8_t bit;
};
constexpr KeyName kKeyNames[] = {{"left", kKeyLeft}, {"up", kKeyUp},     {"right", kKeyRight},
                                 {"down", kKeyDown}, {"ctrl", kKeyCtrl}, {"esc", kKeyEsc}};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A word of a bad line as an error message quotes it: a short excerpt at most.
std::string Quoted(std::string_view word) {
  constexpr size_t kMost = 24;
  std::string q = "\"";
  for (char c : word.substr(0, kMost)) {
    const auto u = static_cast<unsigned char>(c);
    q += u < 0x20 || u == 0x7F ? '?' : c;
  }
  q += word.size() > kMost ? "...\"" : "\"";
  return q;
}

}  // namespace

bool ParseKeyScript(std::string_view text, KeyScript& script, std::string& error) {
  script.instructions.clear();
  size_t line_number = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    ++line_number;
    at = end + 1;
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);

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
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(line_number) + ": " + why;
      return false;
    };
    uint64_t count = 0;
    const std::string_view c = words[0];
    const auto [ptr, ec] = std::from_chars(c.data(), c.data() + c.size(), count);
    if (ec != std::errc() || ptr != c.data() + c.size() || count < 1 || count > kMaxCount) {
      return fail("expected a step count of at least 1, got " + Quoted(c));
    }
    uint8_t keys = 0;
    for (size_t w = 1; w < words.size(); ++w) {
      uint8_t bit = 0;
      for (const KeyName& k : kKeyNames) {
        if (k.name == words[w]) bit = k.bit;
      }
      if (bit == 0) return fail("unknown key " + Quoted(words[w]));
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
  if (file_ && log_.EndStep(line_) && std::fprintf(file_, "%s\n", line_.c_str()) < 0) {
    failed_ = true;
  }
}

bool KeyLogFile::Finish(std::string& error) {
  if (!file_) return true;
  if (log_.Finish(line_) && std::fprintf(file_, "%s\n", line_.c_str()) < 0) failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  if (failed_) error = std::strerror(errno);
  return !failed_;
}

}  // namespace zanthor
