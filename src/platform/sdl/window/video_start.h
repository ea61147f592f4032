// What each system's window system wants set before SDL starts its video
// (video_start_posix.cpp, video_start_windows.cpp, video_start_web.cpp).
#pragma once

namespace zanthor {

// Linux: the X11 and D-Bus start-up work the game has no use for is skipped. Windows: the
// window takes the program's own icon from its resources (Explorer's and the taskbar's),
// beside the one the game sets from its picture.
void PrepareWindowSystem();

}  // namespace zanthor
