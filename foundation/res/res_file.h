// Resource files: the read-only container that packs the application's
// resources (layout texts, string lists, menus, pictures), found as the
// application's resource file and asked through the resource chain.
// Container bytes, every number big-endian:
//   "QVRS", u16 version (1), u16 0, u32 entry count,
//   per entry: u32 type, i16 id, u16 name length, the name's bytes,
//              u32 offset of the data from the file's start, u32 data length,
//   then the data.
// The file is read whole when opened and checked: an index or a data range
// that does not fit in the file makes the file fail to open, and a file that
// failed to open answers no resource and never runs a loader.
// Any thread; the file never changes after opening.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/containers/handle.h"
#include "foundation/text/lstr.h"
#include "foundation/res/res_chain.h"

class LResFile : public LResSource {
 public:
  static constexpr uint16_t kVersion = 1;
  static constexpr uint64_t kMaxFileBytes = 256ull << 20;  // a container larger than this is refused

  // Opens the container file a location names.
  explicit LResFile(const LStr& location);
  // A container already in memory.
  explicit LResFile(std::vector<uint8_t> bytes);
  ~LResFile() override;
  LResFile(const LResFile&) = delete;
  LResFile& operator=(const LResFile&) = delete;

  bool IsOpen() const noexcept { return static_cast<bool>(m_image); }
  size_t Count() const noexcept { return m_entries.size(); }

  // The resource of `type` by the key's name when it has one, else by its id.
  LHandle<LResData> GetResource(uint32_t type, const LResKey& key) override;
  // Runs the loader only when the file is open.
  bool Get(LResLoader& loader, const LResKey& key) override;

  struct Entry {
    uint32_t type;
    int16_t id;
    std::string_view name;
    std::span<const uint8_t> data;
  };
  std::span<const Entry> Entries() const noexcept { return m_entries; }

 private:
  class Image;
  void Open(std::vector<uint8_t> bytes);
  bool Parse();

  LHandle<Image> m_image;
  std::vector<Entry> m_entries;
};

// One resource to pack.
struct LResPackItem {
  uint32_t type;
  int16_t id;
  std::string_view name;  // at most 65535 bytes
  std::span<const uint8_t> data;
};

// The container bytes of the items, in their order.
std::vector<uint8_t> PackResources(std::span<const LResPackItem> items);
