// XML files are imported from other programs and other users: reading any
// bytes must end, stay inside them, and keep the reader's bounds (names and
// text pieces cut, at most a few events per input byte).
#include <cstddef>
#include <cstdint>

#include "foundation/xml_reader.h"

namespace {

void ReadEvents(const uint8_t* data, size_t size, bool read_values) {
  LCharSrc source(data, size);
  LXmlReader reader(source);
  size_t events = 0;
  for (int event = reader.Next(); event != LXmlReader::kEnd; event = reader.Next()) {
    if (++events > 2 * size + 2) __builtin_trap();
    if (reader.ElementName().size() > LXmlReader::kMaxName) __builtin_trap();
    if (event == LXmlReader::kText && reader.Text().size() > LXmlReader::kTextPiece) __builtin_trap();
    if (event == LXmlReader::kAttribute && read_values) {
      if (reader.AttrName().size() > LXmlReader::kMaxName) __builtin_trap();
      if (reader.GetAttrValue().Length() > 4 * size) __builtin_trap();
    }
  }
  if (reader.Next() != LXmlReader::kEnd) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadEvents(data, size, true);
  ReadEvents(data, size, false);
  return 0;
}
