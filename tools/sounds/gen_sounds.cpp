// Writes the game's sounds into a folder: the four effects and the background tune.
//
//   gen_sounds FOLDER
//
// Extend.wav, bomb.wav, shot.wav and soul.wav are 16-bit mono PCM at 44100 Hz, made by
// the synthesis code in effects.cpp; bgm.mid is the score in tune.cpp as a MIDI file.
#include <cstdio>
#include <string>

#include "effects.h"
#include "tune.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_sounds FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::string error;
  const std::vector<uint8_t> tune = sounds::MakeTune(error);
  if (tune.empty()) {
    std::fprintf(stderr, "gen_sounds: the score is wrong: %s\n", error.c_str());
    return 1;
  }
  bool ok = sounds::WriteWav(dir + "/Extend.wav", sounds::MakeExtend()) &&
            sounds::WriteWav(dir + "/bomb.wav", sounds::MakeBomb()) &&
            sounds::WriteWav(dir + "/shot.wav", sounds::MakeShot()) &&
            sounds::WriteWav(dir + "/soul.wav", sounds::MakeSoul());
  if (ok) {
    std::FILE* f = std::fopen((dir + "/bgm.mid").c_str(), "wb");
    ok = f != nullptr && std::fwrite(tune.data(), 1, tune.size(), f) == tune.size();
    if (f != nullptr && std::fclose(f) != 0) ok = false;
  }
  if (!ok) std::fprintf(stderr, "gen_sounds: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
