// The record file "\vorx.dat": the speed setting and the high score, 8 bytes, two
// little-endian 32-bit integers at offset 0. Where it lives, and what happens when no place
// can hold it, is the platform's record store's to decide.
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/vorx.h"

namespace zanthor {
namespace {

int32_t Int32At(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

void PutInt32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

// A text read as a number and rounded, halves to even; out of range saturates.
int32_t ToInt32(double value) {
  const double r = RoundHalfEven(value);
  if (r >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (r <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// Two copies of the game playing from one folder share its record: whichever saves, the
// higher high score stays (the speed is the saver's). A record read from two places (one
// that moved and its old place) is joined the same way.
void KeepHigherHighScore(const RecordBytes& other, uint8_t (&into)[8]) {
  if (other.length < 8) return;
  if (Int32At(other.bytes + 4) > Int32At(into + 4)) {
    for (int i = 4; i < 8; ++i) into[i] = other.bytes[i];
  }
}

}  // namespace

void Vorx::LoadRecord() {
  RecordBytes bytes;
  // A record that cannot be kept is kept in memory.
  platform_.Record().Load(bytes, KeepHigherHighScore);
  RecordPath = platform_.Record().Path();
  Record.Wait = Int32At(bytes.bytes);
  // No score is below 0: a negative high score in the file is none, as a negative speed is
  // no delay.
  Record.HighScore = std::max(Int32At(bytes.bytes + 4), int32_t{0});
  SetValue(ControlId::wait, Record.Wait);
  if (Record.Wait >= 0) last_valid_wait_ = TextOf(ControlId::wait);
  SetValue(ControlId::HighSc, Record.HighScore);
}

void Vorx::SaveRecord() {
  Record.Wait = ToInt32(WaitValue());
  Record.HighScore = ToInt32(ValueOf(ControlId::HighSc));
  uint8_t bytes[8];
  PutInt32(bytes, Record.Wait);
  PutInt32(bytes + 4, Record.HighScore);
  platform_.Record().Save(bytes, KeepHigherHighScore);
  Record.HighScore = Int32At(bytes + 4);  // what the file holds now
  RecordPath = platform_.Record().Path();
}

}  // namespace zanthor
