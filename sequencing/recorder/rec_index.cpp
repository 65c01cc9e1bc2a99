/*
 * Locates a time stamp in a recording and rebuilds the frame and decoder state there. Attach comes
 * first and sets the size that bounds the reads; TimeAtOffset and DecodeAt then ask
 * HeaderAtOrAfter, which scans forward and remembers its last answer. DecodeAt narrows byte
 * offsets with it, steps back through KeyFrameBefore and decodes forward. The forward scans share
 * m_block, so one must not start while another is still reading from it.
 */
#include "sequencing/recorder/rec_index.h"

#include <algorithm>

#include "foundation/files/stream.h"

namespace {

constexpr uint64_t kMarkerAndHeader = kRecSyncMarker.size() + kRecHeaderBytes;

}  // namespace

void CRecIndex::Attach(LStrm* file, uint64_t size) noexcept {
  m_file = file;
  m_size = file != nullptr ? size : 0;
  // A start above the end makes the cache match no offset, so the base time scan below reads the
  // new file instead of returning the old answer.
  m_cached_from = 1;
  m_cached_to = 0;
  m_cached.reset();
  const std::optional<SHeader> first = HeaderAtOrAfter(0);
  m_base_time = first ? first->time : 0;
}

uint32_t CRecIndex::ReadAt(uint64_t offset, std::span<uint8_t> out) noexcept {
  if (m_file == nullptr || offset >= m_size) return 0;
  const uint64_t want = std::min<uint64_t>(out.size(), m_size - offset);
  m_file->SetPos(offset);
  const uint64_t got = m_file->Read(out.first(want));
  // An error counts as 0 bytes, which the scanning loops take as the end, so a failing stream ends
  // a search.
  return m_file->Error() != 0 ? 0 : static_cast<uint32_t>(got);
}

std::optional<CRecIndex::SHeader> CRecIndex::HeaderAtOrAfter(uint64_t offset) noexcept {
  // A scan from 100 that found a marker at 340 answers for 100 to 340 alike; one that found
  // nothing answers up to the end.
  if (m_cached_from <= offset && offset <= m_cached_to) return m_cached;
  CRecDecoder decoder;
  std::optional<SHeader> found;
  uint64_t position = offset;
  for (;;) {
    const uint32_t got = ReadAt(position, m_block);
    if (got == 0) break;
    std::span<const uint8_t> rest(m_block.data(), got);
    uint64_t at = position;
    while (!rest.empty() && !found) {
      const size_t took = decoder.Feed(rest);
      rest = rest.subspan(took);
      at += took;
      if (decoder.Event() == CRecDecoder::EEvent::kHeader) {
        // The event comes once the header is consumed, so the marker begins a marker and a header
        // back from `at`.
        found = SHeader{at - kMarkerAndHeader, decoder.RecordTime(), decoder.RecordType()};
      }
    }
    if (found) break;
    position += got;
  }
  m_cached_from = offset;
  m_cached_to = found ? found->marker : m_size;
  m_cached = found;
  return found;
}

std::optional<uint32_t> CRecIndex::TimeAtOffset(uint64_t offset) noexcept {
  const std::optional<SHeader> header = HeaderAtOrAfter(offset);
  if (!header) return std::nullopt;
  return header->time;
}

uint64_t CRecIndex::KeyFrameBefore(uint64_t marker) noexcept {
  uint64_t cursor = marker;
  while (cursor > 0) {
    const uint64_t start = cursor > kBlockBytes ? cursor - kBlockBytes : 0;
    // Two bytes past the cursor, so that a marker beginning just before it is seen whole.
    std::array<uint8_t, kBlockBytes + 2> bytes{};
    const uint32_t got = ReadAt(start, std::span<uint8_t>(bytes).first(cursor - start + 2));
    for (uint64_t i = std::min<uint64_t>(cursor - start, got); i-- > 0;) {
      if (i + 2 >= got || bytes[i] != 0x00 || bytes[i + 1] != 0x00 || bytes[i + 2] != 0x01) continue;
      std::array<uint8_t, 1> type{};
      // The byte after the marker tells a key frame by its top three bits being 0, so values 0 to
      // 31 pass.
      if (ReadAt(start + i + kRecSyncMarker.size(), type) == 1 && type[0] >> 5 == 0) return start + i;
    }
    cursor = start;
  }
  return 0;
}

CRecIndex::SPosition CRecIndex::DecodeAt(uint32_t time_ms) noexcept {
  // The first offset from which the next record is later than the time.
  uint64_t low = 0;
  uint64_t high = m_size;
  // With markers at 0, 400 and 900 stamped 0, 33 and 66, time 40 ends at low = 401, from where the
  // next header is the one at 900. This relies on stamps that do not go backwards.
  while (low < high) {
    const uint64_t middle = low + (high - low) / 2;
    const std::optional<SHeader> header = HeaderAtOrAfter(middle);
    if (!header || header->time > time_ms) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  const std::optional<SHeader> later = HeaderAtOrAfter(low);

  SPosition result;
  uint64_t position = later ? KeyFrameBefore(later->marker) : (m_size > 0 ? KeyFrameBefore(m_size) : 0);
  for (;;) {
    const uint32_t got = ReadAt(position, m_block);
    if (got == 0) break;
    std::span<const uint8_t> rest(m_block.data(), got);
    while (!rest.empty()) {
      const size_t took = result.decoder.Feed(rest);
      rest = rest.subspan(took);
      position += took;
      const CRecDecoder::EEvent event = result.decoder.Event();
      if (event == CRecDecoder::EEvent::kFrame) {
        const std::span<const uint8_t> frame = result.decoder.Frame();
        std::copy(frame.begin(), frame.end(), result.frame.begin());
        result.frame_length = static_cast<uint32_t>(frame.size());
      } else if (event == CRecDecoder::EEvent::kHeader && later && position - kMarkerAndHeader >= later->marker) {
        result.offset = position;
        return result;
      }
    }
  }
  result.offset = m_size;
  return result;
}
