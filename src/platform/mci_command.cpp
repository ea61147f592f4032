#include "platform/mci_command.h"

#include <algorithm>
#include <cstring>

namespace zanthor {
namespace {

// Splits at blanks; at most 8 words are looked at.
size_t Words(std::string_view text, std::string_view (&words)[8]) {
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
  if (text.substr(0, 6) == "open \"") {
    const size_t close = text.find('"', 6);
    if (close == std::string_view::npos) return false;
    // A third quote means the path held one: the words after it are not ours to read.
    if (text.find('"', close + 1) != std::string_view::npos) return false;
    std::string_view words[8];
    const size_t n = Words(text.substr(close + 1), words);
    if (n != 4 || words[0] != "type" || words[1] != "sequencer" || words[2] != "alias")
      return false;
    // Nothing may follow the closing quote but blanks and the words themselves.
    if (close + 1 < text.size() && text[close + 1] != ' ') return false;
    out.verb = MciVerb::Open;
    out.path = text.substr(6, close - 6);
    out.name = words[3];
    return !out.path.empty();
  }
  if (text.find('"') != std::string_view::npos) return false;
  std::string_view words[8];
  const size_t n = Words(text, words);
  if (n < 2 || n > 4) return false;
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

std::string NativeMciPath(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

void WriteMciReply(std::string_view word, char* reply, uint32_t reply_length) {
  if (reply == nullptr || reply_length == 0) return;
  // Leaves room for the NUL: with a length of 5, "playing" is cut to "play".
  const size_t n = std::min<size_t>(word.size(), reply_length - 1);
  std::memcpy(reply, word.data(), n);
  reply[n] = '\0';
}

}  // namespace zanthor
