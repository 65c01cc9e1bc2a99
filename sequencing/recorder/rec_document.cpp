#include "sequencing/recorder/rec_document.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "foundation/byte_order.h"
#include "foundation/files/file_save.h"
#include "foundation/files/stream.h"
#include "foundation/records/read_faults.h"
#include "sequencing/recorder/rec_coding.h"

namespace {

constexpr uint32_t kSettingsBlock = 1024;  // bytes read at a time while looking for the end of the settings
// Bytes moved at a time between the document and the recording: a recording
// near the size limit then takes a few hundred reads and writes, not tens of
// thousands, while the main loop waits on them.
constexpr size_t kCopyBlock = size_t{256} << 10;
constexpr uint16_t kLoopTag = 1;
constexpr uint16_t kLoopLength = 9;
constexpr uint16_t kSyncTag = 2;
constexpr uint16_t kSyncLength = 4;

// Decodes the settings: key-frame data up to the first marker, cut into
// (tag, length, data) chunks as they come.
class SettingsReader {
 public:
  explicit SettingsReader(SRecSettings& settings) noexcept : m_settings(settings) {}

  // True when `byte`, at `offset` in the file, ended a marker.
  bool Take(uint8_t byte, uint64_t offset) noexcept {
    if (byte == 0x00) {
      if (m_zeros == 0) m_zero_offset = offset;
      if (m_zeros < 2) {
        ++m_zeros;
      } else {
        Code(0x00, m_zero_offset++);
      }
      return false;
    }
    if (byte == 0x01 && m_zeros == 2) return true;
    Finish();
    Code(byte, offset);
    return false;
  }

  // The stream ended: zeros held back for a marker were data.
  void Finish() noexcept {
    for (; m_zeros > 0; --m_zeros) Code(0x00, m_zero_offset++);
  }

  // The settings as written are whole pieces: no literal run short of its
  // bytes and no chunk cut inside its header or data. Anything else is a
  // damaged document (or random bytes after a 'DMXF'), whose settings and
  // recording cannot be trusted.
  bool IsWhole() const noexcept { return m_literals == 0 && m_head_count == 0; }
  // Where the piece that is not whole starts in the file.
  uint64_t BrokenAt() const noexcept { return m_head_count > 0 ? m_chunk_offset : m_literal_offset; }

 private:
  // Decodes `byte`, found at `offset` in the file.
  void Code(uint8_t byte, uint64_t offset) noexcept {
    m_offset = offset;
    if (m_literals > 0) {
      --m_literals;
      Output(byte);
    } else if (byte == 0x00) {
      Output(0);
      Output(0);
    } else if (byte < 0x80) {
      m_literals = byte;
      m_literal_offset = m_offset;
    } else {
      for (uint32_t i = 0; i <= (byte & 0x7Fu); ++i) Output(m_last_output);
    }
  }

  void Output(uint8_t byte) noexcept {
    m_last_output = byte;
    if (m_head_count < m_head.size()) {
      if (m_head_count == 0) m_chunk_offset = m_offset;
      m_head[m_head_count++] = byte;
      if (m_head_count == m_head.size()) {
        m_tag = static_cast<uint16_t>(m_head[0] << 8 | m_head[1]);
        m_length = static_cast<uint16_t>(m_head[2] << 8 | m_head[3]);
        m_data_count = 0;
        if (m_length == 0) m_head_count = 0;
      }
      return;
    }
    if (m_data_count < m_data.size()) m_data[m_data_count] = byte;
    ++m_data_count;
    if (m_tag == kLoopTag && m_length >= kLoopLength && m_data_count == kLoopLength) {
      m_settings.loop_switch = m_data[0] & 3;
      m_settings.loop_start_ms = GetBigU32(&m_data[1]);
      m_settings.loop_end_ms = GetBigU32(&m_data[5]);
    } else if (m_tag == kSyncTag && m_length >= kSyncLength && m_data_count == kSyncLength) {
      m_settings.sync_offset_ms = GetBigU32(&m_data[0]);
    }
    if (m_data_count == m_length) m_head_count = 0;
  }

