/*
 * Packs records into one tagged chunk in memory, reads them back, and builds the item lists that
 * carry bytes to the clipboard. The constructor fixes whether a stream writes or reads; both
 * directions share one memory stream, whose position is the state kept between calls. A written
 * buffer is complete after Close, where the chunk length gets filled in.
 */
#include "foundation/records/chunk_payload.h"

#include <cstring>
#include <new>

#include "foundation/four_cc.h"

LFormStrm::LFormStrm(uint32_t type, uint32_t version, LGrowBuffer<uint8_t>& buffer)
    : m_type(type), m_version(version), m_valid(true), m_at_end(true) {
  m_stream.emplace(buffer);
  m_writer.emplace(*m_stream, type);
  m_writer->PutU32(version);
}

LFormStrm::LFormStrm(std::span<const uint8_t> bytes) {
  m_stream.emplace(bytes);
  m_reader.emplace(*m_stream);
  if (m_reader->Tag() != 0) {
    m_type = m_reader->Tag();
    // A payload whose length runs past its bytes was cut short.
    m_valid = m_reader->DataEnd() <= bytes.size() && m_reader->GetU32(m_version);
  }
  m_at_end = !m_valid;
}

// Peeks at the next header before a nested reader opens, because that reader would silently cut an
// overlong length to the payload. With 20 bytes left, a length of 12 fits and 13 does not.
bool LFormStrm::NextChunkFits() {
  const uint64_t start = m_stream->Pos();
  const uint64_t end = m_reader->DataEnd();
  // True here lets GetRecord go on to meet tag 0 and set the end mark.
  if (start >= end) return true;                                    // no further chunk
  if (end - start < LChunkWriter::kHeaderSize) return false;         // a header cut short
  uint8_t header[LChunkWriter::kHeaderSize];
  const bool read = m_stream->Read(header) == sizeof header;
  // The peek must leave no trace: GetRecord's reader starts from this same header.
  m_stream->SetPos(start);
  if (!read) return false;
  const uint64_t length = uint64_t{header[4]} << 24 | uint64_t{header[5]} << 16 | uint64_t{header[6]} << 8 | header[7];
  return length <= end - start - LChunkWriter::kHeaderSize;
}

void LFormStrm::PutRecord(const LRec* record) {
  if (m_writer) LRec::WriteChunk(*m_writer, record);
}

LRecPtr LFormStrm::GetRecord() {
  if (!m_reader || m_at_end) return nullptr;
  // The position stays on the bad chunk, so further calls also return null while AtEnd() remains
  // false.
  if (!NextChunkFits()) return nullptr;
  LChunkReader item(*m_reader);
  uint32_t type_code = 0;
  if (item.Tag() == 0) {
    m_at_end = true;
    return nullptr;
  }
  // From here on a failure skips just this record: leaving `item` moves the stream to the next
  // chunk.
  if (!item.GetU32(type_code)) return nullptr;
  LRecPtr record = LRec::Create(LRecSchema::Find(item.Tag(), type_code));
  if (!record || !LRec::ReadChunk(item, record.get())) return nullptr;
  return record;
}

uint32_t LFormStrm::Close() {
  if (!m_stream) return 0;
  // Reader and writer go before the stream, since their destructors still move it or write the
  // length into it.
  m_reader.reset();
  m_writer.reset();
  const uint32_t error = m_stream->Close();
  m_stream.reset();
  return error;
}

bool AddScrapItem(SSLinkList& items, std::string_view type_name, uint32_t type_code,
                  std::span<const uint8_t> bytes, uint32_t flags) {
  if (bytes.size() > UINT32_MAX) return false;
  std::unique_ptr<LScrapItem> item(new (std::nothrow) LScrapItem);
  if (!item) return false;
  // Empty bytes give a valid item with null data and size 0.
  if (!bytes.empty()) {
    item->data.reset(new (std::nothrow) uint8_t[bytes.size()]);
    if (!item->data) return false;
    std::memcpy(item->data.get(), bytes.data(), bytes.size());
  }
  item->type_name = LStr(type_name);
  item->type_code = type_code;
  item->flags = flags;
  item->size = static_cast<uint32_t>(bytes.size());
  // The list takes ownership here; until then an early return frees the item.
  items.PushBack(item.release());
  return true;
}

bool AddScrapItem(LScrapData& scrap, std::string_view type_name, uint32_t type_code,
                  std::span<const uint8_t> bytes, uint32_t flags) {
  return AddScrapItem(scrap.Items(), type_name, type_code, bytes, flags);
}

LStr ScrapItemType(const LScrapItem& item) {
  return item.type_name.IsEmpty() ? FourCCToText(item.type_code) : item.type_name;
}

LStr LScrapData::ScrapKind() const {
  if (!m_kind.IsEmpty() || m_items.IsEmpty()) return m_kind;
  return ScrapItemType(static_cast<const LScrapItem&>(*m_items.First()));
}

bool LScrapData::AcceptsClipboard(const platform::Clipboard& clipboard) const {
  const LStr kind = ScrapKind();
  return !kind.IsEmpty() && platform::ClipboardItemCount(clipboard, kind.View()) > 0;
}
