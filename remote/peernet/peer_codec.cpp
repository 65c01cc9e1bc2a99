#include "remote/peernet/peer_codec.h"

#include <algorithm>

#include "foundation/text/crc32.h"

uint32_t PeerKeyOf(std::string_view password) noexcept {
  Crc32 crc;
  crc.Init(kPeerSeed);
  crc.Update(password);
  return ~crc.Value();
}

namespace {

uint8_t Keystream(uint32_t state) noexcept {
  const uint32_t inverted = ~state;
  return static_cast<uint8_t>((inverted >> 8) ^ inverted);
}

uint32_t Step(uint32_t state, uint8_t plain) noexcept {
  return (state >> 8) ^ Crc32Table()[(plain ^ state) & 0xFF];
}

// Appends code bytes; the caller's buffer holds the longest code.
class CodeWriter {
 public:
  explicit CodeWriter(std::span<uint8_t> code) noexcept : m_code(code) {}
  size_t Length() const noexcept { return m_length; }

  void Literal(std::span<const uint8_t> bytes) noexcept {
    while (!bytes.empty()) {
      const size_t part = std::min<size_t>(bytes.size(), 127);
      Put(static_cast<uint8_t>(part));
      for (size_t i = 0; i < part; ++i) Put(bytes[i]);
      bytes = bytes.subspan(part);
    }
  }
  void ZeroPair() noexcept { Put(0); }
  void Repeats(size_t count) noexcept {
    while (count > 0) {
      const size_t part = std::min<size_t>(count, 128);
      Put(static_cast<uint8_t>(0x80 | (part - 1)));
      count -= part;
    }
  }

 private:
  void Put(uint8_t b) noexcept {
    if (m_length < m_code.size()) m_code[m_length] = b;
    ++m_length;
  }
  std::span<uint8_t> m_code;
  size_t m_length = 0;
};

}  // namespace

uint8_t PeerScrambler::Scramble(uint8_t plain) noexcept {
  const uint8_t sent = plain ^ Keystream(m_state);
  m_state = Step(m_state, plain);
  return sent;
}

uint8_t PeerScrambler::Unscramble(uint8_t sent) noexcept {
  const uint8_t plain = sent ^ Keystream(m_state);
  m_state = Step(m_state, plain);
  return plain;
}

// Each segment is a literal part, then perhaps a zero pair, then repeats of
// the last byte written. A segment closes before a third zero (the two zeros
// before it become the pair, later zeros repeats of zero), before a non-zero
// byte after two or more zeros, and after a run of three or more equal
// non-zero bytes (its first byte literal, the rest repeats). A pair of equal
// non-zero bytes stays literal, except at the frame's end, where the second
// becomes one repeat.
size_t PeerRleEncode(std::span<const uint8_t> frame, std::span<uint8_t> code) noexcept {
  frame = frame.first(std::min(frame.size(), kPeerMaxFrameBytes));
  CodeWriter out(code);
  const size_t n = frame.size();
  size_t start = 0;
  size_t at = 0;
  while (at < n) {
    const uint8_t b = frame[at];
    size_t end = at;
    while (end < n && frame[end] == b) ++end;
    const size_t run = end - at;
    if (b == 0 && run >= 2) {
      out.Literal(frame.subspan(start, at - start));
      out.ZeroPair();
      out.Repeats(run - 2);
      start = end;
    } else if (b != 0 && (run >= 3 || (run == 2 && end == n))) {
      out.Literal(frame.subspan(start, at + 1 - start));
      out.Repeats(run - 1);
      start = end;
    }
    at = end;
  }
  out.Literal(frame.subspan(start, n - start));
  return out.Length();
}

std::optional<size_t> PeerRleDecode(std::span<const uint8_t> code, std::span<uint8_t> out) noexcept {
  if (out.empty()) return 0;
  out[0] = 0;
  size_t written = 1;
  size_t in = 0;
  while (in < code.size() && written < out.size()) {
    const uint8_t c = code[in++];
    const size_t room = out.size() - written;
    if (c == 0) {
      const size_t count = std::min<size_t>(2, room);
      std::fill_n(out.begin() + written, count, uint8_t{0});
      written += count;
    } else if (c < 0x80) {
      if (c > code.size() - in) return std::nullopt;
      const size_t count = std::min<size_t>(c, room);
      std::copy_n(code.begin() + in, count, out.begin() + written);
      written += count;
      in += c;
    } else {
      const size_t count = std::min<size_t>((c & 0x7F) + 1u, room);
      std::fill_n(out.begin() + written, count, out[written - 1]);
      written += count;
    }
  }
  return written - 1;
}

size_t PeerBuildPacket(PeerPacket type, uint8_t nonce, uint8_t session,
                       std::span<const uint8_t> payload, uint32_t key,
                       std::span<uint8_t> out) noexcept {
  if (out.size() < kPeerHeaderBytes) return 0;
  out[0] = static_cast<uint8_t>(type);
  out[1] = nonce;
  out[2] = session;
  const size_t body = std::min(payload.size(), out.size() - kPeerHeaderBytes);
  if (payload.data() != out.data() + kPeerHeaderBytes) {
    std::copy_n(payload.begin(), body, out.begin() + kPeerHeaderBytes);
  }
  const size_t length = kPeerHeaderBytes + body;
  const size_t scrambled = type == PeerPacket::kDmxData ? kPeerHeaderBytes : length;
  PeerScrambler(key).Scramble(out.subspan(1, scrambled - 1));
  return length;
}

size_t PeerBuildRequest(uint8_t nonce, uint8_t session, uint32_t own_key, std::string_view password,
                        size_t padding, uint32_t remote_key, std::span<uint8_t> out) noexcept {
  if (out.size() < kPeerHeaderBytes) return 0;
  std::span<uint8_t> body = out.subspan(kPeerHeaderBytes);
  size_t length = 0;
  auto put = [&](uint8_t b) {
    if (length < body.size()) body[length++] = b;
  };
  for (int shift = 24; shift >= 0; shift -= 8) put(static_cast<uint8_t>(own_key >> shift));
  for (char c : password) put(static_cast<uint8_t>(c));
  for (size_t i = 0; i <= padding; ++i) put(0);
  // Built in place, where PeerBuildPacket finds it without a copy.
  return PeerBuildPacket(PeerPacket::kRequest, nonce, session, body.first(length), remote_key, out);
}
