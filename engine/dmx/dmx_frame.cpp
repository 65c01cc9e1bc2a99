/*
 * Implements the frame's byte access and the lending of frames between ports. Send hands a frame
 * to the peer in-port, which records itself as holder and tells its owner; Complete or Withdraw
 * ends the loan. Connect and Detach each call themselves on the peer to keep both ends alike, and
 * their first checks end that recursion.
 */
#include "engine/dmx/dmx_frame.h"

#include <algorithm>
#include <cstring>

void CDmxFrame::Init(void* context, CompleteFn complete) noexcept {
  m_holder = nullptr;
  m_context = context;
  m_complete = complete;
  m_length = 1;
  m_data[0] = 0;
}

void CDmxFrame::Assign(const CDmxFrame& other) noexcept {
  if (&other == this) return;
  m_length = other.m_length;
  m_data = other.m_data;
}

bool CDmxFrame::Equals(const CDmxFrame& other) const noexcept {
  return m_length == other.m_length &&
         std::memcmp(m_data.data(), other.m_data.data(), m_length) == 0;
}

void CDmxFrame::SetLength(uint32_t length) noexcept {
  length = std::clamp<uint32_t>(length, 1, kMaxLength);
  // Shrinking leaves old bytes behind, so growing must clear them: from length 5 to 10, bytes 5 to
  // 9 are zeroed.
  if (length > m_length) std::memset(m_data.data() + m_length, 0, length - m_length);
  m_length = length;
}

uint32_t CDmxFrame::GetValue(uint32_t start, uint32_t count, uint32_t stride) const noexcept {
  if (count == 0) return 0;
  // Worked out in 64 bits so that large arguments cannot wrap round to a low index.
  const uint64_t last = uint64_t{start} + uint64_t{count - 1} * stride;
  if (last > UINT32_MAX) return 0;
  // Each byte shifts the value left by 8, so only the last four survive.
  uint32_t value = 0;
  for (uint64_t step = count > 4 ? count - 4 : 0; step < count; ++step) {
    const uint64_t index = uint64_t{start} + step * stride;
    value = (value << 8) | (index < m_length ? m_data[index] : 0);
  }
  return value;
}

void CDmxFrame::SetValue(uint32_t start, uint32_t count, uint32_t stride, uint32_t value) noexcept {
  if (count == 0) return;
  const uint64_t last = uint64_t{start} + uint64_t{count - 1} * stride;
  // SetValue(1, 2, 1, 0x1234) on a frame of length 1 grows it to 3, then writes 0x12 to byte 1 and
  // 0x34 to byte 2.
  if (m_length <= last) SetLength(static_cast<uint32_t>(std::min<uint64_t>(last + 1, kMaxLength)));
  // The bytes are written from the last index back to the first, so where
  // indices coincide (stride 0) the first index's byte is the one that stays.
  // Byte `step` (from the first) carries value >> 8 x (count - 1 - step).
  const auto byte_at = [&](uint64_t step) -> uint8_t {
    const uint64_t shift_bytes = count - 1 - step;
    // Shifting a 32-bit value by 32 or more is undefined, so bytes above the lowest four are
    // written as 0.
    return shift_bytes >= 4 ? 0 : static_cast<uint8_t>(value >> (8 * shift_bytes));
  };
  if (stride == 0) {
    if (start <= kMaxSlots) m_data[start] = byte_at(0);
    return;
  }
  for (uint64_t step = 0; step < count; ++step) {
    const uint64_t index = uint64_t{start} + step * stride;
    // With a stride above 0 the indices only rise, so no later one can fit either.
    if (index > kMaxSlots) break;
    m_data[index] = byte_at(step);
  }
}

void CDmxFrame::Complete() noexcept {
  // Cleared before the callback, so the owner gets a frame already at home and may send it again
  // from there.
  m_holder = nullptr;
  if (m_complete) m_complete(m_context, *this);
}

void CDmxFrame::Withdraw() noexcept {
  CDmxInPort* const holder = m_holder;
  if (!holder) return;
  m_holder = nullptr;
  holder->NotifyOwner(*this);
}

CDmxPort::~CDmxPort() {
  if (CDmxPort* const peer = m_peer) {
    // Cleared first, so the peer's answering Detach finds nothing to do.
    m_peer = nullptr;
    peer->Detach(this);
  }
}

bool CDmxPort::Connect(CDmxPort* peer) noexcept {
  if (peer != nullptr && peer == m_peer) return true;
  if (peer == nullptr || m_peer != nullptr || peer == this) return false;
  if (peer->Accept() == Accept()) return false;
  // Set before asking the peer, whose own Connect calls back here and must find the link already
  // made. If the peer refuses, the link is undone.
  m_peer = peer;
  if (!peer->Connect(this)) {
    m_peer = nullptr;
    return false;
  }
  return true;
}

void CDmxPort::Detach(CDmxPort* peer) noexcept {
  if (peer == nullptr || peer != m_peer) return;
  m_peer = nullptr;
  peer->Detach(this);
}

void CDmxInPort::Deliver(CDmxFrame& frame) noexcept {
  // The holder is set before the owner is told, so the owner may complete the frame inside the
  // callback.
  frame.m_holder = this;
  if (m_owner) m_owner(m_context, Note::kArrived, *this, frame);
}

void CDmxInPort::NotifyOwner(CDmxFrame& frame) noexcept {
  if (m_owner) m_owner(m_context, Note::kWithdrawn, *this, frame);
}

void CDmxOutPort::Send(CDmxFrame& frame) noexcept {
  if (CDmxPort* const peer = Peer()) {
    // The cast holds because Connect refuses two ports of the same direction.
    static_cast<CDmxInPort*>(peer)->Deliver(frame);
  } else {
    frame.Complete();
  }
}
