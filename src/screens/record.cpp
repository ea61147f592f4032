// The record file "\vorx.dat": the speed setting and the high score, 8 bytes, two
// little-endian 32-bit integers at offset 0. When the program's folder cannot hold it,
// the record lives in the user's data folder; when neither can, the game runs on with
// the values in memory and says so once.
#include <cmath>
#include <cstdio>
#include <limits>

#include "game/vorx.h"
#include "platform/record_file.h"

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

void WarnOnce(bool& warned, const std::string& why) {
  if (warned) return;
  warned = true;
  std::fprintf(stderr, "zanthor: the record file cannot be kept (%s); playing on without it\n",
               why.c_str());
}

}  // namespace

void Vorx::LoadRecord() {
  RecordPath = platform_.RecordPathOf("\\vorx.dat");
  RecordBytes bytes;
  std::string error;
  if (!ReadRecordFile(RecordPath, bytes, error)) {
    // The program's folder cannot hold it: the user's data folder takes it.
    const std::string primary = RecordPath;
    const std::string primary_error = error;
    const std::string folder = UserDataFolder();
    std::string fallback_error;
    RecordBytes fallback;
    if (MakeFolders(folder, fallback_error) &&
        ReadRecordFile(folder + "/vorx.dat", fallback, fallback_error)) {
      RecordPath = folder + "/vorx.dat";
      // A fresh fallback starts from what the old record holds, if it can be read.
      if (fallback.length == 0) ReadRecordFileReadOnly(primary, fallback, error);
      bytes = fallback;
    } else {
      ReadRecordFileReadOnly(primary, bytes, error);
      record_unsaved_ = true;
      WarnOnce(record_warned_, primary + ": " + primary_error + "; " +
                                   (folder.empty() ? std::string("no user data folder")
                                                   : folder + ": " + fallback_error));
    }
  }
  Record.Wait = Int32At(bytes.bytes);
  Record.HighScore = Int32At(bytes.bytes + 4);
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
  std::string error;
  if (WriteRecordFile(RecordPath, bytes, error)) return;
  // The folder stopped taking it: move to the user's data folder.
  const std::string failed = RecordPath + ": " + error;
  const std::string folder = UserDataFolder();
  std::string fallback_error;
  if (RecordPath != folder + "/vorx.dat" && MakeFolders(folder, fallback_error) &&
      WriteRecordFile(folder + "/vorx.dat", bytes, fallback_error)) {
    RecordPath = folder + "/vorx.dat";
    return;
  }
  record_unsaved_ = true;
  WarnOnce(record_warned_, failed + (fallback_error.empty() ? "" : "; " + fallback_error));
}

}  // namespace zanthor
