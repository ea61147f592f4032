/*
 * Keeps a picture of the window up to date by writing only the places that changed. Snapshot,
 * Hide, Damage and Repaint merely record what is stale, in pending_ and repaint_; Update then
 * works out the changed area, composes the cache if a look changed, paints, and clears the
 * records. With a presented playfield it copies cells and puts the boxes back over them; without
 * one it repairs the places of changed controls from the cache and from under_, the playfield kept
 * beneath the boxes. on_target_ remembers which boxes the picture shows, so that a box coming or
 * going can be told. Compose runs the same path on a picture of its own.
 */
#include "lib/window/window_image.h"

#include <algorithm>
#include <cstring>


namespace zanthor {
namespace {

constexpr Rect kWhole{0, 0, kWindowWidth, kWindowHeight};
constexpr Rect kPlayfield{kDisplayLeft, kDisplayTop, kPlayfieldWidth, kPlayfieldHeight};
constexpr int32_t kPlayfieldRight = kDisplayLeft + kPlayfieldWidth;
constexpr int32_t kPlayfieldBottom = kDisplayTop + kPlayfieldHeight;

Rect BoxOf(const ControlDesign& d) { return {d.x, d.y, d.w, d.h}; }

// A control's place on the window.
Rect PlaceOf(int i) { return Intersect(BoxOf(kLayout[static_cast<size_t>(i)]), kWhole); }

// The part of a box over the playfield that lies on it.
Rect OnPlayfield(int i) { return Intersect(PlaceOf(i), kPlayfield); }

// Sets of controls are 32-bit masks, with bit i for row i of kLayout.
constexpr uint32_t Bit(int i) { return 1u << i; }
static_assert(kControlCount <= 32);

// The text boxes that reach into the playfield: they show over it. (Labels lie behind it.)
uint32_t BoxesOverPlayfield() {
  // Worked out once, as the layout never changes. A few columns are enough to count: "wait" spans
  // columns 0 to 56 and the playfield starts at 50, so it is in the set.
  static const uint32_t mask = [] {
    uint32_t m = 0;
    for (int i = 0; i < kControlCount; ++i) {
      const ControlDesign& d = kLayout[static_cast<size_t>(i)];
      if (!d.is_label && !OnPlayfield(i).Empty()) m |= Bit(i);
    }
    return m;
  }();
  return mask;
}

// Rows of cells are short: a plain loop that the compiler vectorises beats the string
// instructions it would put in for a memcpy of a bounded size.
void CopyRow(uint32_t* __restrict to, const uint32_t* __restrict from, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    to[i] = from[i];
    to[i + 1] = from[i + 1];
    to[i + 2] = from[i + 2];
    to[i + 3] = from[i + 3];
  }
  for (; i < n; ++i) to[i] = from[i];
}

}  // namespace

bool BoxesOverPlayfieldAreOpaque(std::span<const ControlDesign> layout) {
  return std::none_of(layout.begin(), layout.end(), [](const ControlDesign& d) {
    return !d.is_label && !d.has_background && !Intersect(BoxOf(d), kPlayfield).Empty();
  });
}

// repaint_ starts out true, so the first update paints everything and no control needs marking
// here.
WindowImage::WindowImage() {
  cache_.Resize(kWindowWidth, kWindowHeight);
  under_.Resize(kPlayfieldWidth, kPlayfieldHeight);
  for (int i = 0; i < kControlCount; ++i) {
    const ControlDesign& d = kLayout[static_cast<size_t>(i)];
    shown_[static_cast<size_t>(i)] = {Text(d.initial_text), d.initially_visible, d.color};
  }
}

// The cache holds text drawn by the previous painter, so it is composed anew and every control's
// place is painted again. The painter is not owned and must stay valid while the cache may still
// be composed.
void WindowImage::SetPainter(TextPainter* painter) {
  painter_ = painter;
  cache_ready_ = false;
  pending_ = Bit(kControlCount) - 1;
}

