// ZANTHOR: options, the choice of platform, and the run.
#include <cstdio>

#include "app.h"
#include "options.h"
#include "version.h"

// Bad options end with status 2 and the reason on stderr. Help wins when version is asked for too;
// otherwise the status is whatever Run returns.
int main(int argc, char** argv) {
  zanthor::Options options;
  std::string error;
  if (!zanthor::ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "zanthor: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(zanthor::UsageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("zanthor %s\n", ZANTHOR_VERSION);
    return 0;
  }
  return zanthor::Run(options);
}
