// Helpers for the preference store tests and fuzz target.
// LVectorStrm: a byte stream over a std::vector that reads what the vector
// holds, so a store can be closed and opened again on the same bytes. A size
// limit makes writes past it fail with the stream's write error, as a full
// disk would. Children: the names of a node's children, in store order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files/stream.h"
#include "foundation/prefs/pref_node.h"

class LVectorStrm final : public LStrm {
 public:
  explicit LVectorStrm(std::vector<uint8_t>& bytes, uint32_t mode = kReadWrite,
                       uint64_t size_limit = std::numeric_limits<uint64_t>::max())
      : LStrm(mode), m_bytes(bytes), m_limit(size_limit) {}

  void SetPos(uint64_t position) override {
    if (m_error == 0) m_position = position;
  }
  void SetEOF() override {
    if (m_error != 0) return;
    if (m_mode != kReadWrite) return SetError(kReadOnly);
    if (m_position > m_limit) return SetError(kWriteFailed);
    m_bytes.resize(m_position);
  }
  void Write(std::span<const uint8_t> bytes) override {
    if (m_error != 0) return;
    if (m_mode != kReadWrite) return SetError(kReadOnly);
    const uint64_t end = m_position + bytes.size();
    if (end > m_limit) return SetError(kWriteFailed);
    if (end > m_bytes.size()) m_bytes.resize(end);
    if (!bytes.empty()) std::memcpy(m_bytes.data() + m_position, bytes.data(), bytes.size());
    m_position = end;
  }
  uint64_t Read(std::span<uint8_t> out) override {
    if (m_error != 0 || m_position >= m_bytes.size()) return 0;
    const uint64_t count = std::min<uint64_t>(out.size(), m_bytes.size() - m_position);
    std::memcpy(out.data(), m_bytes.data() + m_position, count);
    m_position += count;
    return count;
  }

 private:
  std::vector<uint8_t>& m_bytes;
  uint64_t m_limit;
};

inline std::vector<std::string> Children(const LPrefNode& node) { return node.ChildNames(); }
