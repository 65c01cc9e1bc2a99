// The send or the receive a port has started and not yet completed: the
// caller's bytes, which stay put until the port reports the completion, and
// how many of them have gone through so far. The serial, TCP and UDP ports
// each keep one of each.
// Threads: belongs to its port, under the port's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

template <typename Byte>
struct PortTransfer {
  bool pending = false;
  std::span<Byte> bytes;
  size_t done = 0;  // stays after the end: the length the port reports

  // Begins a transfer of `buffer`, none of it done yet.
  void Start(std::span<Byte> buffer) noexcept {
    bytes = buffer;
    done = 0;
    pending = true;
  }
  // Ends it, completed or abandoned; the caller's bytes are no longer used.
  void End() noexcept {
    pending = false;
    bytes = {};
  }
  // The part still to go.
  Byte* Next() const noexcept { return bytes.data() + done; }
  size_t Left() const noexcept { return bytes.size() - done; }
};

using PortSend = PortTransfer<const uint8_t>;
using PortReceive = PortTransfer<uint8_t>;
