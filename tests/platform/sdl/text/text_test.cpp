// The window's text: the faces fontconfig finds for the game's font names, and what the
// painter draws with them. Skipped only where no font can be opened at all.
#include "platform/sdl/text/sdl_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "lib/window/window_image.h"
#include "control_looks.h"

namespace zanthor {
namespace {

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    painter = FontPainter::Create(error);
    if (!painter) GTEST_SKIP() << "no fonts: " << error;
  }
  std::unique_ptr<FontPainter> painter;
};

struct Ink {
  int count = 0, partial = 0;  // lit pixels, and those only partly lit
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  uint32_t brightest = 0;
};

Ink InkOf(const Surface& s, uint32_t background = kBlack) {
  Ink ink;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const uint32_t p = s.At(x, y);
      if (p == background) continue;
      ++ink.count;
      ink.x0 = std::min(ink.x0, x);
      ink.y0 = std::min(ink.y0, y);
      ink.x1 = std::max(ink.x1, x);
      ink.y1 = std::max(ink.y1, y);
      if ((p & 0xFF) > (ink.brightest & 0xFF)) ink.brightest = p;
      if ((p & 0xFF) != 0xFF) ++ink.partial;
    }
  }
  return ink;
}

Surface Blank(int w, int h, uint32_t color = kBlack) {
  Surface s;
  s.Resize(w, h);
  std::fill(s.pixels.begin(), s.pixels.end(), color);
  return s;
}

TEST_F(TextTest, EveryFontDrawsTextInsideItsBox) {
  for (int i = 0; i < kFontCount; ++i) {
    const auto font = static_cast<FontId>(i);
    const FontFace& face = painter->Face(font);
    SCOPED_TRACE(testing::Message()
                 << FontFamilyName(font) << " " << FontWeight(font) << " -> " << face.file);
    Surface s = Blank(300, 80);
    painter->DrawText(s, 10, 10, 280, 60, font, 0xC0FFFF, Align::Left, "ROUND 0123");
    const Ink ink = InkOf(s);
    EXPECT_GT(ink.count, 40);
    if (face.crisp) {
      EXPECT_EQ(ink.partial, 0);  // whole pixels only
    } else {
      EXPECT_GT(ink.partial, 10);  // smoothed edges
    }
    EXPECT_EQ(ink.brightest, 0xC0FFFFu);  // full coverage is the text's colour
    EXPECT_GE(ink.x0, 10);
    EXPECT_GE(ink.y0, 10);
    EXPECT_LT(ink.x1, 290);
    EXPECT_LT(ink.y1, 70);
    // A line's height follows the face's size, which is never larger than asked.
    EXPECT_LE(face.pixel_size, FontPixelSize(font));
    EXPECT_GE(face.pixel_size, FontPixelSize(font) * 3 / 4);
    EXPECT_GE(painter->LineHeight(font), face.pixel_size);
    EXPECT_LE(painter->LineHeight(font), 2 * face.pixel_size);
  }
}

TEST_F(TextTest, TheGameNamesFindTheirFaces) {
  const FontFace& semi = painter->Face(FontId::Bookman10Semi);
  const FontFace& light = painter->Face(FontId::Bookman10Light);
  EXPECT_EQ(painter->Face(FontId::Mincho11Bold).pixel_size, 15);
  EXPECT_EQ(painter->Face(FontId::WindowDefault).pixel_size, 12);
  if (semi.family.find("Bookman") != std::string::npos) {
    // Its own semi-bold face, and the regular one for light.
    EXPECT_FALSE(semi.synthetic_bold);
    EXPECT_NE(semi.file, light.file);
  }
  namespace fs = std::filesystem;
  if (fs::exists("/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf")) {
    const FontFace& mincho = painter->Face(FontId::Mincho11Bold);
    EXPECT_EQ(fs::path(mincho.file).filename(), "ipamp.ttf");
    EXPECT_TRUE(mincho.synthetic_bold);  // the family has no bold face
  }
  if (fs::exists("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf")) {
    EXPECT_EQ(fs::path(painter->Face(FontId::WindowDefault).file).filename(), "ipagp.ttf");
  }
}

