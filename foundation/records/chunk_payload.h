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
// list and deletes the items with the last handle. It is the usual data
// provider of the clipboard object (foundation/runtime/scrap.h): an
// LScrapProvider answers its kind, the items it puts on the clipboard, its
// own test of what the clipboard holds, and hears when it loses the
// clipboard.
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
#include "platform/system/clipboard.h"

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
  // it cannot be read (an unknown schema, a failed read, a chunk whose
  // length runs past the payload's). A payload whose own length runs past
  // its bytes is invalid.
  LRecPtr GetRecord();
  bool AtEnd() const noexcept { return m_at_end; }

  // Ends the payload chunk and releases the streams; returns the stream's
  // error (0 when all went well). Later calls return 0.
  uint32_t Close();

 private:
  // The record chunk at the stream position ends inside the payload.
  bool NextChunkFits();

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

// What the clipboard object keeps while a provider's data is on the
// clipboard.
class LScrapProvider : public LHandleData {
 public:
  // Providers of one kind paste into each other without the clipboard being
  // read.
  virtual LStr ScrapKind() const = 0;
  // The LScrapItem list put on the clipboard.
  virtual const SSLinkList& ScrapItems() const = 0;
  // The provider's own test whether it can take what `clipboard` holds.
  virtual bool AcceptsClipboard(const platform::Clipboard& clipboard) const = 0;
  // The clipboard now holds `next`'s data (none: it was cleared).
  virtual void LostScrap(LScrapProvider* next) { (void)next; }

 protected:
  ~LScrapProvider() override = default;
};

class LScrapData final : public LScrapProvider {
 public:
  // `kind` empty: the type text of the first item.
  explicit LScrapData(std::string_view kind = {}) : m_kind(kind) {}

  // LScrapItem elements, in the order they were added.
  SSLinkList& Items() noexcept { return m_items; }
  const SSLinkList& Items() const noexcept { return m_items; }

  LStr ScrapKind() const override;
  const SSLinkList& ScrapItems() const override { return m_items; }
  // True when the clipboard holds an item of the kind's type.
  bool AcceptsClipboard(const platform::Clipboard& clipboard) const override;

 private:
  ~LScrapData() override { m_items.DeleteAll(); }

  LStr m_kind;
  SSLinkList m_items;
};

// The type text an item travels under: its type name, or its
// four-character code as text when the name is empty.
LStr ScrapItemType(const LScrapItem& item);

bool AddScrapItem(LScrapData& scrap, std::string_view type_name, uint32_t type_code,
                  std::span<const uint8_t> bytes, uint32_t flags);
