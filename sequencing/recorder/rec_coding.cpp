/*
 * Codes frames into records of a marker, a header and run-length coded data, and rebuilds the
 * frames from a byte stream. A key record carries the frame itself, a delta record its difference
 * from the previous frame, so encoder and decoder must both hold the same last frame. The encoder
 * splits the data into segments with a state table; the decoder works byte by byte, finding
 * markers first and passing the rest to header or data.
 */
#include "sequencing/recorder/rec_coding.h"

#include <algorithm>

namespace {

// The scan that splits data into segments. Each byte is a zero, a new byte
// (non-zero and unlike the byte before it, or the first byte) or a repeated
// one; each cell names the next state and its actions.
enum : uint8_t { kZero = 0, kNew = 1, kRepeated = 2 };
enum : uint8_t {
  kPair = 1,    // a zero pair is pending at the segment's end
  kCount = 2,   // the byte joins the current run (else the run restarts at 0)
  kEnd = 4,     // the segment ends before this byte
};
struct SScanCell {
  uint8_t next;
  uint8_t actions;
};
// S1 to S3 follow one, two and three or more zeros, S4 to S6 one, two and three or more equal
// bytes. Equal bytes close a segment only from S6, so 7 7 8 stays plain literals, while 7 7 7 7
// becomes one literal and a run of 3.
constexpr SScanCell kScan[7][3] = {
    /* S0 */ {{1, 0}, {4, 0}, {4, 0}},
    /* S1 */ {{2, kPair}, {4, 0}, {1, 0}},
    /* S2 */ {{3, kCount | kEnd}, {4, kEnd}, {2, 0}},
    /* S3 */ {{3, kCount}, {4, kEnd}, {3, 0}},
    /* S4 */ {{1, 0}, {4, 0}, {5, kCount}},
    /* S5 */ {{1, 0}, {4, 0}, {6, kCount}},
    /* S6 */ {{1, kEnd}, {4, kEnd}, {6, kCount}},
};

// A literal count must stay below 0x80, since a set top bit means a repeat; a repeat stores its
// length less one in the other seven bits.
constexpr uint32_t kMaxLiteralPiece = 127;
constexpr uint32_t kMaxRepeat = 128;

// Appends to a bounded output; a write past its end marks it full.
class CodeWriter {
 public:
  explicit CodeWriter(std::span<uint8_t> out) noexcept : m_out(out) {}
  void Put(uint8_t byte) noexcept {
    if (m_used < m_out.size()) {
      m_out[m_used++] = byte;
    } else {
      m_overflow = true;
    }
  }
  size_t Used() const noexcept { return m_overflow ? 0 : m_used; }

 private:
  std::span<uint8_t> m_out;
  size_t m_used = 0;
  bool m_overflow = false;
};

// One segment: literals in pieces, then the pending pair, then the run.
void EmitSegment(std::span<const uint8_t> segment, bool pair, uint32_t run, CodeWriter& out) noexcept {
  const uint32_t tail = (pair ? 2u : 0u) + run;
  // The literals are what the pair and the run leave at the front: 7 7 7 7 has a run of 3, so it
  // is written as 01 07 82.
  const uint32_t literals = static_cast<uint32_t>(segment.size()) > tail
                                ? static_cast<uint32_t>(segment.size()) - tail
                                : 0u;
  for (uint32_t done = 0; done < literals;) {
    const uint32_t piece = std::min(literals - done, kMaxLiteralPiece);
    out.Put(static_cast<uint8_t>(piece));
    for (uint32_t i = 0; i < piece; ++i) out.Put(segment[done + i]);
    done += piece;
  }
  if (pair) out.Put(0x00);
  // A run of 300 gives pieces of 128, 128 and 44, that is FF FF AB.
  for (uint32_t left = run; left > 0;) {
    const uint32_t k = std::min(left, kMaxRepeat);
    out.Put(static_cast<uint8_t>(0x80 | (k - 1)));
    left -= k;
  }
}

void CodeInto(std::span<const uint8_t> data, CodeWriter& out) noexcept {
  uint8_t state = 0;
  uint32_t run = 0;
  bool pair = false;
  size_t emit = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    const uint8_t cls = data[i] == 0 ? kZero : (i > 0 && data[i] == data[i - 1] ? kRepeated : kNew);
    const SScanCell cell = kScan[state][cls];
    if ((cell.actions & kEnd) != 0) {
      // Uses the pair and run as they stood before this byte, which opens the next segment. Five
      // zeros give 00 for the first two, then a run starting at the third, written as 82.
      EmitSegment(data.subspan(emit, i - emit), pair, run, out);
      emit = i;
      pair = false;
      run = 0;
    }
    if ((cell.actions & kPair) != 0) pair = true;
    run = (cell.actions & kCount) != 0 ? run + 1 : 0;
    state = cell.next;
  }
  EmitSegment(data.subspan(emit), pair, run, out);
}

}  // namespace

