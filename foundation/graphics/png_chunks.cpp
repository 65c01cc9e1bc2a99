#include "foundation/graphics/png_chunks.h"

#include <algorithm>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t BigEndian32(const uint8_t* bytes) noexcept {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

}  // namespace

LPngChunkReader::LPngChunkReader(LStrm& stream) : m_stream(stream) {
  uint8_t signature[8] = {};
  if (m_stream.Read(signature) != sizeof signature || !std::equal(signature, signature + 8, kSignature)) {
    m_failed = true;
    return;
  }
  m_next = m_stream.Pos();
}

bool LPngChunkReader::Next() {
  if (m_failed) return false;
  m_stream.SetPos(m_next);
  uint8_t header[8] = {};
  if (m_stream.Read(header) != sizeof header) {
    m_failed = true;
    return false;
  }
  m_length = BigEndian32(header);
  m_type = BigEndian32(header + 4);
  m_data = m_next + 8;
  m_next = m_data + m_length + 4;
  return true;
}

uint64_t LPngChunkReader::ReadData(std::span<uint8_t> out) {
  if (m_failed) return 0;
  m_stream.SetPos(m_data);
  return m_stream.Read(out.first(std::min<size_t>(out.size(), m_length)));
}

LPngHotSpot ReadPngHotSpot(std::span<const uint8_t> png) {
  LMemStrm stream(png);
  LPngChunkReader chunks(stream);
  while (chunks.Next()) {
    if (chunks.Type() != kPngChunkHotSpot) continue;
    uint8_t data[4] = {};
    if (chunks.ReadData(data) != sizeof data) return {};
    return {(data[0] << 8) | data[1], (data[2] << 8) | data[3]};
  }
  return {};
}