bool WindowImage::Snapshot(ControlId id, const ControlState& c) {
  Shown& s = shown_[static_cast<size_t>(id)];
  // A control hidden before and after counts as unchanged whatever its text or colour, since
  // nothing of it shows. The new look is stored all the same.
  const bool changed =
      s.visible != c.visible || (c.visible && (s.color != c.color || !(s.text == c.text.view())));
  s = {c.text, c.visible, c.color};
  if (changed) {
    cache_ready_ = false;
    pending_ |= Bit(static_cast<int>(id));
  }
  return changed;
}

bool WindowImage::SnapshotAll(std::span<const ControlState, kControlCount> controls) {
  bool changed = false;
  for (int i = 0; i < kControlCount; ++i) {
    // The |= calls Snapshot for every control even after one has changed; a short-circuiting ||
    // would leave the later ones stale.
    changed |= Snapshot(static_cast<ControlId>(i), controls[static_cast<size_t>(i)]);
  }
  return changed;
}

void WindowImage::Hide(ControlId id) {
  Shown& s = shown_[static_cast<size_t>(id)];
  // Hiding a hidden control marks nothing, so repeated calls cost no painting.
  if (s.visible) {
    cache_ready_ = false;
    pending_ |= Bit(static_cast<int>(id));
  }
  s.visible = false;
}

// The cache stays valid, since the control's look is the same and only the picture was drawn over.
void WindowImage::Damage(ControlId id) { pending_ |= Bit(static_cast<int>(id)); }

void WindowImage::Repaint() { repaint_ = true; }

// The changed cells' bounds on the window.
static Rect ChangedPart(const PlayfieldChanges* changed) {
  // Playfield coordinates become window coordinates here; null stands for the whole playfield.
  if (changed == nullptr) return kPlayfield;
  const Rect b = changed->Bounds();
  return {b.x + kDisplayLeft, b.y + kDisplayTop, b.w, b.h};
}

// Null tells the callers to take the whole playfield. Update passes its filtered value on to
// functions that filter it again, which changes nothing because on_target_ and repaint_ are
// written only at its end.
const PlayfieldChanges* WindowImage::Effective(const PlayfieldChanges* changed) const {
  // A repaint, or a box come or gone over the playfield, takes the whole playfield.
  return repaint_ || on_target_ != Cover() ? nullptr : changed;
}

uint32_t WindowImage::CoverTouched(uint32_t cover, const PlayfieldChanges* changed) const {
  if (changed == nullptr) return cover;
  const Rect part = ChangedPart(changed);
  uint32_t touched = 0;
  for (int i = 0; i < kControlCount; ++i) {
    // A box is touched when a change lies under it or when its own look is pending; the others
    // keep both their pixels and their copy in under_. The test uses the bounds of all changes, so
    // a box may be redrawn without need but is not missed.
    if ((cover & Bit(i)) && ((pending_ & Bit(i)) || !Intersect(OnPlayfield(i), part).Empty())) {
      touched |= Bit(i);
    }
  }
  return touched;
}

Rect WindowImage::Changes(bool presenting, const PlayfieldChanges* changed) const {
  const Rect r = ChangesBesideCells(presenting, changed);
  // With a repaint pending the result is already the whole window; without a present no cells are
  // copied.
  if (repaint_ || !presenting) return r;
  return Union(r, ChangedPart(Effective(changed)));
}

Rect WindowImage::ChangesBesideCells(bool presenting, const PlayfieldChanges* changed) const {
  if (repaint_) return kWhole;
  changed = Effective(changed);
  Rect r;
  if (presenting) {
    // Without a list of cells the whole playfield counts as written beside them.
    if (changed == nullptr) r = kPlayfield;
    const uint32_t touched = CoverTouched(Cover(), changed);
    for (int i = 0; i < kControlCount; ++i) {
      if (touched & Bit(i)) r = Union(r, OnPlayfield(i));
    }
  }
  for (int i = 0; i < kControlCount; ++i) {
    if (pending_ & Bit(i)) r = Union(r, PlaceOf(i));
  }
  return r;
}

