// What a local client reads from the serving copy comes from another
// process: the hello with its ring descriptor, the ring's published position
// and records, and the wake bytes on the stream. Whatever they hold, the
// client must hand out only datagrams of 1 to kUdpMuxDatagramBytes bytes from
// inside what was published, end as closed or garbled once the server is
// gone, stay garbled once garbled, and never crash or hang.
// Input:
//   0      flags: 1 the hello comes from the input, 2 no descriptor with the
//          hello, 4 the published position comes from the input
//   1..2   how many ring bytes follow (big-endian, cut to what the input has)
//   3..10  the published position (flag 4; else the ring bytes' count)
//   11..18 the hello (flag 1)
//   then the ring bytes (written from the start of the ring), then the
//   stream bytes that follow the hello.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "engine/net/udp_mux.h"

namespace {

constexpr size_t kFixedBytes = 19;

void Check(bool sound) {
  if (!sound) std::abort();
}

uint64_t GetBigEndian(const uint8_t* in, int bytes) {
  uint64_t value = 0;
  for (int k = 0; k < bytes; ++k) value = (value << 8) | in[k];
  return value;
}

// Writes the hello, with `descriptor` attached unless it is negative.
void SendHello(int fd, std::span<const uint8_t> hello, int descriptor) {
  CStreamSock sock(nullptr, nullptr);
  sock.Adopt(dup(fd));
  if (descriptor >= 0) {
    sock.SendWithDescriptor(hello, descriptor);
  } else {
    sock.Send(hello);
  }
}

// Reads until the client waits or fails: the last result. Every datagram
// handed out must fit the rules and lie inside what was published.
int ReadAvailable(CUdpMuxClient& client, uint64_t* taken, uint64_t published) {
  for (int reads = 0;; ++reads) {
    // Each datagram takes at least 9 bytes of the ring.
    Check(reads <= static_cast<int>(CUdpMuxRing::kDataBytes / 9) + 1);
    CNetAddr source;
    uint8_t buffer[kUdpMuxDatagramBytes + 16];
    const int got = client.Read(&source, buffer);
    if (got <= 0) return got;
    Check(static_cast<size_t>(got) <= kUdpMuxDatagramBytes);
    *taken += CUdpMuxRing::kRecordHeaderBytes + static_cast<uint64_t>(got);
    Check(*taken <= published);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kFixedBytes) return 0;
  const uint8_t flags = data[0];
  const size_t ring_bytes = std::min<size_t>(GetBigEndian(data + 1, 2), size - kFixedBytes);
  const uint64_t published = (flags & 4) ? GetBigEndian(data + 3, 8) : ring_bytes;
  const std::span<const uint8_t> hello =
      (flags & 1) ? std::span<const uint8_t>(data + 11, CUdpMuxRing::kHelloBytes)
                  : std::span<const uint8_t>(CUdpMuxRing::Hello());
  const std::span<const uint8_t> ring(data + kFixedBytes, ring_bytes);
  const std::span<const uint8_t> stream(data + kFixedBytes + ring_bytes,
                                        size - kFixedBytes - ring_bytes);

  // One ring and one client for every input (both are large): the ring's
  // bytes of the last input cleared, the client reset as when it connects
  // again.
  static CUdpMuxRing writer;
  static size_t dirty = 0;
  static CUdpMuxClient client(nullptr, nullptr, nullptr);
  if (!writer.IsMapped()) Check(writer.Create());
  std::memset(writer.DataForTesting(), 0, dirty);
  std::memcpy(writer.DataForTesting(), ring.data(), ring.size());
  dirty = ring.size();
  writer.SetWriterPositionForTesting(published);
  client.Reset();

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  client.Sock().Adopt(fds[0]);
  SendHello(fds[1], hello, (flags & 2) ? -1 : writer.Descriptor());
  uint64_t taken = 0;
  const uint64_t limit = std::min<uint64_t>(published, CUdpMuxRing::kDataBytes);
  size_t written = 0;
  int last = 0;
  // A read that waits has emptied the stream, so each round writes more.
  for (int round = 0;; ++round) {
    Check(round <= static_cast<int>(stream.size()) + 1);
    if (written < stream.size()) {
      const ssize_t sent = write(fds[1], stream.data() + written, stream.size() - written);
      if (sent > 0) written += static_cast<size_t>(sent);
    }
    last = ReadAvailable(client, &taken, limit);
    if (last != 0 || written == stream.size()) break;
  }
  close(fds[1]);
  const int end = ReadAvailable(client, &taken, limit);
  Check(end == CUdpMuxLink::kReadClosed || end == CUdpMuxLink::kReadGarbled);
  Check(last >= 0 || end == last);
  CNetAddr source;
  uint8_t buffer[16];
  Check(client.Read(&source, buffer) == end);
  return 0;
}
