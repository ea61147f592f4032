/*
 * Throws a RuntimeFault whose message starts with the text of the error's kind, with ": " and the
 * detail added when there is one.
 */
#include "lib/base/runtime_error.h"

namespace zanthor {
namespace {

const char* KindText(RuntimeErrorKind kind) {
  switch (kind) {
    case RuntimeErrorKind::SubscriptOutOfRange:
      return "Subscript out of range";
    case RuntimeErrorKind::Overflow:
      return "Overflow";
    case RuntimeErrorKind::TypeMismatch:
      return "Type mismatch";
    case RuntimeErrorKind::FileNotFound:
      return "Cannot load picture";
  }
  // Outside the switch, so a kind that has no case still gets a text.
  return "Run-time error";
}

}  // namespace

RuntimeFault::RuntimeFault(RuntimeErrorKind kind, std::string detail)
    : kind_(kind), message_(KindText(kind)) {
  if (!detail.empty()) message_ += ": " + detail;
}

void RuntimeError(RuntimeErrorKind kind, const std::string& detail) {
  throw RuntimeFault(kind, detail);
}

}  // namespace zanthor
