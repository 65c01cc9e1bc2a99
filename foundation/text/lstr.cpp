#include "foundation/text/lstr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

LStrData* LStrData::SharedEmpty() {
  // One static block for the header and the NUL; its count is raised once so
  // that no release ever destroys it.
  alignas(LStrData) static unsigned char storage[sizeof(LStrData) + 1];
  static LStrData* const empty = [] {
    auto* data = new (storage) LStrData(0);
    storage[sizeof(LStrData)] = 0;
    data->Retain();
    return data;
  }();
  return empty;
}

LStrData* LStrData::Create(const char* text, uint32_t length) {
  if (length == kMeasure) {
    const size_t measured = text ? std::strlen(text) : 0;
    length = measured > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<uint32_t>(measured);
  }
  if (text == nullptr || length == 0) return SharedEmpty();
  void* block = ::operator new(sizeof(LStrData) + size_t{length} + 1);
  auto* data = new (block) LStrData(length);
  char* bytes = reinterpret_cast<char*>(data + 1);
  std::memcpy(bytes, text, length);
  bytes[length] = 0;
  return data;
}

void LStrData::Destroy() {
  this->~LStrData();
  ::operator delete(static_cast<void*>(this));
}

LStr::LStr() noexcept : m_data(LStrData::SharedEmpty()) {}
LStr::LStr(const char* text) : m_data(LStrData::Create(text, LStrData::kMeasure)) {}
LStr::LStr(const char* text, uint32_t length) : m_data(LStrData::Create(text, length)) {}
// A view is not NUL-terminated, so its length must never read as kMeasure;
// a longer view is cut to the longest text rather than wrapped.
LStr::LStr(std::string_view text)
    : m_data(LStrData::Create(text.data(),
                              static_cast<uint32_t>(std::min<size_t>(text.size(), 0xFFFFFFFEu)))) {}

void LStr::SetCStr(const char* text) { m_data.Assign(LStrData::Create(text, LStrData::kMeasure)); }
void LStr::SetText(const char* text, uint32_t length) {
  m_data.Assign(LStrData::Create(text, length));
}
void LStr::SetEmpty() noexcept { m_data.Assign(LStrData::SharedEmpty()); }