size_t RecCodeData(std::span<const uint8_t> data, std::span<uint8_t> out) noexcept {
  if (out.size() < RecCodedDataBound(data.size())) return 0;
  CodeWriter writer(out);
  CodeInto(data, writer);
  return writer.Used();
}

void CRecEncoder::Reset() noexcept {
  m_previous.fill(0);
  m_key_counter = 0;
}

std::span<const uint8_t> CRecEncoder::Encode(std::span<const uint8_t> frame, uint32_t time_ms) noexcept {
  const ERecType type = m_key_counter == 0 ? ERecType::kKey : ERecType::kDelta;
  m_key_counter = (m_key_counter + 1) % kRecKeyFrameCycle;
  return EncodeAs(type, frame, time_ms);
}

std::span<const uint8_t> CRecEncoder::EncodeAs(ERecType type, std::span<const uint8_t> frame,
                                               uint32_t time_ms) noexcept {
  const uint32_t length = static_cast<uint32_t>(std::min<size_t>(frame.size(), kRecMaxFrameLength));
  const uint32_t time = std::min(time_ms, kRecMaxTimeMs);
  size_t used = 0;
  for (const uint8_t byte : kRecSyncMarker) m_record[used++] = byte;
  m_record[used++] = static_cast<uint8_t>(static_cast<uint32_t>(type) << 5 | length >> 8);
  m_record[used++] = static_cast<uint8_t>(length & 0xFF);
  // Four groups of seven bits, highest first; the set top bit keeps them from being read as a
  // marker's 00 or 01. 1000 ms becomes 80 80 87 E8.
  for (int shift = 21; shift >= 0; shift -= 7) m_record[used++] = static_cast<uint8_t>(((time >> shift) & 0x7F) | 0x80);

  std::span<const uint8_t> data = frame.first(length);
  if (type == ERecType::kDelta) {
    // Old minus new, modulo 256; the decoder subtracts it from the old byte: 10 to 12 gives 254,
    // and 10 - 254 wraps to 12.
    for (uint32_t i = 0; i < length; ++i) m_delta[i] = static_cast<uint8_t>(m_previous[i] - frame[i]);
    data = std::span<const uint8_t>(m_delta.data(), length);
  }
  CodeWriter writer(std::span<uint8_t>(m_record).subspan(used));
  CodeInto(data, writer);
  used += writer.Used();

  std::copy(frame.begin(), frame.begin() + length, m_previous.begin());
  // Must match the decoder, which takes the added bytes as 0 when a delta makes the frame longer.
  std::fill(m_previous.begin() + length, m_previous.end(), 0);
  return {m_record.data(), used};
}

size_t CRecDecoder::Feed(std::span<const uint8_t> bytes) noexcept {
  m_event = EEvent::kNone;
  size_t taken = 0;
  while (taken < bytes.size()) {
    TakeByte(bytes[taken++]);
    // Stops right after the byte that raised an event, so the caller has to feed the remaining
    // bytes again.
    if (m_event != EEvent::kNone) break;
  }
  return taken;
}

