// XML files are imported from other programs and other users: reading any
// bytes must end, stay inside them, and keep the reader's bounds (names and
// text pieces cut, at most a few events per input byte). Reading them as
// records of the test schemas must leave a tree that writes out as XML and
// reads back to the same chunk bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/records/rec_xml.h"
#include "foundation/files/stream.h"
#include "foundation/text/xml_reader.h"
#include "tests/support/rec_support.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

void ReadEvents(const uint8_t* data, size_t size, bool read_values) {
  LCharSrc source(data, size);
  LXmlReader reader(source);
  size_t events = 0;
  for (int event = reader.Next(); event != LXmlReader::kEnd; event = reader.Next()) {
    Check(++events <= 2 * size + 2);
    Check(reader.ElementName().size() <= LXmlReader::kMaxName);
    Check(event != LXmlReader::kText || reader.Text().size() <= LXmlReader::kTextPiece);
    if (event == LXmlReader::kAttribute && read_values) {
      Check(reader.AttrName().size() <= LXmlReader::kMaxName);
      Check(reader.GetAttrValue().Length() <= 4 * size);
    }
  }
  Check(reader.Next() == LXmlReader::kEnd);
}

std::vector<uint8_t> Written(const LRec* record, bool as_xml) {
  LGrowBuffer<uint8_t> buffer;
  {
    LMemStrm stream(buffer);
    if (as_xml) {
      LRec::WriteXml(stream, record);
    } else {
      LRec::WriteChunkTop(stream, record);
    }
    Check(stream.Close() == 0);
  }
  return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Capacity());
}

void ReadRecords(const uint8_t* data, size_t size, const LRecSchema& schema) {
  LRecPtr record = LRec::Create(&schema);
  Check(record != nullptr);
  LCharSrc source(data, size);
  if (!LRec::ReadXml(source, record.get())) return;
  const std::vector<uint8_t> xml = Written(record.get(), true);
  LRecPtr again = LRec::Create(&schema);
  LCharSrc written(xml.data(), xml.size());
  Check(LRec::ReadXml(written, again.get()));
  Check(Written(again.get(), false) == Written(record.get(), false));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rec_test::RegisterRecTestSchemas();
  chunk_test::RegisterChunkTestSchemas();
  ReadEvents(data, size, true);
  ReadEvents(data, size, false);
  ReadRecords(data, size, rec_test::NodeSchema());
  ReadRecords(data, size, chunk_test::GoldSchema());
  return 0;
}
