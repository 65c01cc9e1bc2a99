#include "foundation/records/chunk_format.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/text/encoding.h"
#include "foundation/files/stream.h"
#include "foundation/records/read_faults.h"

namespace {

void PutBE32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

uint32_t GetBE32(const uint8_t* in) {
  return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | in[3];
}

constexpr uint32_t kTextBlock = 128;  // texts are fetched this many bytes at a time

// A read at `position` that got `got` bytes of the `wanted` its chunk says
// are there: noted as data read, and a short read as data cut short, unless
// the stream itself failed.
void NoteReadAt(const LStrm& stream, uint64_t position, uint64_t got, uint64_t wanted) {
  if (got > 0) LReadFaults::NoteRead(position + got);
  if (got >= wanted) return;
  if (stream.Error() != 0) {
    LReadFaults::NoteStreamFailure();
  } else {
    LReadFaults::NoteCut(position + got);
  }
}

}  // namespace

// ---- Writer ----------------------------------------------------------------

LChunkWriter::LChunkWriter(LStrm& stream, uint32_t tag) : m_stream(&stream), m_start(stream.Pos()) {
  uint8_t header[kHeaderSize] = {};
  PutBE32(header, tag);
  m_stream->Write(header);
}

LChunkWriter::LChunkWriter(LChunkWriter& parent, uint32_t tag) : LChunkWriter(*parent.m_stream, tag) {}

void LChunkWriter::Close() {
  if (!m_open) return;
  m_open = false;
  const uint64_t end = m_stream->Pos();
  if (end < m_start + kHeaderSize) return;  // the stream failed under the header
  const uint64_t length = end - m_start - kHeaderSize;
  if (length > UINT32_MAX) {
    m_stream->SetError(LStrm::kWriteFailed);
    return;
  }
  uint8_t field[4];
  PutBE32(field, static_cast<uint32_t>(length));
  m_stream->SetPos(m_start + 4);
  m_stream->Write(field);
  m_stream->SetPos(end);
  if (length % 2 != 0) PutU8(0);
}

void LChunkWriter::PutU8(uint8_t value) { m_stream->Write({&value, 1}); }

