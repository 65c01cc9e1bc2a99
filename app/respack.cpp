// quorvane-respack: the build step that packs the authored resource tree
// (resources/<TYPE>/<NAME>.<ext>) into the application's resource container.
//   quorvane-respack SOURCE_FOLDER OUTPUT_FILE
// The container is written to a temporary file beside the output and renamed
// over it, so a failed run leaves the old container. Exit status: 0 done,
// 1 the tree cannot be packed or the file cannot be written, 2 a usage error.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/res/res_folder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: quorvane-respack SOURCE_FOLDER OUTPUT_FILE\n", stderr);
    return 2;
  }
  std::vector<uint8_t> container;
  std::string error;
  if (!PackResourceFolder(argv[1], container, error)) {
    std::fprintf(stderr, "quorvane-respack: %s\n", error.c_str());
    return 1;
  }
  const std::string output = argv[2];
  const std::string temporary = output + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(container.data()),
               static_cast<std::streamsize>(container.size()));
    file.close();
    if (!file) {
      std::fprintf(stderr, "quorvane-respack: cannot write %s\n", temporary.c_str());
      std::remove(temporary.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "quorvane-respack: cannot replace %s\n", output.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
