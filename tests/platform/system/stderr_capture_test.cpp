// What a library writes to standard error while it is asked for something is kept from the
// player, and standard error comes back as it was.
#include "platform/system/stderr_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace zanthor {
namespace {

TEST(StderrCapture, KeepsWhatIsWrittenAndPutsStandardErrorBack) {
  StderrCapture outer;
  {
    StderrCapture inner;
    std::fprintf(stderr, "ALSA lib: cannot find card '0'\n");  // through stdio
    ASSERT_EQ(write(STDERR_FILENO, "raw\n", 4), 4);             // and straight to the file
    EXPECT_EQ(inner.Finish(), "ALSA lib: cannot find card '0'\nraw\n");
    EXPECT_EQ(inner.Finish(), "");  // once
  }
  // The inner capture gave back what it took over: the outer one's.
  std::fprintf(stderr, "after");
  EXPECT_EQ(outer.Finish(), "after");
}

TEST(StderrCapture, KeepsAtMostAFewKilobytes) {
  StderrCapture capture;
  const std::string line(1000, 'x');
  for (int i = 0; i < 100; ++i) std::fprintf(stderr, "%s\n", line.c_str());
  const std::string kept = capture.Finish();
  EXPECT_EQ(kept.size(), 4096u);
  EXPECT_EQ(kept.substr(0, 1000), line);
}

}  // namespace
}  // namespace zanthor
