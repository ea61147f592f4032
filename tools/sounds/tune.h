// The background tune: an original arcade piece in General MIDI, written out as a Standard
// MIDI File whose end is exactly its loop point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sounds {

// The tune as the bytes of a format 1 MIDI file; `error` names a mistake in the score
// (a bar that does not add up, an unknown note or chord) and the result is then empty.
std::vector<uint8_t> MakeTune(std::string& error);

}  // namespace sounds