TEST_F(TextTest, ThePanelsWordsEndLeftOfThePlayfield) {
  // Whatever face stands in, each label's word shows whole beside the playfield (the speed
  // label alone runs under it, as it always did).
  for (const ControlDesign& d : kLayout) {
    if (!d.is_label || d.font == FontId::WindowDefault) continue;
    SCOPED_TRACE(d.name);
    Surface s = Blank(kContentWidth, kPlayfieldHeight);
    painter->DrawText(s, d.x, d.y, d.w, d.h, d.font, kWhite, d.align, d.initial_text);
    const Ink ink = InkOf(s);
    EXPECT_GT(ink.count, 0);
    EXPECT_LT(ink.x1, kDisplayLeft - 1);
  }
}

TEST_F(TextTest, TheGamesOwnFontFilesDrawAsTheSystemsFacesDo) {
  // Windows and the browser draw with the font files that come with the game; where the
  // system has the same faces, every text comes out the same, pixel for pixel.
  std::string error;
  auto own = FontPainter::CreateFromFolder(std::string(ZANTHOR_BUILD_DIR) + "/fonts/", error);
  ASSERT_TRUE(own) << error;
  for (int i = 0; i < kFontCount; ++i) {
    const auto font = static_cast<FontId>(i);
    SCOPED_TRACE(testing::Message() << FontFamilyName(font) << " " << FontWeight(font) << ": "
                                    << painter->Face(font).file << " / " << own->Face(font).file);
    EXPECT_EQ(own->Face(font).pixel_size, painter->Face(font).pixel_size);
    EXPECT_EQ(own->LineHeight(font), painter->LineHeight(font));
    for (const char* text :
         {"SCORE ROUND 0123456789", "PUSH [Ctrl] TO START", "EXTEND 10000PTS AND EVERY 40000PTS.",
          "\xE9\x80\x9F\xE5\xBA\xA6(WAIT) 1.5"}) {
      Surface a = Blank(420, 60, 0x202020);
      Surface b = Blank(420, 60, 0x202020);
      painter->DrawText(a, 4, 4, 412, 52, font, 0xFFFFC0, Align::Left, text);
      own->DrawText(b, 4, 4, 412, 52, font, 0xFFFFC0, Align::Left, text);
      EXPECT_TRUE(a.pixels == b.pixels) << text;
    }
  }
}

TEST_F(TextTest, AlignsInTheBoxAndCentresTheLine) {
  const FontId font = FontId::Bookman10Semi;
  auto ink_of = [&](Align align) {
    Surface s = Blank(200, 40);
    painter->DrawText(s, 20, 5, 160, 30, font, kWhite, align, "SCORE");
    return InkOf(s);
  };
  const Ink left = ink_of(Align::Left), right = ink_of(Align::Right),
            centre = ink_of(Align::Center);
  EXPECT_LE(left.x0 - 20, 2);
  EXPECT_LE(179 - right.x1, 3);
  EXPECT_GE(179 - right.x1, 0);
  EXPECT_LE(std::abs((centre.x0 - 20) - (179 - centre.x1)), 3);
  EXPECT_EQ(left.x1 - left.x0, right.x1 - right.x0);  // the same text, moved
  // Capitals sit about the middle of the box's 30 rows.
  EXPECT_LE(std::abs((left.y0 - 5) - (34 - left.y1)), 4);

  // The caret's places run from the text's start to its end.
  const int32_t start = painter->CaretX(20, 160, font, Align::Right, "SCORE", 0);
  const int32_t end = painter->CaretX(20, 160, font, Align::Right, "SCORE", 5);
  EXPECT_EQ(end, 179);  // right-aligned text ends one pixel before the edge
  EXPECT_LE(std::abs(start - right.x0), 2);
  EXPECT_LT(start, painter->CaretX(20, 160, font, Align::Right, "SCORE", 1));
  EXPECT_EQ(painter->CaretX(20, 160, font, Align::Right, "SCORE", 99), end);
}