void WindowImage::DrawControl(ControlId id) {
  const ControlDesign& d = Design(id);
  const Shown& s = shown_[static_cast<size_t>(id)];
  if (!s.visible) return;
  if (d.has_background) {
    // The fill writes rows directly and has to be clipped: "Score" starts at x = -8 with width 57,
    // so columns 0 to 48 are filled. The painter below gets the unclipped box, so that the text is
    // aligned to the control's real edges.
    const Rect r = Intersect(BoxOf(d), kWhole);
    for (int32_t y = r.y; y < r.y + r.h; ++y) {
      std::fill_n(cache_.Row(y) + r.x, r.w, d.background);
    }
  }
  if (painter_) painter_->DrawText(cache_, d.x, d.y, d.w, d.h, d.font, s.color, d.align, s.text.view());
}

void WindowImage::ComposeCache() {
  // Clearing everything first removes controls hidden since the last composition.
  std::fill(cache_.pixels.begin(), cache_.pixels.end(), kBlack);
  // Labels lie on the window's own background, behind the playfield; the boxes come after
  // it, in their order.
  for (int i = 0; i < kControlCount; ++i) {
    if (kLayout[static_cast<size_t>(i)].is_label) DrawControl(static_cast<ControlId>(i));
  }
  for (int i = 0; i < kControlCount; ++i) {
    if (!kLayout[static_cast<size_t>(i)].is_label) DrawControl(static_cast<ControlId>(i));
  }
  cache_ready_ = true;
}

uint32_t WindowImage::Cover() const {
  uint32_t cover = 0;
  const uint32_t over = BoxesOverPlayfield();
  for (int i = 0; i < kControlCount; ++i) {
    if ((over & Bit(i)) && shown_[static_cast<size_t>(i)].visible) cover |= Bit(i);
  }
  return cover;
}

bool WindowImage::Covered(uint32_t cover, int32_t x, int32_t y) const {
  // The mask is shifted down as i goes up, so the loop ends after the highest box in the set.
  for (int i = 0; cover != 0; ++i, cover >>= 1) {
    if (!(cover & 1)) continue;
    const Rect r = OnPlayfield(i);
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
  }
  return false;
}

// The presented playfield onto the picture (its changed cells), the boxes over them from
// the cache; what lies under the boxes is kept for the moment one of them leaves.
void WindowImage::PresentPlayfield(PixelView target, const Surface& display, uint32_t cover,
                                   const PlayfieldChanges* changed) {
  // Boxes left out here have no changed cell under them, so their pixels on the target and their
  // rows in under_ still hold.
  if (changed) cover = CoverTouched(cover, changed);
  for (int i = 0; i < kControlCount; ++i) {
    if (!(cover & Bit(i))) continue;
    const Rect r = OnPlayfield(i);
    for (int32_t y = r.y; y < r.y + r.h; ++y) {
      const int32_t py = y - kDisplayTop;
      // Taken from the display and not from the target, where the boxes may already cover these
      // pixels.
      CopyRow(under_.Row(py) + (r.x - kDisplayLeft), display.Row(py) + (r.x - kDisplayLeft), r.w);
    }
  }
  if (changed == nullptr) {
    for (int32_t py = 0; py < kPlayfieldHeight; ++py) {
      CopyRow(target.Row(py + kDisplayTop) + kDisplayLeft, display.Row(py), kPlayfieldWidth);
    }
  } else {
    changed->ForEachRect([&](const Rect& r) {
      for (int32_t py = r.y; py < r.y + r.h; ++py) {
        CopyRow(target.Row(py + kDisplayTop) + kDisplayLeft + r.x, display.Row(py) + r.x, r.w);
      }
    });
  }
  // The boxes go on last, because the cells just copied may have overwritten them.
  for (int i = 0; i < kControlCount; ++i) {
    if (!(cover & Bit(i))) continue;
    const Rect r = OnPlayfield(i);
    for (int32_t y = r.y; y < r.y + r.h; ++y) CopyRow(target.Row(y) + r.x, cache_.Row(y) + r.x, r.w);
  }
}

