// Start-up: the window's load. It sizes and centres the window, places the surfaces,
// opens the effect channels, loads the sheets, builds the tables, asks for the title and
// reads the record file. It shows nothing itself.
#include "game/vorx.h"

namespace zanthor {

Vorx::Vorx(Platform& platform) : platform_(platform) {
  trace_.Enable(platform.WantsTrace());
  for (int i = 0; i < kControlCount; ++i) {
    const ControlDesign& d = kLayout[static_cast<size_t>(i)];
    controls_[static_cast<size_t>(i)].text = d.initial_text;
    controls_[static_cast<size_t>(i)].visible = d.initially_visible;
    controls_[static_cast<size_t>(i)].color = d.color;
  }
}

void Vorx::Form_Load() {
  // The window: 640 x 480, centred on the screen (the halves drop their fraction).
  int32_t screen_width = 0;
  int32_t screen_height = 0;
  platform_.ScreenSize(screen_width, screen_height);
  const int32_t left = (screen_width - kWindowWidth) / 2;
  const int32_t top = (screen_height - kWindowHeight) / 2;
  platform_.PlaceWindow(left, top, kWindowWidth, kWindowHeight);

  Display.Create(kPlayfieldWidth, kPlayfieldHeight);
  OpenEffects();
  Master.Resize(kPlayfieldWidth, kPlayfieldHeight);

  std::string error;
  if (!platform_.LoadPicture("\\vorx.bmp", Pattern, error)) {
    RuntimeError(RuntimeErrorKind::FileNotFound, platform_.PathOf("\\vorx.bmp") + ": " + error);
  }
  if (!platform_.LoadPicture("\\vorxm.bmp", Masking, error)) {
    RuntimeError(RuntimeErrorKind::FileNotFound, platform_.PathOf("\\vorxm.bmp") + ": " + error);
  }
  Display.UseSheets(Masking, Pattern);

  LoadTables();

  ClearKeyFlags();
  TitlePending = 1;
  LoadRecord();
}

}  // namespace zanthor