TEST_F(TextTest, ClipsToTheBoxAndTheTarget) {
  Surface s = Blank(60, 20);
  // Hanging out to the left of the target, as the score box does.
  painter->DrawText(s, -8, 0, 57, 18, FontId::WindowDefault, kWhite, Align::Left, "88888888888");
  const Ink ink = InkOf(s);
  EXPECT_GT(ink.count, 0);
  EXPECT_LE(ink.x0, 1);   // the cut-off digit shows its right side
  EXPECT_LE(ink.x1, 48);  // nothing right of the box
  EXPECT_LE(ink.y1, 17);
}

TEST_F(TextTest, BlendsWithWhatLiesUnder) {
  const uint32_t grey = 0x404040;
  Surface s = Blank(100, 30, grey);
  painter->DrawText(s, 0, 0, 100, 30, FontId::Mincho11Bold, 0xFFFF00, Align::Center, "GET READY");
  bool between = false;
  for (uint32_t p : s.pixels) {
    const uint32_t r = p >> 16, b = p & 0xFF;
    EXPECT_GE(r, 0x40u);
    EXPECT_LE(b, 0x40u);  // blue only fades from the grey towards the text's none
    if (r > 0x40 && r < 0xFF) between = true;
  }
  EXPECT_TRUE(between);
}

TEST_F(TextTest, ShowsTheSpeedLabelsKanji) {
  Surface s = Blank(60, 20);
  painter->DrawText(s, 0, 0, 60, 20, FontId::WindowDefault, kWhite, Align::Left,
                    "\xE9\x80\x9F\xE5\xBA\xA6");  // 速度
  const Ink ink = InkOf(s);
  EXPECT_GT(ink.count, 40);
  EXPECT_GE(ink.x1 - ink.x0, 18);  // two wide characters
}

// On the title the message box lies over the speed label's end, as the layout places them:
// the letters it covers are covered whole (set on the baseline of the system's own face the
// label is laid out for), with no feet of them left showing below the box.
TEST_F(TextTest, TheMessageBoxCoversTheSpeedLabelsLastLettersWhole) {
  const ControlDesign& label = Design(ControlId::Spd);
  const ControlDesign& box = Design(ControlId::COMMENT);
  Surface s = Blank(kContentWidth, kPlayfieldHeight);
  painter->DrawText(s, label.x, label.y, label.w, label.h, label.font, kWhite, label.align,
                    label.initial_text);
  int beside = 0;
  for (int32_t y = label.y; y < label.y + label.h; ++y) {
    for (int32_t x = label.x; x < kDisplayLeft; ++x) {
      if (s.At(x, y) == kBlack) continue;
      if (x < box.x) {
        ++beside;
      } else {
        EXPECT_TRUE(y >= box.y && y < box.y + box.h) << "ink left at " << x << ", " << y;
      }
    }
  }
  EXPECT_GT(beside, 60);  // 速度( and W show
}

// The window image, composed piece by piece while only the playfield changes, stays
// the picture that composing everything from scratch gives.
TEST_F(TextTest, WindowImageRecomposesOnlyThePlayfieldToTheSamePicture) {
  test::ControlLooks g;
  g.ShowTitle();  // the title's boxes lie over the playfield
  Surface display = Blank(kPlayfieldWidth, kPlayfieldHeight);
  auto paint = [&display](uint32_t seed) {
    for (size_t i = 0; i < display.pixels.size(); ++i) {
      display.pixels[i] = static_cast<uint32_t>((i * 2654435761u + seed) & 0xFFFFFF);
    }
  };
  WindowImage piecewise;
  piecewise.SetPainter(painter.get());
  piecewise.SnapshotAll(g.Controls());
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    paint(frame);
    piecewise.SetDisplay(display);
    if (frame == 3) {
      g.SetText(ControlId::Score, "1234");  // a box of the panel changes too
      EXPECT_TRUE(piecewise.Snapshot(ControlId::Score, g.Control(ControlId::Score)));
      EXPECT_FALSE(piecewise.Snapshot(ControlId::Score, g.Control(ControlId::Score)));
    }
    const Surface& got = piecewise.Compose();
    WindowImage whole;
    whole.SetPainter(painter.get());
    whole.SnapshotAll(g.Controls());
    whole.SetDisplay(display);
    const Surface& want = whole.Compose();
    ASSERT_TRUE(got.pixels == want.pixels) << "frame " << frame;
  }
}

}  // namespace
}  // namespace zanthor