// The part of `place` outside the playfield, from the cache.
void WindowImage::PaintPanel(PixelView target, const Rect& place) {
  const Rect r = Intersect(place, bounds_);
  for (int32_t y = r.y; y < r.y + r.h; ++y) {
    uint32_t* to = target.Row(y);
    const uint32_t* from = cache_.Row(y);
    // Rows above or below the playfield belong to the panel over their full width.
    if (y < kDisplayTop || y >= kPlayfieldBottom) {
      CopyRow(to + r.x, from + r.x, r.w);
      continue;
    }
    // For "wait", columns 0 to 56, left_end is 50: columns 0 to 49 are copied here and 50 to 56
    // are left to the code that paints the playfield.
    const int32_t left_end = std::min(r.x + r.w, kDisplayLeft);
    if (left_end > r.x) CopyRow(to + r.x, from + r.x, left_end - r.x);
    const int32_t right_start = std::max(r.x, kPlayfieldRight);
    if (r.x + r.w > right_start) CopyRow(to + right_start, from + right_start, r.x + r.w - right_start);
  }
}

// The changed places without a present: the panel from the cache; on the playfield, a
// box that shows comes from the cache, and where none shows any more the playfield comes
// back from under it.
void WindowImage::PaintPlaces(PixelView target, const Surface& latest, uint32_t cover) {
  std::array<Rect, kControlCount> places{};
  size_t count = 0;
  if (repaint_) {
    places[count++] = kWhole;
  } else {
    for (int i = 0; i < kControlCount; ++i) {
      if ((pending_ & Bit(i)) && !PlaceOf(i).Empty()) places[count++] = PlaceOf(i);
    }
  }
  for (size_t i = 0; i < count; ++i) PaintPanel(target, places[i]);

  // Places overlap: each playfield pixel is taken once, row by row, along the merged spans.
  const bool have_latest =
      latest.width == kPlayfieldWidth && latest.height == kPlayfieldHeight;
  // The boxes still on the picture; Update replaces on_target_ only after this returns.
  const uint32_t before = on_target_;
  std::array<std::pair<int32_t, int32_t>, kControlCount> spans{};
  for (int32_t y = kDisplayTop; y < kPlayfieldBottom; ++y) {
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
      const Rect r = Intersect(places[i], kPlayfield);
      if (!r.Empty() && y >= r.y && y < r.y + r.h) spans[n++] = {r.x, r.x + r.w};
    }
    if (n == 0) continue;
    // Sorted by left edge, so that one running end, `done`, is enough to skip columns already
    // handled.
    std::sort(spans.begin(), spans.begin() + static_cast<ptrdiff_t>(n));
    uint32_t* to = target.Row(y);
    const uint32_t* box = cache_.Row(y);
    // Both in playfield columns.
    uint32_t* under = under_.Row(y - kDisplayTop);
    const uint32_t* now = have_latest ? latest.Row(y - kDisplayTop) : nullptr;
    // Which columns of the row a box covered before and covers now.
    std::array<uint8_t, kWindowWidth> was_at{}, is_at{};
    for (int i = 0; i < kControlCount; ++i) {
      if (!((before | cover) & Bit(i))) continue;
      const Rect r = OnPlayfield(i);
      if (y < r.y || y >= r.y + r.h) continue;
      if (before & Bit(i)) std::fill_n(was_at.begin() + r.x, r.w, uint8_t{1});
      if (cover & Bit(i)) std::fill_n(is_at.begin() + r.x, r.w, uint8_t{1});
    }
    int32_t done = kDisplayLeft;
    for (size_t s = 0; s < n; ++s) {
      // Taking a pixel twice would store the box's own colour in under_ as if it were playfield.
      // On row 120 "ZANTHOR" spans 88 to 496 and "GETREADY" 168 to 408: after the first, done is
      // 497 and the second adds nothing.
      for (int32_t x = std::max(spans[s].first, done); x < spans[s].second; ++x) {
        const bool was = was_at[static_cast<size_t>(x)] != 0;
        const bool is = is_at[static_cast<size_t>(x)] != 0;
        if (!was && !is && !repaint_) continue;  // the playfield shows there already
        const int32_t px = x - kDisplayLeft;
        // Where a box was, the kept copy has the playfield. Elsewhere the target itself shows it,
        // unless a repaint is due and the target can't be relied on: then `latest` supplies it, or
        // black.
        const uint32_t field = was ? under[px] : repaint_ ? (now ? now[px] : kBlack) : to[x];
        if (is) {
          // Saved before the box covers it, so that the playfield can come back when the box
          // leaves.
          under[px] = field;
          to[x] = box[x];
        } else {
          to[x] = field;
        }
      }
      done = std::max(done, spans[s].second);
    }
  }
}

