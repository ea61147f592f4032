// How the window draws its picture. A renderer on the graphics card is the cheapest; a
// software OpenGL (Mesa's llvmpipe, softpipe or swrast, which a virtual X server offers)
// costs many times what SDL's own software drawing into the window's surface does, so
// the window draws in software then. The user's SDL_RENDER_DRIVER always decides.
#pragma once

#include <string_view>

namespace zanthor {

// True when GL_RENDERER names a rasteriser that runs on the processor.
bool IsSoftwareGl(std::string_view gl_renderer);

// False when the machine shows no graphics device in `dev_folder` (/dev): no DRM node in
// dri/ and no NVIDIA device. Its OpenGL, if any, then runs on the processor, and merely
// asking it its name would load it (a Mesa llvmpipe brings some 50 MB with it).
bool MayHaveGraphicsDevice(const char* dev_folder);

// True when SDL_RENDER_DRIVER asks for drawing in software.
bool AsksForSoftware(std::string_view render_driver);

}  // namespace zanthor
