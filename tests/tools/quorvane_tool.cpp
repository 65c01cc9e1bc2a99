// quorvane-tool: a test-only command line over parts of the foundation, for
// checking behaviour by hand and from CTest. Not installed.
//   quorvane-tool path to-location PATH      the location text of a POSIX path
//   quorvane-tool path from-location TEXT    the POSIX path a location names
//   quorvane-tool path resolve BASE REF      REF resolved against BASE (RFC 1808)
// Exit status: 0 done, 1 the location names no path, 2 a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/location.h"

namespace {

int Usage() {
  std::fputs(
      "usage: quorvane-tool path to-location PATH\n"
      "       quorvane-tool path from-location LOCATION\n"
      "       quorvane-tool path resolve BASE REFERENCE\n",
      stderr);
  return 2;
}

int PathCommand(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[0], "to-location") == 0) {
    const LStr location = LocationFromPath(argv[1]);
    std::printf("%s\n", location.CStr());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[0], "from-location") == 0) {
    const auto path = LocationToPath(LStr(argv[1]));
    if (!path) {
      std::fputs("the location names no path\n", stderr);
      return 1;
    }
    std::printf("%s\n", path->c_str());
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[0], "resolve") == 0) {
    LURLParts reference(argv[2]);
    reference.Resolve(LURLParts(argv[1]), false);
    std::printf("%s\n", reference.Compose().c_str());
    return 0;
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "path") == 0) return PathCommand(argc - 2, argv + 2);
  return Usage();
}