  SRecSettings& m_settings;
  uint32_t m_zeros = 0;
  uint32_t m_literals = 0;
  uint8_t m_last_output = 0;
  std::array<uint8_t, 4> m_head{};
  uint32_t m_head_count = 0;
  uint16_t m_tag = 0;
  uint16_t m_length = 0;
  uint32_t m_data_count = 0;
  std::array<uint8_t, kLoopLength> m_data{};
  uint64_t m_offset = 0;          // of the byte being decoded
  uint64_t m_zero_offset = 0;     // of the first zero held back
  uint64_t m_chunk_offset = 0;    // of the byte that began the current chunk
  uint64_t m_literal_offset = 0;  // of the current literal run's count
};

// Copies `from` from its position to its end into `to` at its position; the
// bytes copied. A failed write ends the copy (the error stays on `to`).
uint64_t CopyToEnd(LStrm& from, LStrm& to) {
  const auto block = std::make_unique_for_overwrite<uint8_t[]>(kCopyBlock);
  const std::span<uint8_t> space(block.get(), kCopyBlock);
  uint64_t copied = 0;
  for (;;) {
    const uint64_t got = from.Read(space);
    if (got == 0 || to.Error() != 0) break;
    to.Write(space.first(got));
    copied += got;
  }
  return copied;
}

// Copies `in` from its position to its end into `recording` from offset 0;
// the bytes copied, the recording ending there.
uint64_t CopyRecording(LStrm& in, LStrm& recording) {
  recording.SetPos(0);
  const uint64_t copied = CopyToEnd(in, recording);
  recording.SetEOF();
  return copied;
}

void WritePiece(LStrm& out, std::span<const uint8_t> piece) {
  std::array<uint8_t, RecCodedDataBound(kLoopLength)> coded{};
  out.Write(std::span<const uint8_t>(coded).first(RecCodeData(piece, coded)));
}

}  // namespace

ERecDocRead ReadRecDocument(LStrm& in, LStrm& recording, SRecSettings& settings) {
  const uint64_t start = in.Pos();
  std::array<uint8_t, 4> lead{};
  const uint64_t lead_count = in.Read(lead);
  if (in.Error() != 0) return ERecDocRead::kFailed;

  SRecSettings read = settings;
  if (lead_count == lead.size() && GetBigU32(lead.data()) == kRecDocType) {
    SettingsReader reader(read);
    std::array<uint8_t, kSettingsBlock> block{};
    uint64_t position = in.Pos();
    bool marker = false;
    while (!marker) {
      const uint64_t got = in.Read(block);
      if (got == 0) break;
      for (uint64_t i = 0; i < got && !marker; ++i) {
        marker = reader.Take(block[i], position);
        ++position;
      }
    }
    if (in.Error() != 0) return ERecDocRead::kFailed;
    if (!marker) {
      // Without a recording the settings are all there is: they must be
      // whole pieces, as every writer leaves them.
      reader.Finish();
      if (!reader.IsWhole()) {
        LReadFaults::NoteDamage(reader.BrokenAt());
        return ERecDocRead::kDamaged;
      }
      recording.SetPos(0);
      recording.SetEOF();
      if (recording.Error() != 0) return ERecDocRead::kFailed;
      settings = read;
      return ERecDocRead::kEmpty;
    }
    // The recording opens with a record header (or is the lone final
    // marker): its four time bytes all have bit 7 set.
    const uint64_t first = position - kRecSyncMarker.size();
    std::array<uint8_t, kRecHeaderBytes> header{};
    in.SetPos(position);
    const uint64_t header_count = in.Read(header);
    if (in.Error() != 0) return ERecDocRead::kFailed;
    const bool timed = std::all_of(header.begin() + 2, header.end(), [](uint8_t byte) { return (byte & 0x80) != 0; });
    if (header_count != 0 && (header_count < header.size() || !timed)) {
      LReadFaults::NoteDamage(first);
      return ERecDocRead::kDamaged;
    }
    in.SetPos(first);
  } else {
    in.SetPos(start);
    if (lead_count < kRecSyncMarker.size() || !std::equal(kRecSyncMarker.begin(), kRecSyncMarker.end(), lead.begin())) {
      return ERecDocRead::kNotARecording;
    }
  }
  const uint64_t copied = CopyRecording(in, recording);
  if (in.Error() != 0 || recording.Error() != 0) return ERecDocRead::kFailed;
  settings = read;
  return copied > 0 ? ERecDocRead::kRead : ERecDocRead::kEmpty;
}

bool WriteRecDocument(LStrm& out, LStrm& recording, const SRecSettings& settings) {
  std::array<uint8_t, 4> lead{};
  PutBigU32(lead.data(), kRecDocType);
  out.Write(lead);

  const uint8_t loop_head[] = {0x00, kLoopTag, 0x00, kLoopLength};
  std::array<uint8_t, kLoopLength> loop{};
  loop[0] = settings.loop_switch & 3;
  PutBigU32(&loop[1], settings.loop_start_ms);
  PutBigU32(&loop[5], settings.loop_end_ms);
  const uint8_t sync_head[] = {0x00, kSyncTag, 0x00, kSyncLength};
  std::array<uint8_t, kSyncLength> sync{};
  PutBigU32(sync.data(), settings.sync_offset_ms);
  WritePiece(out, loop_head);
  WritePiece(out, loop);
  WritePiece(out, sync_head);
  WritePiece(out, sync);

  recording.SetPos(0);
  CopyToEnd(recording, out);
  return out.Error() == 0 && recording.Error() == 0;
}

uint32_t SaveRecDocument(const LStr& location, LStrm& recording, const SRecSettings& settings) {
  LFileSave save(location);
  if (!WriteRecDocument(save.Stream(), recording, settings)) {
    return save.Stream().Error() != 0 ? save.Stream().Error() : LStrm::kReadFailed;
  }
  return save.Commit();
}