void CRecDecoder::TakeByte(uint8_t byte) noexcept {
  if (byte == 0x00) {
    // Up to two zeros wait: with a following 01 they are a marker. A third
    // one lets the first go as an ordinary byte.
    if (m_zeros < 2) {
      ++m_zeros;
    } else if (m_synced) {
      if (m_header_count < kRecHeaderBytes) HeaderByte(0x00); else DataByte(0x00);
    }
    return;
  }
  if (byte == 0x01 && m_zeros == 2) {
    m_zeros = 0;
    // The old record is ended first, as StartRecord clears what EndRecord checks. A frame is thus
    // reported only when the next marker arrives.
    if (m_synced) EndRecord();
    StartRecord();
    return;
  }
  if (!m_synced) {
    m_zeros = 0;
    return;
  }
  // The held zeros were ordinary bytes and go first, in stream order; one of them may complete the
  // header, so the target is chosen each time.
  for (; m_zeros > 0; --m_zeros) {
    if (m_header_count < kRecHeaderBytes) HeaderByte(0x00); else DataByte(0x00);
  }
  if (m_header_count < kRecHeaderBytes) HeaderByte(byte); else DataByte(byte);
}

void CRecDecoder::StartRecord() noexcept {
  m_synced = true;
  m_header_count = 0;
  m_applies = false;
  m_record_length = 0;
}

void CRecDecoder::EndRecord() noexcept {
  // A marker straight after another one, or after a cut header, ends nothing.
  if (m_header_count < kRecHeaderBytes || !m_applies) return;
  m_frame_length = m_record_length;
  m_frame_time = m_record_time;
  m_frame_type = m_record_type;
  m_event = EEvent::kFrame;
}

void CRecDecoder::HeaderByte(uint8_t byte) noexcept {
  m_header[m_header_count++] = byte;
  if (m_header_count < kRecHeaderBytes) return;
  m_record_type = static_cast<uint8_t>(m_header[0] >> 5);
  m_record_length = std::min<uint32_t>((uint32_t{m_header[0]} & 0x1F) << 8 | m_header[1], kRecMaxFrameLength);
  m_record_time = 0;
  for (uint32_t i = 2; i < kRecHeaderBytes; ++i) m_record_time = m_record_time << 7 | (m_header[i] & 0x7Fu);
  m_literals = 0;
  m_position = 0;
  m_last_output = 0;
  m_last_delta = 0;
  m_applies = false;
  // A key starts from a cleared frame. A delta needs an earlier key to build on; without one its
  // data is dropped and no frame is reported.
  if (m_record_type == static_cast<uint8_t>(ERecType::kKey)) {
    m_frame.fill(0);
    m_key_seen = true;
    m_applies = true;
  } else if (m_record_type == static_cast<uint8_t>(ERecType::kDelta) && m_key_seen) {
    if (m_record_length > m_frame_length) {
      std::fill(m_frame.begin() + m_frame_length, m_frame.begin() + m_record_length, 0);
    }
    m_applies = true;
  }
  m_event = EEvent::kHeader;
}

void CRecDecoder::Put(uint8_t value) noexcept {
  if (m_position < m_record_length) m_frame[m_position] = value;
  if (m_position < kRecMaxFrameLength + 1) ++m_position;
}

void CRecDecoder::DataByte(uint8_t byte) noexcept {
  if (!m_applies) return;
  const bool key = m_record_type == static_cast<uint8_t>(ERecType::kKey);
  // Tested first, because inside a literal piece 00 or 82 is a value, not a code.
  if (m_literals > 0) {
    --m_literals;
    if (key) {
      m_last_output = byte;
      Put(byte);
    } else {
      m_last_delta = byte;
      Put(m_position < m_record_length ? static_cast<uint8_t>(m_frame[m_position] - byte) : 0);
    }
  } else if (byte == 0x00) {
    if (key) {
      m_last_output = 0;
      Put(0);
      Put(0);
    } else {
      m_last_delta = 0;
      m_position = std::min(m_position + 2, kRecMaxFrameLength + 1);
    }
  } else if (byte < 0x80) {
    m_literals = byte;
  } else {
    const uint32_t count = (byte & 0x7Fu) + 1;
    for (uint32_t i = 0; i < count && m_position <= kRecMaxFrameLength; ++i) {
      if (key) {
        Put(m_last_output);
      } else {
        // A delta repeats the difference, not the resulting byte, so each frame byte is still read
        // before Put replaces it.
        Put(m_position < m_record_length ? static_cast<uint8_t>(m_frame[m_position] - m_last_delta) : 0);
      }
    }
  }
}
