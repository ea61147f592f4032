// Numbers the player sees live as the texts of text boxes. A Text is a short string held
// in place (no heap), and these helpers read it as a number and write numbers back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zanthor {

class Text {
 public:
  static constexpr size_t kCapacity = 95;

  Text() = default;
  Text(const char* s) { Set(s); }  // NOLINT: texts are written like strings

  void Set(std::string_view s) {
    len_ = s.size() < kCapacity ? s.size() : kCapacity;
    std::memcpy(buf_, s.data(), len_);
    buf_[len_] = '\0';
  }
  Text& operator=(const char* s) {
    Set(s);
    return *this;
  }
  const char* c_str() const { return buf_; }
  std::string_view view() const { return {buf_, len_}; }
  size_t size() const { return len_; }
  bool operator==(std::string_view s) const { return view() == s; }

 private:
  char buf_[kCapacity + 1] = {};
  size_t len_ = 0;
};

// Reads a text as a number: blanks around it, an optional sign, digits with at most one
// decimal point. Returns false for anything else (the empty text included).
bool ParseNumber(std::string_view text, double& value);

// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// Writes a whole number as decimal text: a minus sign for negatives, no blank, no separator.
Text NumberText(int64_t value);

}  // namespace zanthor
