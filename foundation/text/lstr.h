// Shared, immutable byte strings.
// LStrData keeps its header, the bytes and a terminating NUL in one block; its
// text never changes after creation. LStr is a handle that is never null: the
// empty text is always the one shared empty string, which is never destroyed,
// so an empty LStr never allocates and copying any LStr is one atomic
// increment.
// Any thread may copy and release LStr values. The shared empty string is
// built on first use; it is first used on the main thread at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/containers/handle.h"

class LStrData final : public LHandleData {
 public:
  static constexpr uint32_t kMeasure = 0xFFFFFFFFu;  // length: take the C string length

  // A null text, or a length of 0, gives the shared empty string; kMeasure
  // measures a C string; otherwise exactly `length` bytes are copied and a NUL
  // appended. The result's count is unchanged (0 for a new one).
  static LStrData* Create(const char* text, uint32_t length);
  static LStrData* SharedEmpty();

  uint32_t Length() const noexcept { return m_length; }
  const char* Text() const noexcept { return reinterpret_cast<const char*>(this + 1); }

 private:
  explicit LStrData(uint32_t length) noexcept : m_length(length) {}
  ~LStrData() override = default;
  void Destroy() override;

  uint32_t m_length;
};

class LStr {
 public:
  LStr() noexcept;
  LStr(const char* text);  // NOLINT: implicit from C text, as every caller wants
  LStr(const char* text, uint32_t length);
  LStr(std::string_view text);  // NOLINT
  LStr(const std::string& text) : LStr(std::string_view(text)) {}  // NOLINT

  void SetCStr(const char* text);
  void SetText(const char* text, uint32_t length);
  void SetEmpty() noexcept;
  void CopyFrom(const LStr& other) noexcept { m_data = other.m_data; }

  const char* CStr() const noexcept { return m_data->Text(); }
  uint32_t Length() const noexcept { return m_data->Length(); }
  bool IsEmpty() const noexcept { return m_data->Length() == 0; }
  std::string_view View() const noexcept { return {m_data->Text(), m_data->Length()}; }
  std::string ToString() const { return std::string(View()); }
  LStrData* Data() const noexcept { return m_data.Get(); }

  static LStrData* SharedEmpty() { return LStrData::SharedEmpty(); }
  static bool SameAs(const LStr& a, const LStr& b) noexcept { return a.m_data.Get() == b.m_data.Get(); }

  friend bool operator==(const LStr& a, const LStr& b) noexcept { return a.View() == b.View(); }
  friend bool operator==(const LStr& a, std::string_view b) noexcept { return a.View() == b; }
  friend auto operator<=>(const LStr& a, const LStr& b) noexcept { return a.View() <=> b.View(); }

 private:
  LHandle<LStrData> m_data;
};
