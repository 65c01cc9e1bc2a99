// The undo entries of the equipment scene set, as the set's own cpp files
// share them: every entry holds two commands, the one that puts the state
// back as it was before the edit and the one that makes the edit again, each
// a packed byte block. Undo runs the first, redo the second, with no undo
// target. A merged entry keeps its first "before" command and takes the
// latest "after" one.
// Scratch bytes in host order, never a file or clipboard form. Main thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace eq_undo {

// The action names of the EQSCNSET list, by index.
enum Action : uint32_t {
  kActAddress = 0,
  kActDeleteInstrument = 1,
  kActAddInstrument = 2,
  kActOrder = 3,
  kActInsertScene = 4,
  kActDeleteScene = 5,
  kActName = 6,
  kActLoop = 7,
  kActMark = 8,
  kActAddStep = 9,
  kActDuplicateStep = 10,
  kActDeleteStep = 11,
  kActStep = 12,
  kActLfo = 13,
  kActInsertEffect = 14,
  kActDeleteEffect = 15,
  kActMoveEffect = 16,
  kActEffect = 17,
  kActPasteValues = 18,
  kActPasteLfos = 19,
};

enum Op : uint8_t {
  kOpAddInstrument = 1,  // u16 base, i32 copy-from
  kOpDeleteInstrument,   // u32 index
  kOpRestoreInstrument,  // u32 index, u16 base, name, scenes' units, effects' lists
  kOpSetAddress,         // u32 index, u16 base
  kOpSetInstrumentName,  // u32 index, name
  kOpApplyOrder,         // u32 n, n x u16
  kOpInsertScene,        // u32 index, snapshot bytes
  kOpDeleteScene,        // u32 index
  kOpSceneFields,        // u32 scene, name, u8 loop, u32 mark
  kOpInsertStep,         // u32 s, u, k, i, step value (i past the end: append)
  kOpDeleteStep,         // u32 s, u, k, i
  kOpSetStepValue,       // u32 s, u, k, i, step value
  kOpSetLfo,             // u32 s, u, k, LFO value
  kOpInsertEffect,       // u32 index, snapshot bytes, u8 has values, per scene a value list
  kOpDeleteEffect,       // u32 index
  kOpMoveEffect,         // u32 from, u32 to
  kOpEffectActive,       // u32 effect, u8 flag
  kOpEffectValue,        // u32 scene, u32 effect, u32 value index, f32 value
  kOpEffectInstruments,  // u32 effect, u32 n, n x u16
};

class Pack {
 public:
  explicit Pack(Op op) { Put<uint8_t>(op); }
  template <typename T>
  Pack& Put(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const size_t at = m_bytes.size();
    m_bytes.resize(at + sizeof value);
    std::memcpy(m_bytes.data() + at, &value, sizeof value);
    return *this;
  }
  Pack& PutBytes(std::span<const uint8_t> bytes) {
    Put(static_cast<uint32_t>(bytes.size()));
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Pack& PutText(std::string_view text) {
    return PutBytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }
  const std::vector<uint8_t>& Bytes() const noexcept { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

class Unpack {
 public:
  explicit Unpack(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
  template <typename T>
  T Get() {
    T value{};
    if (m_ok && m_bytes.size() - m_at >= sizeof value) {
      std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
      m_at += sizeof value;
    } else {
      m_ok = false;
    }
    return value;
  }
  std::span<const uint8_t> GetBytes() {
    const auto n = Get<uint32_t>();
    if (!m_ok || m_bytes.size() - m_at < n) {
      m_ok = false;
      return {};
    }
    const auto out = m_bytes.subspan(m_at, n);
    m_at += n;
    return out;
  }
  std::string_view GetText() {
    const auto bytes = GetBytes();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
  bool Ok() const noexcept { return m_ok; }

 private:
  std::span<const uint8_t> m_bytes;
  size_t m_at = 0;
  bool m_ok = true;
};

}  // namespace eq_undo
