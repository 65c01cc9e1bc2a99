// String-list resources: the layout texts ('LAYO') and string tables ('CST#')
// of windows, dialogs and cells, and the shared handle through which their
// constructors open them.
// The resource bytes are a big-endian u16 count followed by that many
// NUL-terminated strings. The bytes come from another file, so nothing is
// trusted: the list ends at the last string the bytes hold (a string cut off
// by the end of the bytes is the last one, up to that end), whatever the count
// says. Strings are found by walking from a cached position, so reading them
// in order costs one pass.
// A list is read by one thread at a time; handles may be copied on any thread.
#pragma once

#include <cstdint>

#include "foundation/four_cc.h"
#include "foundation/containers/handle.h"
#include "foundation/text/lstr.h"
#include "foundation/res/res_chain.h"

inline constexpr uint32_t kResTypeLayout = FourCC("LAYO");
inline constexpr uint32_t kResTypeStrings = FourCC("CST#");

class LStrListRes final : private LResLoader {
 public:
  // Loads the list of `type` and `key` from `source`, or from the default
  // chain when `source` is null. A list no source has is empty.
  LStrListRes(const LResKey& key, LResSource* source, uint32_t type);

  uint32_t Count() const noexcept { return m_count; }
  uint32_t Type() const noexcept { return m_type; }
  // String `index` (from 0); the empty string when index >= Count().
  LStr GetString(uint32_t index);

 private:
  bool Load(LResSource& source, const LResKey& key) override;

  uint32_t m_type;
  LHandle<LResData> m_data;
  uint32_t m_count = 0;
  uint32_t m_cached_index = 0;
  uint32_t m_cached_offset = 0;
};

class LStrListResRef {
 public:
  LStrListResRef() noexcept;  // no list
  LStrListResRef(const LStrListResRef& other) noexcept;
  LStrListResRef& operator=(const LStrListResRef& other) noexcept;
  ~LStrListResRef();

  // Loads a new list and holds it (dropping what was held).
  void Open(const LResKey& key, LResSource* source, uint32_t type);
  // The list's string, or "" without a list.
  LStr GetString(uint32_t index) const;
  // The list's count, or 0 without a list.
  uint32_t Count() const;
  // Copies share one list.
  void Assign(const LStrListResRef& other) noexcept;
  bool IsEmpty() const noexcept { return !m_holder; }

 private:
  class Holder;
  LHandle<Holder> m_holder;
};
