// How the window picks its way of drawing: an OpenGL drawn by the processor is passed over
// for software drawing, a graphics card's is kept; the user's renderer setting decides.
#include "platform/sdl/window/drawing_choice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.h"

namespace zanthor {
namespace {

TEST(DrawingChoice, TellsProcessorDrawnOpenGlFromAGraphicsCard) {
  const struct {
    const char* gl_renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa X11 swrast", true},
      {"Software Rasterizer", true},
      {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
      {"GDI Generic", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"virgl (Mesa Intel(R) Xe Graphics)", false},
      {"", false},  // no OpenGL at all: SDL's renderer is not OpenGL
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSoftwareGl(c.gl_renderer), c.software) << c.gl_renderer;
  }
}

TEST(DrawingChoice, KnowsTheRendererSetting) {
  EXPECT_TRUE(AsksForSoftware("software"));
  EXPECT_TRUE(AsksForSoftware("Software"));
  EXPECT_FALSE(AsksForSoftware("opengl"));
  EXPECT_FALSE(AsksForSoftware("softwarex"));
}

}  // namespace
}  // namespace zanthor

namespace zanthor {
namespace {

TEST(DrawingChoice, SeesAGraphicsDeviceByItsNodes) {
  namespace fs = std::filesystem;
  const test::TempFolder folder("dev");
  const fs::path& dev = folder.path();
  fs::create_directories(dev / "dri");
  EXPECT_FALSE(MayHaveGraphicsDevice(dev.c_str()));  // an empty dri/, as in a container
  std::ofstream(dev / "dri" / "renderD128").put('\0');
  EXPECT_TRUE(MayHaveGraphicsDevice(dev.c_str()));
  fs::remove_all(dev / "dri");
  EXPECT_FALSE(MayHaveGraphicsDevice(dev.c_str()));  // no dri/ at all
  std::ofstream(dev / "nvidia0").put('\0');
  EXPECT_TRUE(MayHaveGraphicsDevice(dev.c_str()));
}

}  // namespace
}  // namespace zanthor
