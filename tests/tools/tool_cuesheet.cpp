// quorvane-tool cuesheet: looks into cue sheet files from the command line.
//   cuesheet dump FILE   one line per cue of the main list: its time
//                        (hh:mm:ss.mmm), number and key ("-" when empty),
//                        quoted name, then its operations as the target's
//                        label and the command ("Console #1 2"), ", " between
//                        them. Fails saying so when FILE is no cue sheet.
#include <cstdio>
#include <cstring>
#include <string>

#include "cuesheet/document/cue_sheet_file.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/files/location.h"

namespace {

std::string TimeText(int32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60,
                ms % 1000);
  return text;
}

std::string OrDash(const LStr& text) { return text.IsEmpty() ? std::string("-") : text.ToString(); }

int Dump(const char* path) {
  CCueSheetDoc doc;
  if (!LoadCueSheet(LocationFromPath(path), doc)) {
    std::fprintf(stderr, "%s: not a cue sheet, or it cannot be read\n", path);
    return 1;
  }
  for (uint32_t i = 0; i < doc.CueCount(); ++i) {
    const LRec* cue = doc.CueAt(i);
    std::string line = TimeText(cue->GetI32(kCueTime)) + " " + OrDash(cue->GetString(kCueNumber)) + " " +
                       OrDash(cue->GetString(kCueKey)) + " \"" + cue->GetString(kCueName).ToString() + "\"";
    for (uint32_t o = 0; o < cue->ItemCount(kCueOperations); ++o) {
      const LRec* operation = cue->Item(kCueOperations, o);
      line += o == 0 ? " " : ", ";
      line += operation->GetString(kCueOpLabel).ToString() + " " + operation->GetString(kCueOpCommand).ToString();
    }
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

}  // namespace

int CueSheetCommand(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[0], "dump") == 0) return Dump(argv[1]);
  std::fprintf(stderr, "usage: quorvane-tool cuesheet dump FILE\n");
  return 2;
}
