// The run-time errors of the game: each stops the program with a message that names it.
#pragma once

#include <cstdint>
#include <exception>
#include <limits>
#include <string>

namespace zanthor {

enum class RuntimeErrorKind : uint8_t {
  SubscriptOutOfRange,
  Overflow,
  TypeMismatch,
  FileNotFound,  // a picture that is missing or cannot be read
};

class RuntimeFault : public std::exception {
 public:
  RuntimeFault(RuntimeErrorKind kind, std::string detail);
  const char* what() const noexcept override { return message_.c_str(); }
  RuntimeErrorKind kind() const { return kind_; }

 private:
  RuntimeErrorKind kind_;
  std::string message_;
};

[[noreturn]] void RuntimeError(RuntimeErrorKind kind, const std::string& detail = {});

// Ends the program at once with an exit status (Esc, or a finished script).
struct ProgramEnd {
  int status;
};

// Stores a computed value into a narrower integer type; a value that does not fit is an
// overflow error, as in the game's own arithmetic.
template <typename To, typename From>
To Narrow(From value) {
  if (value < static_cast<From>(std::numeric_limits<To>::min()) ||
      value > static_cast<From>(std::numeric_limits<To>::max())) [[unlikely]] {
    RuntimeError(RuntimeErrorKind::Overflow);
  }
  return static_cast<To>(value);
}

}  // namespace zanthor
