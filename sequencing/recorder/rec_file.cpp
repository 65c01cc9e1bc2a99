/*
 * Turns a stream into records and back, a block at a time. The reader feeds blocks to its decoder
 * until a frame comes out; the writer gathers encoded records, and Finish must follow the last
 * Add. MergePass runs two readers into one writer.
 */
#include "sequencing/recorder/rec_file.h"

#include <algorithm>

#include "foundation/files/stream.h"

CRecFileReader::CRecFileReader(LStrm& file, uint64_t offset) noexcept : m_file(file), m_offset(offset) {}

bool CRecFileReader::Next() noexcept {
  for (;;) {
    if (m_block_used == m_block_size) {
      if (m_failed) return false;
      // Seeks before each read, so the stream's position may change between calls.
      m_file.SetPos(m_offset);
      const uint64_t got = m_file.Read(m_block);
      if (m_file.Error() != 0) {
        m_failed = true;
        return false;
      }
      if (got == 0) return false;
      m_offset += got;
      m_block_size = static_cast<uint32_t>(got);
      m_block_used = 0;
    }
    m_block_used += static_cast<uint32_t>(
        m_decoder.Feed(std::span<const uint8_t>(m_block).subspan(m_block_used, m_block_size - m_block_used)));
    if (m_decoder.Event() == CRecDecoder::EEvent::kFrame) return true;
  }
}

CRecFileWriter::CRecFileWriter(LStrm& file) noexcept : m_file(file) { m_file.SetPos(0); }

static_assert(kRecMaxRecordBytes <= CRecFileWriter::kBlockBytes, "a record always fits once the block is written");

void CRecFileWriter::Flush() noexcept {
  if (m_gathered == 0) return;
  m_file.Write(std::span<const uint8_t>(m_block).first(m_gathered));
  if (m_file.Error() == 0) m_written += m_gathered;
  // Emptied even after an error, so the next record still fits; Finish reports the failure.
  m_gathered = 0;
}

void CRecFileWriter::Gather(std::span<const uint8_t> bytes) noexcept {
  if (bytes.size() > m_block.size() - m_gathered) Flush();
  std::copy(bytes.begin(), bytes.end(), m_block.begin() + m_gathered);
  m_gathered += static_cast<uint32_t>(bytes.size());
}

void CRecFileWriter::Add(std::span<const uint8_t> frame, uint32_t time_ms) noexcept {
  Gather(m_encoder.Encode(frame, time_ms));
}

bool CRecFileWriter::Finish() noexcept {
  Gather(kRecSyncMarker);
  Flush();
  // Cuts off what a longer earlier recording left behind the new end.
  m_file.SetEOF();
  return m_file.Error() == 0 && m_file.Pos() == m_written;
}

bool MergePass(LStrm& pass, LStrm& recording, LStrm& merged) noexcept {
  CRecFileReader p(pass);
  CRecFileReader r(recording);
  CRecFileWriter out(merged);
  bool more_p = p.Next();
  bool more_r = r.Next();
  if (more_p) {
    for (; more_r && r.Time() < p.Time(); more_r = r.Next()) out.Add(r.Frame(), r.Time());
    // With a pass at 100 and 200 over records at 50, 100, 150, 200 and 250, 50 is kept, 100 and
    // 150 are dropped, and the recording's 200 and 250 follow the pass.
    for (; more_p; more_p = p.Next()) {
      out.Add(p.Frame(), p.Time());
      while (more_r && r.Time() < p.Time()) more_r = r.Next();
    }
  }
  for (; more_r; more_r = r.Next()) out.Add(r.Frame(), r.Time());
  const bool written = out.Finish();
  // A failed read ends the loops just as the end of the file does; only Failed tells them apart.
  return written && !p.Failed() && !r.Failed();
}