void LChunkWriter::PutU16(uint16_t value) {
  const uint8_t field[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  m_stream->Write(field);
}

void LChunkWriter::PutU32(uint32_t value) {
  uint8_t field[4];
  PutBE32(field, value);
  m_stream->Write(field);
}

void LChunkWriter::PutF32(float value) { PutU32(std::bit_cast<uint32_t>(value)); }

void LChunkWriter::PutText(std::string_view text) {
  text = text.substr(0, std::min(text.size(), text.find('\0')));
  std::string out;
  out.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  out.push_back('\0');
  m_stream->Write({reinterpret_cast<const uint8_t*>(out.data()), out.size()});
}

void LChunkWriter::PutBytes(std::span<const uint8_t> bytes) { m_stream->Write(bytes); }

// ---- Reader ----------------------------------------------------------------

LChunkReader::LChunkReader(LStrm& stream) : m_stream(&stream) { ReadHeader(UINT64_MAX, false); }

LChunkReader::LChunkReader(LChunkReader& parent) : m_stream(parent.m_stream) {
  ReadHeader(parent.m_data_end, true);
}

LChunkReader::~LChunkReader() { m_stream->SetPos(m_next); }

void LChunkReader::ReadHeader(uint64_t limit, bool nested) {
  const uint64_t start = m_stream->Pos();
  m_data_end = m_next = start;
  if (nested && (start > limit || limit - start < LChunkWriter::kHeaderSize)) {
    // At the parent's very end its children simply end; fewer bytes than a
    // header before it are malformed.
    if (start < limit) LReadFaults::NoteDamage(start);
    return;
  }
  uint8_t header[LChunkWriter::kHeaderSize];
  const uint64_t got = m_stream->Read(header);
  // A top-level header cut short may be any kind of file's first bytes.
  NoteReadAt(*m_stream, start, got, nested || m_stream->Error() != 0 ? sizeof header : got);
  if (got != sizeof header) return;
  const uint64_t data = start + sizeof header;
  const uint64_t length = GetBE32(header + 4);
  if (data + length > limit) LReadFaults::NoteDamage(start);  // the length overruns the parent
  m_tag = GetBE32(header);
  m_data_end = std::min(limit, data + length);
  m_next = std::min(limit, data + length + (length & 1));
}

uint64_t LChunkReader::Remaining() const noexcept {
  const uint64_t position = m_stream->Pos();
  return position < m_data_end ? m_data_end - position : 0;
}

bool LChunkReader::Fetch(std::span<uint8_t> out) {
  const uint64_t position = m_stream->Pos();
  if (position > m_data_end || m_data_end - position < out.size()) {
    if (position < m_data_end) LReadFaults::NoteDamage(position);  // the field overruns its chunk
    m_stream->SetPos(m_data_end);
    return false;
  }
  const uint64_t got = m_stream->Read(out);
  NoteReadAt(*m_stream, position, got, out.size());
  if (got != out.size()) {
    m_stream->SetPos(m_data_end);
    return false;
  }
  return true;
}

bool LChunkReader::GetU8(uint32_t& value) {
  uint8_t field[1];
  if (!Fetch(field)) return false;
  value = field[0];
  return true;
}

bool LChunkReader::GetU16(uint32_t& value) {
  uint8_t field[2];
  if (!Fetch(field)) return false;
  value = (uint32_t{field[0]} << 8) | field[1];
  return true;
}

bool LChunkReader::GetI16(int32_t& value) {
  uint8_t field[2];
  if (!Fetch(field)) return false;
  value = static_cast<int16_t>((field[0] << 8) | field[1]);
  return true;
}

bool LChunkReader::GetU32(uint32_t& value) {
  uint8_t field[4];
  if (!Fetch(field)) return false;
  value = GetBE32(field);
  return true;
}

bool LChunkReader::GetI32(int32_t& value) {
  uint32_t bits = 0;
  if (!GetU32(bits)) return false;
  value = static_cast<int32_t>(bits);
  return true;
}

bool LChunkReader::GetF32(float& value) {
  uint32_t bits = 0;
  if (!GetU32(bits)) return false;
  value = std::bit_cast<float>(bits);
  return true;
}

bool LChunkReader::GetBytes(std::span<uint8_t> out, uint64_t* count) {
  const uint64_t position = m_stream->Pos();
  const uint64_t wanted = std::min<uint64_t>(out.size(), Remaining());
  const uint64_t got = wanted == 0 ? 0 : m_stream->Read(out.first(wanted));
  NoteReadAt(*m_stream, position, got, wanted);
  if (count) *count = got;
  return got == out.size();
}

bool LChunkReader::GetBytesReversed(std::span<uint8_t> out) {
  if (out.empty()) return true;
  if (!Fetch(out)) return false;
  std::reverse(out.begin(), out.end());
  return true;
}

bool LChunkReader::GetRawText(std::string& bytes) {
  const uint64_t start = m_stream->Pos();
  bytes.clear();
  uint8_t block[kTextBlock];
  for (;;) {
    const uint64_t at = m_stream->Pos();
    const uint64_t wanted = std::min<uint64_t>(sizeof block, Remaining());
    const uint64_t got = wanted == 0 ? 0 : m_stream->Read(std::span(block, wanted));
    NoteReadAt(*m_stream, at, got, wanted);
    if (wanted == 0 && at > start) LReadFaults::NoteDamage(start);  // the chunk ends before the text's NUL
    if (got == 0) {
      m_stream->SetPos(m_data_end);
      return false;
    }
    const auto* nul = static_cast<const uint8_t*>(std::memchr(block, 0, got));
    if (nul) {
      bytes.append(reinterpret_cast<const char*>(block), nul - block);
      m_stream->SetPos(start + bytes.size() + 1);
      return true;
    }
    bytes.append(reinterpret_cast<const char*>(block), got);
  }
}

bool LChunkReader::GetText(LStr& text) {
  std::string bytes;
  if (!GetRawText(bytes)) return false;
  text = NormalizeLineEnds(LStr(bytes));
  return true;
}

bool LChunkReader::GetLegacyText(LStr& text) {
  std::string bytes;
  if (!GetRawText(bytes)) return false;
  text = NormalizeLineEnds(IsValidUTF8(bytes) ? LStr(bytes) : LStr(LegacyToUTF8(bytes)));
  return true;
}
