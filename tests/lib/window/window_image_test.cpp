// The window image kept up to date in a picture elsewhere (a locked texture, the window's
// surface): after every present, every change of a control and every loss, the picture is
// the window as composing all of it from scratch shows it, and nothing outside the
// rectangle the update names, nor outside the changed cells and the rest it says, is
// touched.
#include "lib/window/window_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "control_looks.h"

namespace zanthor {
namespace {

// A stand-in for the fonts: a bar per character, clipped to the box and the target.
class BarPainter : public TextPainter {
 public:
  void DrawText(Surface& target, int32_t x, int32_t y, int32_t w, int32_t h, FontId /*font*/,
                uint32_t color, Align /*align*/, std::string_view utf8) override {
    for (size_t i = 0; i < utf8.size(); ++i) {
      const int32_t bx = x + 1 + 3 * static_cast<int32_t>(i);
      const int32_t top = y + 1 + static_cast<unsigned char>(utf8[i]) % 4;
      for (int32_t py = std::max(0, top); py < std::min({target.height, y + h - 1}); ++py) {
        for (int32_t px = std::max(0, bx); px < std::min({target.width, bx + 2, x + w}); ++px) {
          target.Row(py)[px] = color;
        }
      }
    }
  }
};

Surface Pattern(uint32_t seed) {
  Surface s;
  s.Resize(kPlayfieldWidth, kPlayfieldHeight);
  for (size_t i = 0; i < s.pixels.size(); ++i) {
    s.pixels[i] = static_cast<uint32_t>((i * 2654435761u + seed * 40503u) & 0xFFFFFF);
  }
  return s;
}

// The window composed from scratch, the plain way: black, labels, playfield, boxes.
Surface Reference(const test::ControlLooks& g, const Surface& playfield, TextPainter& painter) {
  Surface s;
  s.Resize(kWindowWidth, kWindowHeight);
  auto draw = [&](int i) {
    const ControlDesign& d = kLayout[static_cast<size_t>(i)];
    const ControlState& c = g.Control(static_cast<ControlId>(i));
    if (!c.visible) return;
    if (d.has_background) {
      for (int32_t y = std::max<int32_t>(0, d.y); y < std::min<int32_t>(kWindowHeight, d.y + d.h); ++y) {
        for (int32_t x = std::max<int32_t>(0, d.x); x < std::min<int32_t>(kWindowWidth, d.x + d.w); ++x) {
          s.Row(y)[x] = d.background;
        }
      }
    }
    painter.DrawText(s, d.x, d.y, d.w, d.h, d.font, c.color, d.align, c.text.view());
  };
  for (int i = 0; i < kControlCount; ++i) {
    if (kLayout[static_cast<size_t>(i)].is_label) draw(i);
  }
  for (int32_t y = 0; y < kPlayfieldHeight; ++y) {
    std::copy_n(playfield.Row(y), kPlayfieldWidth, s.Row(y + kDisplayTop) + kDisplayLeft);
  }
  for (int i = 0; i < kControlCount; ++i) {
    if (!kLayout[static_cast<size_t>(i)].is_label) draw(i);
  }
  return s;
}

// A picture inside a larger buffer with a margin of its own colour, as a locked texture
// or a window surface with bars may lie.
struct Target {
  static constexpr int32_t kPitch = kWindowWidth + 13, kLeft = 5, kTop = 3;
  static constexpr uint32_t kMargin = 0xAB000000u;
  std::vector<uint32_t> buffer =
      std::vector<uint32_t>(static_cast<size_t>(kPitch) * (kWindowHeight + 2 * kTop), kMargin);
  PixelView View() { return PixelView{buffer.data() + kTop * kPitch + kLeft, kPitch}; }
  uint32_t At(int32_t x, int32_t y) { return View().Row(y)[x]; }
  void Scribble(const Rect& r) {
    for (int32_t y = r.y; y < r.y + r.h; ++y) {
      for (int32_t x = r.x; x < r.x + r.w; ++x) View().Row(y)[x] = 0x123456;
    }
  }
  bool MarginIntact() const {
    for (size_t i = 0; i < buffer.size(); ++i) {
      const auto row = static_cast<int32_t>(i) / kPitch - kTop;
      const auto col = static_cast<int32_t>(i) % kPitch - kLeft;
      const bool inside = row >= 0 && row < kWindowHeight && col >= 0 && col < kWindowWidth;
      if (!inside && buffer[i] != kMargin) return false;
    }
    return true;
  }
};

Rect PlaceOf(ControlId id) {
  const ControlDesign& d = Design(id);
  const int32_t x0 = std::max<int32_t>(0, d.x), y0 = std::max<int32_t>(0, d.y);
  return {x0, y0, std::min<int32_t>(kWindowWidth, d.x + d.w) - x0,
          std::min<int32_t>(kWindowHeight, d.y + d.h) - y0};
}

TEST(WindowImageUpdate, KeepsAPictureElsewhereAsTheWholeWindowWouldShow) {
  test::ControlLooks g;
  g.ShowTitle();  // the title's three boxes lie over the playfield, two of them overlapping
  BarPainter painter;
  WindowImage image;
  image.SetPainter(&painter);
  image.SnapshotAll(g.Controls());
  Target target;

  Surface presented = Pattern(0);  // what the player saw last
  Surface display = presented;     // what the game's display holds now
  auto hide = [&](ControlId id) {
    g.SetVisible(id, false);
    image.Hide(id);
  };
  auto show = [&](ControlId id) {
    g.SetVisible(id, true);
    image.Snapshot(id, g.Control(id));
  };
  // A present that changed only some cells of the playfield, and says which.
  PlayfieldChanges changes;
  auto patch = [&](int32_t x, int32_t y, int32_t w, int32_t h, uint32_t seed) {
    const Surface other = Pattern(seed);
    for (int32_t py = std::max(y, 0); py < std::min(y + h, kPlayfieldHeight); ++py) {
      for (int32_t px = std::max(x, 0); px < std::min(x + w, kPlayfieldWidth); ++px) {
        display.Row(py)[px] = other.At(px, py);
      }
    }
    changes.Mark(x, y, w, h);
  };
  const Rect ready = PlaceOf(ControlId::GETREADY);
  struct Step {
    const char* what;
    std::function<void()> act;
    bool present;
    bool partial = false;  // the present says what changed
    bool cells = false;    // and the update writes those cells one by one
  };
  const std::vector<Step> steps = {
      {"the first showing, from the display as it is", [] {}, false},
      {"a present under the title's boxes", [&] { display = Pattern(1); }, true},
      {"the score changes between presents", [&] { g.SetText(ControlId::Score, "1234"); image.Snapshot(ControlId::Score, g.Control(ControlId::Score)); }, false},
      {"another present", [&] { display = Pattern(2); }, true},
      // The game goes on drawing into its display; the player still sees the last present.
      {"a box leaves before the next present",
       [&] { display = Pattern(3); hide(ControlId::GETREADY); }, false},
      {"it comes back", [&] { show(ControlId::GETREADY); }, false},
      {"two overlapping boxes leave", [&] { hide(ControlId::ZANTHOR); hide(ControlId::GETREADY); }, false},
      {"both come back", [&] { show(ControlId::ZANTHOR); show(ControlId::GETREADY); }, false},
      {"and leave again", [&] { hide(ControlId::ZANTHOR); hide(ControlId::GETREADY); }, false},
      {"a box shows with a new text", [&] { g.SetText(ControlId::GETREADY, "PLAYER 1 GET READY"); show(ControlId::GETREADY); }, false},
      {"a present with one box left", [&] { display = Pattern(4); hide(ControlId::GETREADY); }, true},
      {"its text changes with the next present", [&] { display = Pattern(5); g.SetText(ControlId::COMMENT, "X"); image.Snapshot(ControlId::COMMENT, g.Control(ControlId::COMMENT)); }, true},
      {"a box of the panel shows, another leaves", [&] { show(ControlId::POINTdisp); hide(ControlId::Mshp); }, false},
      {"something drew over the speed box",
       [&] { target.Scribble(PlaceOf(ControlId::wait)); image.Damage(ControlId::wait); }, false},
      {"the picture is lost; the display still holds the last present",
       [&] { display = presented; target.Scribble({0, 0, kWindowWidth, kWindowHeight}); image.Repaint(); }, false},
      {"a present of the same display", [] {}, true},
      {"nothing changed", [] {}, false},
      {"a present that changed two places", [&] { patch(5, 7, 30, 20, 10); patch(300, 200, 64, 64, 11); }, true, true, true},
      {"a present that changed nothing", [] {}, true, true},
      {"a present that changed a place under a box",
       [&] { show(ControlId::GETREADY); patch(ready.x - kDisplayLeft + 3, ready.y - kDisplayTop + 2, 20, 5, 12); }, true, true},
      {"the same box over changes beside it", [&] { patch(ready.x - kDisplayLeft - 40, ready.y - kDisplayTop, 30, 10, 13); }, true, true},
      {"its text changes with a present of changes elsewhere",
       [&] { g.SetText(ControlId::GETREADY, "ROUND 2"); image.Snapshot(ControlId::GETREADY, g.Control(ControlId::GETREADY)); patch(0, 0, 16, 16, 16); }, true, true},
      {"a present with changes as the box leaves", [&] { hide(ControlId::GETREADY); patch(0, 400, 576, 48, 14); }, true, true},
      {"the whole playfield marked", [&] { patch(-10, -10, 700, 500, 15); }, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    const std::vector<uint32_t> before = target.buffer;
    const PlayfieldChanges* changed = step.partial ? &changes : nullptr;
    const Rect named = image.Changes(step.present, changed);
    Rect besides;
    bool by_cells = false;
    const Rect wrote = image.Update(target.View(), step.present ? &display : nullptr,
                                          display, changed, &besides, &by_cells);
    if (step.present) presented = display;
    // Where the update may have written, as it says: its cells one by one, and the rest.
    std::vector<uint8_t> may(size_t{kWindowWidth} * kWindowHeight, 0);
    const auto allow = [&](int32_t x0, int32_t y0, int32_t w, int32_t h) {
      for (int32_t y = y0; y < y0 + h; ++y) {
        for (int32_t x = x0; x < x0 + w; ++x) may[static_cast<size_t>(y * kWindowWidth + x)] = 1;
      }
    };
    allow(besides.x, besides.y, besides.w, besides.h);
    if (by_cells) {
      changes.ForEachRect([&](const Rect& r) {
        allow(r.x + kDisplayLeft, r.y + kDisplayTop, r.w, r.h);
      });
    } else {
      EXPECT_EQ(besides, wrote);
    }
    if (step.cells) {
      EXPECT_TRUE(by_cells);
    }
    changes.Clear();
    EXPECT_EQ(wrote, named);

    const Surface want = Reference(g, presented, painter);
    int wrong = 0, outside = 0;
    for (int32_t y = 0; y < kWindowHeight; ++y) {
      for (int32_t x = 0; x < kWindowWidth; ++x) {
        if (target.At(x, y) != want.At(x, y)) ++wrong;
        const bool in = x >= wrote.x && x < wrote.x + wrote.w && y >= wrote.y && y < wrote.y + wrote.h;
        const size_t at = static_cast<size_t>((y + Target::kTop) * Target::kPitch + x + Target::kLeft);
        const bool said = may[static_cast<size_t>(y * kWindowWidth + x)] != 0;
        if ((!in || !said) && target.buffer[at] != before[at]) ++outside;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(target.MarginIntact());
    Surface shown;
    image.CopyShown(target.View(), shown);
    EXPECT_TRUE(shown.pixels == want.pixels);
  }
}

TEST(WindowImageUpdate, WritesOnlyWhatChanged) {
  test::ControlLooks g;
  WindowImage image;
  image.SnapshotAll(g.Controls());
  Target target;
  const Surface display = Pattern(7);
  const Rect whole{0, 0, kWindowWidth, kWindowHeight};
  EXPECT_EQ(image.Update(target.View(), nullptr, display), whole);  // the first time: all of it
  EXPECT_TRUE(image.Update(target.View(), nullptr, display).Empty());
  EXPECT_EQ(image.Update(target.View(), &display, display),
            (Rect{kDisplayLeft, kDisplayTop, kPlayfieldWidth, kPlayfieldHeight}));
  g.SetText(ControlId::HighSc, "99");
  image.Snapshot(ControlId::HighSc, g.Control(ControlId::HighSc));
  EXPECT_EQ(image.Update(target.View(), nullptr, display), PlaceOf(ControlId::HighSc));
  // A lost picture without a present takes its playfield from the display as it is.
  image.Repaint();
  const Surface later = Pattern(8);
  EXPECT_EQ(image.Update(target.View(), nullptr, later), whole);
  EXPECT_EQ(target.At(kDisplayLeft + 100, 300), later.At(100, 300));
}

TEST(WindowImageLayout, EveryBoxOverThePlayfieldPaintsItsPlace) {
  EXPECT_TRUE(BoxesOverPlayfieldAreOpaque(kLayout));
  auto layout = kLayout;
  layout[static_cast<size_t>(ControlId::Label1)].x = 200;  // a label behind the playfield
  layout[static_cast<size_t>(ControlId::Label1)].has_background = false;
  EXPECT_TRUE(BoxesOverPlayfieldAreOpaque(layout));
  layout[static_cast<size_t>(ControlId::GETREADY)].has_background = false;
  EXPECT_FALSE(BoxesOverPlayfieldAreOpaque(layout));
  layout = kLayout;
  layout[static_cast<size_t>(ControlId::Mshp)].has_background = false;  // in the panel
  EXPECT_TRUE(BoxesOverPlayfieldAreOpaque(layout));
  layout[static_cast<size_t>(ControlId::Mshp)].x = 40;  // now reaching into the playfield
  EXPECT_FALSE(BoxesOverPlayfieldAreOpaque(layout));
}

}  // namespace
}  // namespace zanthor
