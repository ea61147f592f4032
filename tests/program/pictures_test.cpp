// The picture generator: runs it into a fresh folder and checks what the game relies on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/media/bmp.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using zanthor::Surface;

const char* const kFiles[] = {"vorx.bmp", "vorxm.bmp", "back.bmp", "black.bmp", "zanthor-icon.bmp"};

int RunGenerator(const fs::path& folder) {
  const std::string command =
      std::string("\"") + ZANTHOR_BUILD_DIR + "/gen_pictures\" \"" + folder.string() + "\"";
  return std::system(command.c_str());
}

using zanthor::test::ReadBytes;

float Luma(uint32_t c) {
  return (0.299f * static_cast<float>((c >> 16) & 0xFF) +
          0.587f * static_cast<float>((c >> 8) & 0xFF) + 0.114f * static_cast<float>(c & 0xFF)) /
         255.0f;
}

// One sprite's area of the sheets: tile n's corner and the size in pixels.
struct Block {
  int tile;
  int size;
  int dx = 0;
  int dy = 0;
  int X() const { return 32 * (tile % 8) + dx; }
  int Y() const { return 32 * (tile / 8) + dy; }
};

// Every picture the game draws: the 64 x 64 sprites by their top-left tile, the one-tile
// sprites, and the four 16 x 16 quarters of the bullet tile.
std::vector<Block> SpriteBlocks() {
  std::vector<Block> blocks;
  for (int tl : {1, 3, 5, 16, 18, 20, 22, 41, 43}) blocks.push_back({tl, 64});
  for (int t : {7, 15, 32, 33, 34, 35, 36, 37, 38, 39, 40, 45, 46, 47, 48})
    blocks.push_back({t, 32});
  for (int q = 0; q < 4; ++q) blocks.push_back({8, 16, 16 * (q % 2), 16 * (q / 2)});
  return blocks;
}

class PicturesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new zanthor::test::TempFolder("pictures");
    status_ = RunGenerator(*folder_);
    pictures_ = new Surface[std::size(kFiles)];
    for (size_t i = 0; i < std::size(kFiles); ++i) {
      std::string error;
      loaded_ &= zanthor::LoadBmpFile((*folder_ / kFiles[i]).string(), pictures_[i], error);
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete[] pictures_;
  }
  void SetUp() override {
    ASSERT_EQ(status_, 0);
    ASSERT_TRUE(loaded_);
  }
  static const Surface& Colour() { return pictures_[0]; }
  static const Surface& Mask() { return pictures_[1]; }
  static const Surface& Back() { return pictures_[2]; }
  static const Surface& Black() { return pictures_[3]; }
  static const Surface& Icon() { return pictures_[4]; }
  static bool Opaque(int x, int y) { return Mask().At(x, y) == zanthor::kWhite; }

  static zanthor::test::TempFolder* folder_;
  static int status_;
  static bool loaded_;
  static Surface* pictures_;
};

zanthor::test::TempFolder* PicturesTest::folder_ = nullptr;
int PicturesTest::status_ = -1;
bool PicturesTest::loaded_ = true;
Surface* PicturesTest::pictures_ = nullptr;

TEST_F(PicturesTest, SheetsFollowTheMaskEncoding) {
  ASSERT_GE(Colour().width, 256);
  ASSERT_GE(Colour().height, 224);
  ASSERT_EQ(Mask().width, Colour().width);
  ASSERT_EQ(Mask().height, Colour().height);
  for (int y = 0; y < Mask().height; ++y) {
    for (int x = 0; x < Mask().width; ++x) {
      const uint32_t m = Mask().At(x, y);
      ASSERT_TRUE(m == zanthor::kWhite || m == zanthor::kBlack) << "mask at " << x << "," << y;
      if (m == zanthor::kBlack) {
        ASSERT_EQ(Colour().At(x, y), zanthor::kWhite)
            << "colour under clear mask at " << x << "," << y;
      }
    }
  }
}

TEST_F(PicturesTest, EveryPictureTheGameDrawsHasOpaquePixels) {
  for (int tile = 1; tile <= 52; ++tile) {
    int opaque = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) opaque += Opaque(32 * (tile % 8) + x, 32 * (tile / 8) + y);
    }
    EXPECT_GT(opaque, 0) << "tile " << tile;
  }
  // The bullet is drawn one quarter at a time, so each quarter must show a shot.
  for (const Block& b : SpriteBlocks()) {
    if (b.size != 16) continue;
    int opaque = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) opaque += Opaque(b.X() + x, b.Y() + y);
    }
    EXPECT_GE(opaque, 16) << "bullet quarter at " << b.dx << "," << b.dy;
  }
}

// Where a sprite meets the playfield its pixels are a dark outline, never a light fringe,
// and no sprite is cut off at the edge of its area.
TEST_F(PicturesTest, SpriteEdgesAreDark) {
  for (const Block& b : SpriteBlocks()) {
    auto inside = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < b.size && y < b.size && Opaque(b.X() + x, b.Y() + y);
    };
    for (int y = 0; y < b.size; ++y) {
      for (int x = 0; x < b.size; ++x) {
        if (!inside(x, y)) continue;
        const bool edge =
            !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
        if (!edge) continue;
        EXPECT_LT(Luma(Colour().At(b.X() + x, b.Y() + y)), 0.3f)
            << "tile " << b.tile << " pixel " << x << "," << y;
      }
    }
  }
}

TEST_F(PicturesTest, BackgroundsFillThePlayfield) {
  ASSERT_EQ(Back().width, 576);
  ASSERT_EQ(Back().height, 448);
  ASSERT_EQ(Black().width, 576);
  ASSERT_EQ(Black().height, 448);
  for (uint32_t p : Black().pixels) ASSERT_EQ(p, zanthor::kBlack);
  // The round background is a picture, dark enough for every sprite to stand out on it.
  float sum = 0;
  uint32_t first = Back().pixels[0];
  bool varied = false;
  for (uint32_t p : Back().pixels) {
    sum += Luma(p);
    varied |= p != first;
  }
  EXPECT_TRUE(varied);
  EXPECT_LT(sum / static_cast<float>(Back().pixels.size()), 0.1f);
}

TEST_F(PicturesTest, IconIsAShipOnTheTransparentColour) {
  ASSERT_EQ(Icon().width, 32);
  ASSERT_EQ(Icon().height, 32);
  int key = 0;
  for (uint32_t p : Icon().pixels) key += p == 0xFF00FF;
  EXPECT_GT(key, 100);
  EXPECT_GT(32 * 32 - key, 150);
  EXPECT_EQ(Icon().At(0, 31), 0xFF00FFu);
}

TEST_F(PicturesTest, OutputIsTheSameOnEveryRun) {
  const zanthor::test::TempFolder again("pictures-again");
  ASSERT_EQ(RunGenerator(again), 0);
  for (const char* name : kFiles) {
    EXPECT_EQ(ReadBytes(again / name), ReadBytes(*folder_ / name)) << name;
  }
}

TEST(PicturesCli, RefusesAMissingFolderArgument) {
  const std::string command = std::string("\"") + ZANTHOR_BUILD_DIR + "/gen_pictures\" 2>/dev/null";
  EXPECT_NE(std::system(command.c_str()), 0);
}

}  // namespace
