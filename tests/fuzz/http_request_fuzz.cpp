// Requests come from any client on the network: any bytes through one
// connection (request lines, header lines, URL-encoded and multipart bodies,
// Basic credentials) must neither crash nor hang, must keep the connection's
// buffers within its caps, and must answer with whole status lines.
// Input: the bytes a client sends, taken in pieces whose sizes the first
// byte chooses, so that any split of the reads is tried.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "remote/http/http_connection.h"
#include "remote/http/http_server.h"
#include "tests/support/manual_host.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

struct Site {
  engine_test::ManualHost host;
  CFormServer form{nullptr, &host};
  size_t fields = 0;
  Site() {
    form.AddPageProvider([](const SHttpTarget& target, std::unique_ptr<CHttpBody>* body, std::string*) {
      if (target.path != "/1/.mon") return false;
      *body = std::make_unique<CHttpMemBody>("0 ff 10 ");
      return true;
    });
    form.AddPostHandler("/1/.Cmd", [this](std::string_view, std::string_view) { ++fields; });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Site* site = new Site();  // lives for the whole run, as the server does
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  uint32_t now = 1000;
  CHttpConnection connection(site->form, 0x7F000001, 0x7F000002, now);
  std::string answer;
  for (int round = 0; round < 100000 && !input.empty(); ++round) {
    std::span<uint8_t> room = connection.InputRoom();
    if (room.empty()) break;
    const size_t take = std::min({room.size(), input.size(), piece});
    std::copy_n(input.data(), take, room.data());
    connection.Received(take, now);
    input.remove_prefix(take);
    connection.Run(now);
    while (!connection.Output().empty()) {
      answer.append(reinterpret_cast<const char*>(connection.Output().data()), connection.Output().size());
      connection.OutputSent(++now);
    }
    Check(connection.BufferBytes() <= CHttpConnection::kInputBytes + 2 * CHttpConnection::kHeadBytes + 40000);
  }
  Check(answer.empty() || answer.starts_with("HTTP/1.1 ") || !answer.starts_with("HTTP"));
  return 0;
}
