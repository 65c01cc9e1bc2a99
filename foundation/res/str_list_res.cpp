#include "foundation/res/str_list_res.h"

#include <cstring>

namespace {

constexpr uint32_t kFirstString = 2;  // after the u16 count

// The offset after the string that starts at `offset`: past its NUL, or the
// end of the bytes for a string cut off there.
uint32_t NextString(std::span<const uint8_t> bytes, uint32_t offset) {
  const void* nul = std::memchr(bytes.data() + offset, 0, bytes.size() - offset);
  if (!nul) return static_cast<uint32_t>(bytes.size());
  return static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - bytes.data()) + 1;
}

}  // namespace

class LStrListResRef::Holder final : public LHandleData {
 public:
  Holder(const LResKey& key, LResSource* source, uint32_t type) : list(key, source, type) {}
  LStrListRes list;
};

LStrListRes::LStrListRes(const LResKey& key, LResSource* source, uint32_t type) : m_type(type) {
  LResSource& from = source ? *source : DefaultResChain();
  from.Get(*this, key);
}

bool LStrListRes::Load(LResSource& source, const LResKey& key) {
  LHandle<LResData> data = source.GetResource(m_type, key);
  if (!data) return false;
  m_data = std::move(data);
  const std::span<const uint8_t> bytes = m_data->Bytes();
  m_count = 0;
  m_cached_index = 0;
  m_cached_offset = kFirstString;
  if (bytes.size() < kFirstString || bytes.size() > UINT32_MAX) return true;
  // Count only the strings the bytes hold.
  const uint32_t stated = (uint32_t{bytes[0]} << 8) | bytes[1];
  uint32_t offset = kFirstString;
  while (m_count < stated && offset < bytes.size()) {
    offset = NextString(bytes, offset);
    ++m_count;
  }
  return true;
}

LStr LStrListRes::GetString(uint32_t index) {
  if (index >= m_count) return LStr();
  const std::span<const uint8_t> bytes = m_data->Bytes();
  if (index < m_cached_index) {
    m_cached_index = 0;
    m_cached_offset = kFirstString;
  }
  while (m_cached_index < index) {
    m_cached_offset = NextString(bytes, m_cached_offset);
    ++m_cached_index;
  }
  const uint32_t end = NextString(bytes, m_cached_offset);
  uint32_t length = end - m_cached_offset;
  if (end > m_cached_offset && bytes[end - 1] == 0) --length;  // not the NUL
  return LStr(reinterpret_cast<const char*>(bytes.data()) + m_cached_offset, length);
}

LStrListResRef::LStrListResRef() noexcept = default;
LStrListResRef::LStrListResRef(const LStrListResRef& other) noexcept = default;
LStrListResRef& LStrListResRef::operator=(const LStrListResRef& other) noexcept = default;
LStrListResRef::~LStrListResRef() = default;

void LStrListResRef::Assign(const LStrListResRef& other) noexcept { m_holder = other.m_holder; }

void LStrListResRef::Open(const LResKey& key, LResSource* source, uint32_t type) {
  m_holder.Assign(new Holder(key, source, type));
}

LStr LStrListResRef::GetString(uint32_t index) const { return m_holder ? m_holder->list.GetString(index) : LStr(); }

uint32_t LStrListResRef::Count() const { return m_holder ? m_holder->list.Count() : 0; }