Rect WindowImage::Update(PixelView target, const Surface* presented, const Surface& latest,
                               const PlayfieldChanges* changed, Rect* besides_cells,
                               bool* by_cells) {
  // A display of the wrong size is treated as no present at all, since the row copies assume the
  // playfield's size.
  if (presented &&
      (presented->width != kPlayfieldWidth || presented->height != kPlayfieldHeight)) {
    presented = nullptr;
  }
  changed = Effective(changed);
  // Worked out before any painting, while pending_, repaint_ and on_target_ still describe what is
  // stale.
  const Rect changes = Changes(presented != nullptr, changed);
  if (besides_cells) *besides_cells = ChangesBesideCells(presented != nullptr, changed);
  if (by_cells) *by_cells = presented != nullptr && changed != nullptr && !repaint_;
  if (changes.Empty()) return changes;
  // Must come before painting, as both branches below copy from the cache.
  if (!cache_ready_) ComposeCache();
  const uint32_t cover = Cover();
  if (presented) {
    PresentPlayfield(target, *presented, cover, changed);
    if (repaint_) {
      PaintPanel(target, kWhole);
    } else {
      for (int i = 0; i < kControlCount; ++i) {
        if (pending_ & Bit(i)) PaintPanel(target, PlaceOf(i));
      }
    }
  } else {
    PaintPlaces(target, latest, cover);
  }
  // Reset only now: the painting above reads all three. An early return for an empty change leaves
  // them as they were.
  on_target_ = cover;
  pending_ = 0;
  repaint_ = false;
  return changes;
}

void WindowImage::CopyShown(PixelView target, Surface& out) {
  if (!cache_ready_) ComposeCache();
  out.Resize(kWindowWidth, kWindowHeight);
  for (int32_t y = 0; y < kWindowHeight; ++y) {
    CopyRow(out.Row(y), cache_.Row(y), kWindowWidth);
    if (y < kDisplayTop || y >= kPlayfieldBottom) continue;
    const uint32_t* from = target.Row(y);
    uint32_t* to = out.Row(y);
    for (int32_t x = kDisplayLeft; x < kPlayfieldRight; ++x) {
      // Only playfield pixels outside the boxes are read from the target; the panel and the boxes
      // come from the cache, so a caret drawn over them is left out. The mask clears the top byte
      // to keep 0x00RRGGBB.
      if (!Covered(on_target_, x, y)) to[x] = from[x] & 0xFFFFFFu;
    }
  }
}

void WindowImage::SetDisplay(const Surface& display) {
  // A display of another size is ignored and the one before it stays.
  if (display.width != kPlayfieldWidth || display.height != kPlayfieldHeight) return;
  display_.Resize(kPlayfieldWidth, kPlayfieldHeight);
  // The whole surface is copied as one long row, which relies on its rows following one another
  // without gaps.
  CopyRow(display_.pixels.data(), display.pixels.data(), kPlayfieldWidth * kPlayfieldHeight);
  display_changed_ = true;
}

const Surface& WindowImage::Compose() {
  // Until a display is presented the playfield is black.
  if (display_.pixels.empty()) display_.Resize(kPlayfieldWidth, kPlayfieldHeight);
  if (image_.pixels.empty()) image_.Resize(kWindowWidth, kWindowHeight);
  // display_ also serves as `latest`, so a repaint without a new display still shows the last one.
  // The reference returned is to the image's own picture, which the next Compose updates in place.
  Update(PixelView{image_.pixels.data(), kWindowWidth}, display_changed_ ? &display_ : nullptr,
         display_);
  display_changed_ = false;
  return image_;
}

}  // namespace zanthor
