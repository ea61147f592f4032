/*
 * Vets a text character by character before strtod converts it, so spellings strtod would accept,
 * such as 1e5 or inf, are refused.
 */
#include "lib/base/text.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zanthor {

bool ParseNumber(std::string_view text, double& value) {
  size_t i = 0;
  size_t n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  // Sized for kCapacity characters and the closing zero; the length test in the loop keeps that
  // last byte free.
  char buf[Text::kCapacity + 1];
  size_t len = 0;
  if (i < n && (text[i] == '-' || text[i] == '+')) buf[len++] = text[i++];
  bool digits = false;
  bool point = false;
  for (; i < n; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
    if (len >= Text::kCapacity) return false;
    buf[len++] = c;
  }
  // A lone "-" or "." stops here, while "5." and ".5" pass.
  if (!digits) return false;
  buf[len] = '\0';
  value = std::strtod(buf, nullptr);
  return std::isfinite(value);
}

double RoundHalfEven(double value) {
  // The default floating-point environment rounds to nearest, ties to even.
  return std::nearbyint(value);
}

Text NumberText(int64_t value) {
  char buf[32];
  // The longest int64_t takes 20 characters, so 32 bytes hold it.
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
  return Text(buf);
}

}  // namespace zanthor
