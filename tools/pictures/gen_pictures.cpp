// Writes the game's pictures into a folder: the colour and mask tile sheets, the round
// background, the black screen and the window icon.
//
//   gen_pictures FOLDER
//
// The sheets are grids of 32 x 32 tiles, 8 to a row; tile n sits at (32 (n mod 8), 32 (n / 8)).
// The mask is white where a tile is opaque and black elsewhere; the colour sheet holds the
// tile's colours where it is opaque and white elsewhere, so that OR-ing the mask and then
// AND-ing the colours onto the playfield leaves the transparent pixels untouched.
#include <cstdio>
#include <fstream>
#include <string>

#include "art.h"
#include "backdrop.h"
#include "platform/media/bmp.h"
#include "sprites.h"

using zanthor::Surface;

namespace {

constexpr int kSheetW = 256, kSheetH = 224;
constexpr int kFieldW = 576, kFieldH = 448;
constexpr uint32_t kIconKey = 0xFF00FF;  // the icon's transparent colour

struct Sheets {
  Surface colour, mask;
  Sheets() {
    colour.Resize(kSheetW, kSheetH);
    mask.Resize(kSheetW, kSheetH);
    for (auto& p : colour.pixels) p = zanthor::kWhite;
    for (auto& p : mask.pixels) p = zanthor::kBlack;
  }
  // Copies `img` with its top-left corner at (x, y) of both sheets.
  void Put(const art::Image& img, int x, int y) {
    for (int j = 0; j < img.h; ++j) {
      for (int i = 0; i < img.w; ++i) {
        const bool on = img.On(i, j);
        colour.Row(y + j)[x + i] = on ? img.At(i, j) : zanthor::kWhite;
        mask.Row(y + j)[x + i] = on ? zanthor::kWhite : zanthor::kBlack;
      }
    }
  }
  void PutTile(int tile, const art::Image& img, int dx = 0, int dy = 0) {
    Put(img, 32 * (tile % 8) + dx, 32 * (tile / 8) + dy);
  }
};

// Cuts a 64 x 64 picture into four tiles, given as top-left, top-right, bottom-left,
// bottom-right.
void PutBlock(Sheets& sheets, const art::Image& img, int tl, int tr, int bl, int br) {
  const int tiles[4] = {tl, tr, bl, br};
  for (int q = 0; q < 4; ++q) {
    art::Image part(32, 32);
    for (int j = 0; j < 32; ++j) {
      for (int i = 0; i < 32; ++i) {
        const int sx = i + 32 * (q % 2), sy = j + 32 * (q / 2);
        if (img.On(sx, sy)) part.Set(i, j, img.At(sx, sy));
      }
    }
    sheets.PutTile(tiles[q], part);
  }
}

// The ship's tiles by facing, in eighths of a turn clockwise from straight up.
struct Facing {
  int tile;
  int eighths;
};
constexpr Facing kFacings[] = {
    {15, 0},  // up
    {36, 1},  // up-right
    {32, 2},  // right
    {37, 3},  // down-right
    {7, 4},   // down
    {35, 5},  // down-left
    {33, 6},  // left
    {34, 7},  // up-left
};

Sheets DrawSheets() {
  Sheets s;
  PutBlock(s, art::DrawDrone(), 1, 2, 9, 10);
  PutBlock(s, art::DrawHunter(), 3, 4, 11, 12);
  PutBlock(s, art::DrawSentinel(), 5, 6, 13, 14);
  PutBlock(s, art::DrawDreadnought(), 43, 44, 51, 52);
  PutBlock(s, art::DrawExplosion(0), 16, 17, 24, 25);
  PutBlock(s, art::DrawExplosion(1), 18, 19, 26, 27);
  PutBlock(s, art::DrawExplosion(2), 20, 21, 28, 29);
  PutBlock(s, art::DrawExplosion(3), 22, 23, 30, 31);
  PutBlock(s, art::DrawWreck(), 41, 42, 49, 50);
  for (const Facing& f : kFacings) {
    s.PutTile(f.tile, art::DrawShip(static_cast<float>(f.eighths) * art::kPi / 4));
  }
  // The bullet tile is drawn one random quarter at a time: four sparks of one shot.
  for (int q = 0; q < 4; ++q) s.PutTile(8, art::DrawBulletSpark(q), 16 * (q % 2), 16 * (q / 2));
  s.PutTile(38, art::DrawAimSight());
  s.PutTile(39, art::DrawTargetReticle());
  s.PutTile(40, art::DrawShot());
  s.PutTile(45, art::DrawReflector());
  s.PutTile(46, art::DrawSpareShip());
  s.PutTile(47, art::DrawStarMedal());
  s.PutTile(48, art::DrawSoul());
  return s;
}

Surface DrawIcon() {
  const art::Image ship = art::DrawShipIcon(32);
  Surface icon;
  icon.Resize(32, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) icon.Row(y)[x] = ship.On(x, y) ? ship.At(x, y) : kIconKey;
  }
  return icon;
}

bool Write(const std::string& path, const Surface& s) {
  std::ofstream out(path, std::ios::binary);
  const std::string data = zanthor::EncodeBmp(s);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_pictures FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  const Sheets sheets = DrawSheets();
  Surface black;
  black.Resize(kFieldW, kFieldH);
  for (auto& p : black.pixels) p = zanthor::kBlack;
  const bool ok = Write(dir + "/vorx.bmp", sheets.colour) &&
                  Write(dir + "/vorxm.bmp", sheets.mask) &&
                  Write(dir + "/back.bmp", art::DrawBackdrop(kFieldW, kFieldH)) &&
                  Write(dir + "/black.bmp", black) && Write(dir + "/zanthor-icon.bmp", DrawIcon());
  if (!ok) std::fprintf(stderr, "gen_pictures: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
