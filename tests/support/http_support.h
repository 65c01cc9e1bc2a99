// Helpers of the HTTP tests: one connection engine driven without a socket.
// The test's thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "remote/http/http_connection.h"

namespace http_test {

// Feeds `input` (in pieces of at most `piece` bytes) and collects every
// byte the connection sends, as if each send completed at once.
inline std::string Exchange(CHttpConnection& connection, std::string_view input, uint32_t now = 1000,
                            size_t piece = 1 << 20) {
  std::string out;
  auto drain = [&] {
    connection.Run(now);
    while (!connection.Output().empty()) {
      out.append(reinterpret_cast<const char*>(connection.Output().data()), connection.Output().size());
      connection.OutputSent(now);
    }
  };
  while (!input.empty()) {
    std::span<uint8_t> room = connection.InputRoom();
    if (room.empty()) {
      drain();
      room = connection.InputRoom();
      if (room.empty()) break;  // the connection takes nothing more
    }
    const size_t take = std::min({room.size(), input.size(), piece});
    std::copy_n(input.data(), take, room.data());
    connection.Received(take, now);
    input.remove_prefix(take);
    drain();
  }
  drain();
  return out;
}

// The body of an answer: what follows its head.
inline std::string Body(const std::string& answer) {
  const size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

}  // namespace http_test
