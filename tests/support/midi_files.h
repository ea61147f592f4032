// Tunes for the tests of the sound: a Standard MIDI File made of given tracks, and the game's
// command that opens the tune of a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zanthor::test {

// A Standard MIDI File of the given tracks.
inline std::vector<uint8_t> Smf(uint16_t format, uint16_t division,
                                const std::vector<std::vector<uint8_t>>& tracks) {
  std::vector<uint8_t> f;
  auto put = [&f](const char* id, size_t length) {
    for (int k = 0; k < 4; ++k) f.push_back(static_cast<uint8_t>(id[k]));
    for (int shift = 24; shift >= 0; shift -= 8) f.push_back(static_cast<uint8_t>(length >> shift));
  };
  auto put16 = [&f](size_t v) {
    f.push_back(static_cast<uint8_t>(v >> 8));
    f.push_back(static_cast<uint8_t>(v));
  };
  put("MThd", 6);
  put16(format);
  put16(tracks.size());
  put16(division);
  for (const auto& t : tracks) {
    put("MTrk", t.size());
    f.insert(f.end(), t.begin(), t.end());
  }
  return f;
}

inline std::string OpenCommand(const std::string& folder) {
  return "open \"" + folder + "\\bgm.mid\" type sequencer alias midifile";
}
}  // namespace zanthor::test
