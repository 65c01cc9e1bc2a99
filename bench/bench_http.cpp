// Web remote costs, each against copying the same bytes in the same run:
// - a typical poll of /1/.mon (as a browser sends it) parsed and answered
//   with 513 levels, against copying the request and the answer;
// - an "fdr" post parsed and its fields delivered, against copying it.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "remote/http/http_connection.h"
#include "remote/http/http_server.h"
#include "tests/support/manual_host.h"

namespace {

const std::string kPoll =
    "GET /1/.mon HTTP/1.1\r\nHost: 192.168.1.20:51005\r\nConnection: keep-alive\r\n"
    "User-Agent: Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile\r\n"
    "Accept: */*\r\nReferer: http://192.168.1.20:51005/1/\r\nAccept-Encoding: gzip, deflate\r\n"
    "Accept-Language: en-GB,en;q=0.9\r\n\r\n";
const std::string kPost =
    "POST /1/.Cmd HTTP/1.1\r\nHost: 192.168.1.20:51005\r\nConnection: keep-alive\r\nContent-Length: 17\r\n"
    "Content-Type: application/x-www-form-urlencoded\r\nAccept: */*\r\n\r\nfdr=1+200&mod=rmt";

std::string Levels() {
  std::string text;
  for (int i = 0; i < 513; ++i) text += "ff ";
  return text;
}

struct Site {
  engine_test::ManualHost host;
  CFormServer form{nullptr, &host};
  std::string levels = Levels();
  int fields = 0;
  Site() {
    form.AddPageProvider([this](const SHttpTarget& target, std::unique_ptr<CHttpBody>* body, std::string* headers) {
      if (target.path != "/1/.mon") return false;
      *body = std::make_unique<CHttpMemBody>(levels);
      *headers = "Content-Type: text/plain;\r\nCache-Control: no-cache, no-store, must-revalidate\r\nPragma: no-cache\r\n";
      return true;
    });
    form.AddPostHandler("/1/.Cmd", [this](std::string_view, std::string_view) { ++fields; });
  }
};

// One request through a kept connection: its bytes in, its answer out.
size_t Serve(CHttpConnection& connection, const std::string& request) {
  const std::span<uint8_t> room = connection.InputRoom();
  std::memcpy(room.data(), request.data(), request.size());
  connection.Received(request.size(), 1000);
  connection.Run(1000);
  size_t answered = 0;
  while (!connection.Output().empty()) {
    answered += connection.Output().size();
    connection.OutputSent(1000);
  }
  return answered;
}

void BM_CopyPollAndAnswer(benchmark::State& state) {
  const std::string answer = "HTTP/1.1 200 OK.\r\nContent-Length:1539\r\n\r\n" + Levels();
  std::vector<char> buffer(4096);
  for (auto _ : state) {
    std::memcpy(buffer.data(), kPoll.data(), kPoll.size());
    std::memcpy(buffer.data() + kPoll.size(), answer.data(), answer.size());
    benchmark::ClobberMemory();
  }
}

void BM_AnswerPoll(benchmark::State& state) {
  Site site;
  CHttpConnection connection(site.form, 0x7F000001, 0x7F000002);
  for (auto _ : state) benchmark::DoNotOptimize(Serve(connection, kPoll));
}

void BM_CopyPost(benchmark::State& state) {
  std::vector<char> buffer(4096);
  for (auto _ : state) {
    std::memcpy(buffer.data(), kPost.data(), kPost.size());
    benchmark::ClobberMemory();
  }
}

void BM_TakePost(benchmark::State& state) {
  Site site;
  CHttpConnection connection(site.form, 0x7F000001, 0x7F000002);
  for (auto _ : state) benchmark::DoNotOptimize(Serve(connection, kPost));
}

BENCHMARK(BM_CopyPollAndAnswer);
BENCHMARK(BM_AnswerPoll);
BENCHMARK(BM_CopyPost);
BENCHMARK(BM_TakePost);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {
                                  {"BM_AnswerPoll", "BM_CopyPollAndAnswer",
                                   "a browser's .mon poll parsed and answered vs copying its bytes"},
                                  {"BM_TakePost", "BM_CopyPost", "an fdr post parsed and delivered vs copying it"},
                              });
}
