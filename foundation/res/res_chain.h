// Typed resources and the chain of sources they are looked up in.
// A resource is a block of bytes named by a four-character type and a key (a
// name, or a 16-bit id when the name is empty). A source answers for the
// resources it holds itself; the chain asks its sources from the last added
// to the first and stops at the first that has the resource, so a source
// added later (an override folder) hides what an earlier one (the
// application's resource container) holds under the same type and name.
// One chain, the default, is built at start-up; every string list and layout
// is looked up there unless a source is given.
// Sources and chains may be used from any thread; the chain locks its list.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/containers/handle.h"
#include "foundation/lock.h"
#include "foundation/text/lstr.h"

inline constexpr uint32_t kResRegionUS = FourCC("US  ");  // the region of every resource file

// A resource key: by name when the name is not empty, else by id.
struct LResKey {
  int16_t id = 0;
  LStr name;

  LResKey() = default;
  LResKey(const char* key_name) : name(key_name) {}  // NOLINT: resources are named in code
  LResKey(const LStr& key_name) : name(key_name) {}  // NOLINT
  explicit LResKey(int16_t key_id) : id(key_id) {}
  bool ByName() const noexcept { return !name.IsEmpty(); }
  // Both by name with equal names, or both by id with equal ids.
  bool SameAs(const LResKey& other) const {
    return ByName() ? other.ByName() && name == other.name : !other.ByName() && id == other.id;
  }
};

// The bytes of one resource, shared by whoever holds them.
class LResData : public LHandleData {
 public:
  virtual std::span<const uint8_t> Bytes() const noexcept = 0;
};

// Resource bytes held in memory.
class LResBytes final : public LResData {
 public:
  explicit LResBytes(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  std::span<const uint8_t> Bytes() const noexcept override { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

class LResSource;

// What a source runs to load one resource (a string list's reader).
class LResLoader {
 public:
  // Takes the resource from `source` alone; true when it was found.
  virtual bool Load(LResSource& source, const LResKey& key) = 0;

 protected:
  ~LResLoader() = default;
};

class LResSource {
 public:
  virtual ~LResSource() = default;

  // The resource of `type` and `key` that this source itself holds, or null.
  virtual LHandle<LResData> GetResource(uint32_t type, const LResKey& key) = 0;
  // Runs the loader against this source; true when it found its resource.
  virtual bool Get(LResLoader& loader, const LResKey& key) { return loader.Load(*this, key); }
  virtual uint32_t RegionCode() const { return kResRegionUS; }
};

// Resources added in code: for tests, and for texts built at start-up.
class LResMemSource : public LResSource {
 public:
  void Add(uint32_t type, const LResKey& key, std::vector<uint8_t> bytes);
  LHandle<LResData> GetResource(uint32_t type, const LResKey& key) override;

 private:
  struct Entry {
    uint32_t type;
    LResKey key;
    LHandle<LResData> data;
  };
  LMutex m_mutex;
  std::vector<Entry> m_entries;
};

class LResChain : public LResSource {
 public:
  // Appends a source, which the chain then owns; null is ignored.
  void Add(std::unique_ptr<LResSource> source);
  // Takes a source out of the chain and hands it back (null when absent).
  std::unique_ptr<LResSource> Remove(LResSource* source);

  // Asks the sources from the last added to the first; false when none has it.
  bool Get(LResLoader& loader, const LResKey& key) override;
  LHandle<LResData> GetResource(uint32_t type, const LResKey& key) override;
  // The first code, in the same order, that is not 'US  '; 'US  ' otherwise.
  uint32_t RegionCode() const override;

 private:
  mutable LMutex m_mutex;
  std::vector<std::unique_ptr<LResSource>> m_sources;
};

// The application's chain, empty until start-up adds its sources.
LResChain& DefaultResChain();

// A string list's resource bytes: a big-endian u16 count, then the strings,
// each ending in a NUL.
std::vector<uint8_t> MakeStrListBytes(std::span<const std::string_view> strings);
