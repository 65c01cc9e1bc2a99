// Web remote costs, each against copying the same bytes in the same run:
// - a typical poll of /1/.mon (as a browser sends it) parsed and answered
//   with 513 levels, against copying the request and the answer;
// - an "fdr" post parsed and its fields delivered, against copying it.
// And what the page's polling costs the engine: a Test -> Patch bay -> HTTP
// module chain runs on the real worker thread for 10 s with the HTTP server
// on it, once quiet and once while a client on another thread polls /1/.mon
// four times a second on a kept connection, as the remote page does. Each
// turn's lateness (bench_turn's measure) is reported for both runs, and the
// ratio of their p99s.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio.h"
#include "bench/turn_lateness.h"
#include "engine/drivers/net_driver.h"
#include "engine/drivers/patch_driver.h"
#include "engine/drivers/test_pattern_driver.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/param_list.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_file.h"
#include "foundation/res/res_folder.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/text/numbers.h"
#include "foundation/threads/run_loop_thread.h"
#include "platform/headless/headless_loop.h"
#include "remote/http/http_connection.h"
#include "remote/http/http_server.h"
#include "remote/http/http_win.h"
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
  CHttpConnection connection(site.form, 0x7F000001, 0x7F000002, 1000);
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
  CHttpConnection connection(site.form, 0x7F000001, 0x7F000002, 1000);
  for (auto _ : state) benchmark::DoNotOptimize(Serve(connection, kPost));
}

// ---- Turn lateness with and without the page's polling

constexpr int kTurnSeconds = 10;
constexpr auto kPollPeriod = std::chrono::milliseconds(250);  // the page's

bench::TurnFigures g_quiet;
bench::TurnFigures g_polled;
int g_polls_sent = 0;
int g_polls_answered = 0;

// One poll on a kept connection: true once the whole answer is in.
bool Poll(int fd, const std::string& request) {
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
  std::string answer;
  char buffer[4096];
  size_t body_at = std::string::npos;
  long length = -1;
  while (true) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    answer.append(buffer, static_cast<size_t>(got));
    if (body_at == std::string::npos) {
      const size_t end = answer.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      body_at = end + 4;
      const size_t field = answer.find("Content-Length:");
      if (field != std::string::npos && field < end) {
        length = ScanLong(std::string_view(answer).substr(field + 15)).value;
      }
    }
    const size_t body = answer.size() - body_at;
    if (length >= 0 ? body >= static_cast<size_t>(length) : answer.ends_with("\r\n0\r\n\r\n")) return true;
  }
}

// The remote page's polling: four .mon requests a second until `stop`.
void PollFourTimesASecond(uint16_t port, const std::atomic<bool>& stop) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) close(fd);
    return;
  }
  const std::string request = "GET /1/.mon HTTP/1.1\r\nHost: 127.0.0.1:" + std::string(FormatULong(port).View()) +
                              "\r\nConnection: keep-alive\r\nAccept: */*\r\n\r\n";
  auto next = std::chrono::steady_clock::now();
  while (!stop.load()) {
    ++g_polls_sent;
    if (Poll(fd, request)) ++g_polls_answered;
    next += kPollPeriod;
    std::this_thread::sleep_until(next);
  }
  close(fd);
}

// Destroyed under the engine lock: the worker may be sending through it.
struct HttpFlow {
  explicit HttpFlow(LAsyncHost* host) : test(nullptr, host), patch(nullptr, host), http(nullptr, host) {}
  CTestDriver test;
  CPBayDriver patch;
  CNetDriver http;
  bench::TimingSink sink;
};

bench::TurnFigures RunTurns(bool polled) {
  static const bool resources = [] {
    if (const LStr location = AppResourceFileLocation(); !location.IsEmpty()) {
      auto file = std::make_unique<LResFile>(location);
      if (file->IsOpen()) DefaultResChain().Add(std::move(file));
    }
    return true;
  }();
  (void)resources;
  CAppSettings settings;
  LParamList::SetInt(settings.Root()->GetNested(kSetHttp), nullptr, "port", 0);  // any free port

  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop(&root, events);
  LRunLoopThread worker(&events);
  std::vector<int64_t> arrivals;
  {
    LHandler owner;
    auto flow = std::make_unique<HttpFlow>(&worker);
    flow->sink.arrivals.reserve(static_cast<size_t>(kTurnSeconds) * 100);
    {
      LHostLock lock(worker);
      flow->test.GetOutPort()->Connect(flow->patch.GetInPort());
      flow->patch.GetOutPort()->Connect(flow->http.GetInPort());
      flow->http.GetOutPort()->Connect(&flow->sink.port);
    }
    auto window = std::make_unique<CHttpWin>(&owner, nullptr, &worker, &flow->http);
    window->SetModuleName("HTTP #1", "HTTP", "HTTP", 1);
    const int32_t port = CHttpWin::Server()->Server().Port();
    const SPatchPair five_to_nine[] = {{5, 9}};
    flow->patch.SetPatches(five_to_nine);
    flow->test.SetPattern(512, 5, 255, 0);

    std::atomic<bool> stop{false};
    std::thread client;
    if (polled && port > 0) client = std::thread(PollFourTimesASecond, static_cast<uint16_t>(port), std::cref(stop));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kTurnSeconds);
    while (std::chrono::steady_clock::now() < end) events.RunOnce(10);  // connections arrive on the main thread
    stop.store(true);
    if (client.joinable()) client.join();
    window.reset();
    LHostLock lock(worker);
    arrivals = flow->sink.arrivals;
    flow.reset();
  }
  worker.DisconnectMainLoop();
  // The first frames are the test frame and the wait after its input.
  if (arrivals.size() > 2) arrivals.erase(arrivals.begin(), arrivals.begin() + 2);
  return bench::SummariseTurns(arrivals, kTurnSeconds);
}

void BM_TurnsQuiet(benchmark::State& state) {
  for (auto _ : state) {
    g_quiet = RunTurns(false);
    bench::ReportTurns(state, g_quiet);
  }
}

void BM_TurnsPolled(benchmark::State& state) {
  for (auto _ : state) {
    g_polled = RunTurns(true);
    bench::ReportTurns(state, g_polled);
  }
}

BENCHMARK(BM_CopyPollAndAnswer);
BENCHMARK(BM_AnswerPoll);
BENCHMARK(BM_CopyPost);
BENCHMARK(BM_TakePost);
BENCHMARK(BM_TurnsQuiet)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnsPolled)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int result = bench::RunWithRatios(
      argc, argv,
      {
          {"BM_AnswerPoll", "BM_CopyPollAndAnswer", "a browser's .mon poll parsed and answered vs copying its bytes"},
          {"BM_TakePost", "BM_CopyPost", "an fdr post parsed and delivered vs copying it"},
          {"BM_TurnsPolled/iterations:1/manual_time", "BM_TurnsQuiet/iterations:1/manual_time",
           "p99 turn lateness, polled 4 times a second vs quiet"},
      });
  std::printf("\nTurn lateness against the due time (ms):   p50      p99      max    frames/s\n");
  std::printf("  quiet                                 %8.3f %8.3f %8.3f %8.1f\n", g_quiet.p50_ms, g_quiet.p99_ms,
              g_quiet.max_ms, g_quiet.frames_per_second);
  std::printf("  .mon polled 4 times a second          %8.3f %8.3f %8.3f %8.1f\n", g_polled.p50_ms,
              g_polled.p99_ms, g_polled.max_ms, g_polled.frames_per_second);
  std::printf("Polls answered: %d of %d\n", g_polls_answered, g_polls_sent);
  return result;
}
