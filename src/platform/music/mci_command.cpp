/*
 * Splits a command string into verb, alias and path, and copies reply words out. Open commands are
 * cut at fixed phrases because their path may hold blanks; the others are split into words and
 * matched exactly. The views in the result point into the caller's text, so they last only as long
 * as it does.
 */
#include "platform/music/mci_command.h"

#include <algorithm>
#include <cstring>

namespace zanthor {
namespace {

constexpr std::string_view kOpen = "open \"";
constexpr std::string_view kOpenTail = "\" type sequencer alias ";

bool IsName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Splits at blanks; at most 8 words are looked at.
size_t Words(std::string_view text, std::string_view (&words)[8]) {
  // The caller accepts at most four words, so the exact count beyond eight does not matter.
  size_t n = 0;
  size_t i = 0;
  while (i < text.size() && n < 8) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (j > i) words[n++] = text.substr(i, j - i);
    i = j;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  return i < text.size() ? 9 : n;  // 9: more words than any command has
}

}  // namespace

bool ParseMciCommand(std::string_view text, MciCommand& out) {
  out = MciCommand{};
  if (text.substr(0, kOpen.size()) == kOpen) {
    const size_t tail = text.rfind(kOpenTail);
    // The opening quote can itself start the tail, as in `open " type sequencer alias x`: the tail
    // is then at 5, before the path's first position 6, and the path length would wrap.
    if (tail == std::string_view::npos || tail < kOpen.size()) return false;
    std::string_view name = text.substr(tail + kOpenTail.size());
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!IsName(name)) return false;
    out.verb = MciVerb::Open;
    out.path = text.substr(kOpen.size(), tail - kOpen.size());
    out.name = name;
    return !out.path.empty();
  }
  std::string_view words[8];
  const size_t n = Words(text, words);
  if (n < 2 || n > 4 || !IsName(words[1])) return false;
  out.name = words[1];
  if (words[0] == "play" && (n == 2 || (n == 4 && words[2] == "from" && words[3] == "0"))) {
    out.verb = MciVerb::Play;
    out.from_start = n == 4;
  } else if (words[0] == "stop" && n == 2) {
    out.verb = MciVerb::Stop;
  } else if (words[0] == "close" && n == 2) {
    out.verb = MciVerb::Close;
  } else if (words[0] == "status" && n == 3 && words[2] == "mode") {
    out.verb = MciVerb::StatusMode;
  } else {
    return false;
  }
  return true;
}

void WriteMciReply(std::string_view word, char* reply, uint32_t reply_length) {
  if (reply == nullptr || reply_length == 0) return;
  // One place is kept for the NUL: "playing" with a length of 5 becomes "play".
  const size_t n = std::min<size_t>(word.size(), reply_length - 1);
  std::memcpy(reply, word.data(), n);
  reply[n] = '\0';
}

}  // namespace zanthor
