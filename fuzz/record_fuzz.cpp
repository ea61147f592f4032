// The record file reader and writer: whatever bytes "\vorx.dat" holds, start-up reads
// them and a save writes back exactly 8 bytes at offset 0 (the speed, or 0 for one that
// is no delay, and the high score) and keeps every byte after them.
#include <unistd.h>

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
    return dir;
  }();
  return folder;
}

int32_t Int32At(const uint8_t* p, size_t available) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && i < available; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(v);
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "record fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path file = Folder() / "vorx.dat";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  {
    zanthor::HeadlessPlatform platform(nullptr, nullptr, {});
    platform.SetFolder(Folder().string());
    auto game = std::make_unique<zanthor::Vorx>(platform);
    game->LoadRecord();
    game->SaveRecord();
  }
  std::ifstream in(file, std::ios::binary);
  const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  const int32_t wait = Int32At(data, size);
  const int32_t high = size > 4 ? Int32At(data + 4, size - 4) : 0;
  const int32_t saved_wait = wait >= 0 ? wait : 0;  // a negative speed is no delay
  Check(back.size() == (size > 8 ? size : 8), "the file has another length");
  Check(Int32At(reinterpret_cast<const uint8_t*>(back.data()), 4) == saved_wait,
        "the speed written back differs");
  Check(Int32At(reinterpret_cast<const uint8_t*>(back.data()) + 4, 4) == high,
        "the high score written back differs");
  for (size_t i = 8; i < size; ++i) {
    Check(static_cast<uint8_t>(back[i]) == data[i], "a byte after the record changed");
  }
  return 0;
}
