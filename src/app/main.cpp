// ZANTHOR: options, the choice of platform, and the run.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/options.h"
#include "platform/system/process_start.h"
#include "version.h"

int main(int argc, char** argv) {
  zanthor::PrepareStandardStreams();
  const std::vector<std::string> arguments = zanthor::ProgramArguments(argc, argv);
  // The pointers aim into the strings of arguments, which must stay alive and unchanged until
  // parsing ends. The closing null is not counted in the size passed on.
  std::vector<const char*> args;
  for (const std::string& a : arguments) args.push_back(a.c_str());
  args.push_back(nullptr);
  zanthor::Options options;
  std::string error;
  if (!zanthor::ParseOptions(static_cast<int>(arguments.size()), args.data(), options, error)) {
    std::fprintf(stderr, "zanthor: %s\n", error.c_str());
    return 2;
  }
  // Parsing has succeeded by now, so a bad option anywhere on the line ends with status 2 even
  // beside --help.
  if (options.help) {
    std::fputs(zanthor::UsageText(), stdout);
    return zanthor::EndStandardOutput();
  }
  if (options.version) {
    std::printf("zanthor %s\n", ZANTHOR_VERSION);
    return zanthor::EndStandardOutput();
  }
  return zanthor::Run(options);
}
