// The record file's reader and writer, in its two places: whatever bytes the folder's
// "\vorx.dat" and the user data folder's copy hold, and whether the record moved there (the
// note beside it) or cannot be kept in the folder at all (a folder in its place), start-up
// reads what it must and a save writes back exactly 8 bytes at offset 0 of the one place it
// keeps the record in, and keeps every byte after them:
//   - the copy that moved is read when the folder's is noted as moved or cannot be had; it
//     gives the speed (or 0 for one that is no delay), and the higher high score of the two
//     stays (never below 0);
//   - the other place is left as it was, and the note of a record that came home goes.
// The input: a byte of flags (1 noted, 2 a folder in the record's place, 4 no folder's copy,
// 8 no moved copy), a byte with the length of the folder's copy, its bytes, then the moved
// copy's bytes.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "game/vorx.h"
#include "platform/headless/headless_platform.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder = [] {
    // fuzz/run.sh points TMPDIR at its scratch folder (in memory where it can).
    const fs::path dir =
        fs::temp_directory_path() / ("zanthor-fuzz-record-" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    return fs::canonical(dir);
  }();
  return folder;
}

int32_t Int32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) {
    v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  }
  return static_cast<int32_t>(v);
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "record fuzz: %s\n", what);
  std::abort();
}

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool noted = data[0] & 1;
  const bool blocked = data[0] & 2;
  const bool own_there = !blocked && !(data[0] & 4);
  const bool moved_there = !(data[0] & 8);
  const size_t own_size = std::min<size_t>(data[1], size - 2);
  const std::string own_bytes(reinterpret_cast<const char*>(data) + 2, own_size);
  const std::string moved_bytes(reinterpret_cast<const char*>(data) + 2 + own_size,
                                size - 2 - own_size);

  const fs::path own = Folder() / "vorx.dat";
  const fs::path moved_folder = Folder() / "data" / "zanthor";
  const fs::path moved = moved_folder / "vorx.dat";
  const fs::path note = moved_folder / "moved.txt";
  fs::remove_all(own);
  fs::remove_all(moved_folder);
  fs::create_directories(moved_folder);
  if (blocked) fs::create_directory(own);
  if (own_there) WriteBytes(own, own_bytes);
  if (moved_there) WriteBytes(moved, moved_bytes);
  if (noted) WriteBytes(note, own.string() + "\n");
  {
    zanthor::HeadlessPlatform platform(nullptr, nullptr, {});
    platform.SetFolder(Folder().string());
    auto game = std::make_unique<zanthor::Vorx>(platform);
    game->LoadRecord();
    game->SaveRecord();
  }

  // What start-up reads: the moved copy gives the speed, and the higher high score stays.
  const bool moved_read = moved_there && (noted || blocked);
  const bool from_moved = moved_read && !moved_bytes.empty();
  const std::string base = from_moved ? moved_bytes : own_there ? own_bytes : std::string();
  const std::string* other = from_moved && own_there ? &own_bytes : nullptr;
  int32_t high = base.size() > 4 ? Int32At(base, 4) : 0;
  if (other && other->size() >= 8) high = std::max(high, Int32At(*other, 4));
  high = std::max(high, int32_t{0});  // no score is below 0
  const int32_t wait = Int32At(base, 0);
  const int32_t saved_wait = wait >= 0 ? wait : 0;  // a negative speed is no delay

  // What the save writes, and where.
  const fs::path& kept = blocked ? moved : own;
  const std::string before = blocked ? (moved_there ? moved_bytes : std::string())
                                     : (own_there ? own_bytes : std::string());
  const std::string back = ReadBytes(kept);
  Check(back.size() == std::max<size_t>(before.size(), 8), "the file has another length");
  Check(Int32At(back, 0) == saved_wait, "the speed written back differs");
  Check(Int32At(back, 4) == high, "the high score written back differs");
  for (size_t i = 8; i < before.size(); ++i)
    Check(back[i] == before[i], "a byte after the record changed");
  if (!blocked) {
    Check(moved_there ? ReadBytes(moved) == moved_bytes : !fs::exists(moved),
          "the moved copy changed");
  } else {
    Check(fs::is_directory(own), "what stood in the record's place changed");
  }
  // The note: gone once the record is home, there while it cannot be.
  Check((fs::exists(note) && ReadBytes(note).find(own.string() + "\n") != std::string::npos) ==
            blocked,
        "the note of the move is wrong");
  return 0;
}
