// The multiplexer's stream comes from another process: read as a client
// reads it, in pieces of any size, any byte string must give only messages
// the client allows (1 to kUdpMuxDatagramBytes bytes, inside what was
// written), end as closed or garbled once the writer is gone, stay garbled
// once garbled, and never crash or hang.
// Input: the first byte picks the size of the pieces written at a time, the
// rest is the stream.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/net/udp_mux.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

// Reads until the link waits for more or fails; answers the last result.
int ReadAvailable(CUdpMuxLink& link, size_t* taken, size_t written) {
  while (true) {
    CNetAddr address;
    std::span<const uint8_t> payload;
    const int got = link.ReadFramed(&address, &payload);
    if (got <= 0) return got;
    Check(payload.size() == static_cast<size_t>(got));
    Check(payload.size() <= kUdpMuxDatagramBytes);
    *taken += CUdpMuxLink::kHeaderBytes + payload.size();
    Check(*taken <= written);
    link.Consume();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] * 37u;
  const std::span<const uint8_t> stream(data + 1, size - 1);
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  // One link for every input (its buffers are large): emptied and given the
  // new stream, as a client's is when it connects again.
  static CUdpMuxLink link(nullptr, nullptr);
  link.Reset();
  link.SetMaxPayload(kUdpMuxDatagramBytes);
  link.Sock().Adopt(fds[0]);
  size_t written = 0;
  size_t taken = 0;
  int last = 0;
  while (written < stream.size() && last >= 0) {
    const size_t length = std::min(piece, stream.size() - written);
    const ssize_t sent = write(fds[1], stream.data() + written, length);
    if (sent > 0) written += static_cast<size_t>(sent);
    last = ReadAvailable(link, &taken, written);
    Check(sent > 0 || last != 0);  // a full socket is always read from
  }
  close(fds[1]);
  const int end = ReadAvailable(link, &taken, written);
  Check(end == CUdpMuxLink::kReadClosed || end == CUdpMuxLink::kReadGarbled);
  Check(last >= 0 || end == last);
  if (end == CUdpMuxLink::kReadClosed) Check(taken <= written);
  CNetAddr address;
  std::span<const uint8_t> payload;
  Check(link.ReadFramed(&address, &payload) == end);
  return 0;
}
