// Scene tables come from spreadsheets and other people. Reading any byte
// string must neither crash nor hang nor leak; a read that fails leaves the
// set empty as it came, and a table written from what was read settles on
// the same text from the second writing on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/exchange/scene_table.h"
#include "console/scenes/scene_set.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

std::string Written(const CSceneSet& set) {
  LSizedTextStream<256> out;
  WriteConsoleCsv(out, set);
  Check(out.Error() == 0);
  return std::string(out.View());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterSceneSchemas();
  CSceneSet set;
  LCharSrc src(data, size);
  if (!ReadConsoleCsv(src, nullptr, set)) {
    Check(set.Count() == 0);
    return 0;
  }
  Check(set.Count() > 0);
  const std::string once = Written(set);
  CSceneSet again;
  LCharSrc back{std::string_view(once)};
  ReadConsoleCsv(back, nullptr, again);
  const std::string twice = Written(again);
  CSceneSet third;
  LCharSrc last{std::string_view(twice)};
  ReadConsoleCsv(last, nullptr, third);
  Check(Written(third) == twice);
  return 0;
}
