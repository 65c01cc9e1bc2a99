// Record payloads for the clipboard and drag and drop.
// LFormStrm packs a list of records into one chunk in memory: the chunk is
// tagged with the payload type and holds a u32 version, then one record
// chunk per record (rec.h's chunk form). A payload whose version is missing
// reads as version 0 and is reported invalid.
// LScrapItem is one typed item of a clipboard or drag payload (its type name
// and four-character code, flags, and an owned copy of the bytes);
// AddScrapItem appends one to the payload's item list, which owns its items
// (delete them with SSLinkList::DeleteAll). LScrapData is a whole payload
// passed around by counted handle (LHandle<LScrapData>): it owns its item
// list and deletes the items with the last handle.
// One thread per object.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "foundation/records/chunk_format.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/containers/handle.h"
#include "foundation/containers/link_list.h"
#include "foundation/text/lstr.h"
#include "foundation/records/rec.h"
#include "foundation/files/stream.h"

class LFormStrm {
 public:
  // Writing into `buffer`, which ends exactly at the payload after Close.
  LFormStrm(uint32_t type, uint32_t version, LGrowBuffer<uint8_t>& buffer);
  // Reading a payload (the bytes must outlive the object).
  explicit LFormStrm(std::span<const uint8_t> bytes);
  ~LFormStrm() { Close(); }
  LFormStrm(const LFormStrm&) = delete;
  LFormStrm& operator=(const LFormStrm&) = delete;

  // Reading: false when there is no payload chunk or it lacks its version.
  bool IsValid() const noexcept { return m_valid; }
  uint32_t Type() const noexcept { return m_type; }
  uint32_t Version() const noexcept { return m_version; }

  void PutRecord(const LRec* record);
  // The next record; null when there is none left (AtEnd() is then true) or
  // it cannot be read (an unknown schema, a failed read).
  LRecPtr GetRecord();
  bool AtEnd() const noexcept { return m_at_end; }

  // Ends the payload chunk and releases the streams; returns the stream's
  // error (0 when all went well). Later calls return 0.
  uint32_t Close();

 private:
  uint32_t m_type = 0;
  uint32_t m_version = 0;
  bool m_valid = false;
  bool m_at_end = false;
  std::optional<LMemStrm> m_stream;
  std::optional<LChunkWriter> m_writer;
  std::optional<LChunkReader> m_reader;
};

inline constexpr uint32_t kScrapGeneralOnly = 1;  // item flag: meant for the general clipboard only

struct LScrapItem : SSLink {
  LStr type_name;
  uint32_t type_code = 0;
  uint32_t flags = 0;
  uint32_t size = 0;
  std::unique_ptr<uint8_t[]> data;

  std::span<const uint8_t> Bytes() const noexcept { return {data.get(), size}; }
};

// Appends an item holding a copy of `bytes`; false when memory runs out or
// the data is 4 GiB or more.
bool AddScrapItem(SSLinkList& items, std::string_view type_name, uint32_t type_code,
                  std::span<const uint8_t> bytes, uint32_t flags);

class LScrapData final : public LHandleData {
 public:
  LScrapData() = default;

  // LScrapItem elements, in the order they were added.
  SSLinkList& Items() noexcept { return m_items; }
  const SSLinkList& Items() const noexcept { return m_items; }

 private:
  ~LScrapData() override { m_items.DeleteAll(); }

  SSLinkList m_items;
};

bool AddScrapItem(LScrapData& scrap, std::string_view type_name, uint32_t type_code,
                  std::span<const uint8_t> bytes, uint32_t flags);
