// OSC input costs, each against a plain baseline in the same run:
// - a 513-byte "/dmx" blob message read (streaming reader, pattern compile)
//   and applied to a frame, against copying the datagram;
// - OscToDmx over the 512 channel addresses for "/dmx/*", "/dmx/[1-3]" and a
//   literal, against strcmp of the literal with 512 addresses;
// - the worst pattern a 2048-byte datagram holds ("/dmx/" then "*?" pairs)
//   through the 512-channel walk: one message must cost well under a 23 ms
//   turn.
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "remote/osc/osc_format.h"
#include "remote/osc/osc_input.h"
#include "remote/osc/osc_pattern.h"

namespace {

std::vector<uint8_t> BlobMessage() {
  std::vector<uint8_t> frame(513, 200);
  frame[0] = 0;
  std::vector<uint8_t> out;
  const COscArg arg = COscArg::Blob(frame);
  ComposeOscMessage("/dmx", std::span<const COscArg>(&arg, 1), out);
  return out;
}

void BM_CopyDatagram(benchmark::State& state) {
  const std::vector<uint8_t> datagram = BlobMessage();
  uint8_t buffer[2048];
  for (auto _ : state) {
    benchmark::DoNotOptimize(datagram.data());
    std::memcpy(buffer, datagram.data(), datagram.size());
    benchmark::ClobberMemory();
  }
}

void BM_ReadBlobMessage(benchmark::State& state) {
  const std::vector<uint8_t> datagram = BlobMessage();
  COscParser parser;
  COscPattern pattern;
  COscArgList args;
  args.reserve(8);
  SOscDmxFrames frames;
  for (auto _ : state) {
    parser.Reset();
    args.clear();
    const uint8_t* cursor = datagram.data();
    const uint8_t* end = datagram.data() + datagram.size();
    for (;;) {
      const COscParser::Event event = parser.Next(cursor, end);
      if (event == COscParser::kMore || event == COscParser::kMalformed) break;
      if (event == COscParser::kArgument) args.push_back(parser.Arg());
      if (event == COscParser::kMessageDone) {
        pattern.Compile(parser.Address());
        OscToDmx(frames, pattern, args, "/dmx");
      }
    }
    benchmark::DoNotOptimize(frames);
  }
}

void BM_StrcmpChannels(benchmark::State& state) {
  std::vector<std::string> addresses;
  for (int n = 1; n <= 512; ++n) addresses.push_back("/dmx/" + std::to_string(n));
  for (auto _ : state) {
    int found = 0;
    for (const std::string& address : addresses) found += std::strcmp(address.c_str(), "/dmx/12") == 0;
    benchmark::DoNotOptimize(found);
  }
}

void Walk(benchmark::State& state, const std::string& text) {
  COscPattern pattern;
  pattern.Compile(text);
  const COscArgList args{COscArg::Int(255)};
  SOscDmxFrames frames;
  for (auto _ : state) benchmark::DoNotOptimize(OscToDmx(frames, pattern, args, "/dmx"));
}

void BM_WalkLiteral(benchmark::State& state) { Walk(state, "/dmx/12"); }
void BM_WalkStar(benchmark::State& state) { Walk(state, "/dmx/*"); }
void BM_WalkRange(benchmark::State& state) { Walk(state, "/dmx/[1-3]"); }
void BM_WalkWorst(benchmark::State& state) {
  std::string worst = "/dmx/";
  while (worst.size() + 2 < 2048 - 12) worst += "*?";
  Walk(state, worst);
}

BENCHMARK(BM_CopyDatagram);
BENCHMARK(BM_ReadBlobMessage);
BENCHMARK(BM_StrcmpChannels);
BENCHMARK(BM_WalkLiteral);
BENCHMARK(BM_WalkStar);
BENCHMARK(BM_WalkRange);
BENCHMARK(BM_WalkWorst);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {
          {"BM_ReadBlobMessage", "BM_CopyDatagram", "513-byte /dmx blob read and applied vs copying it"},
          {"BM_WalkLiteral", "BM_StrcmpChannels", "/dmx/12 to levels vs strcmp over 512 addresses"},
          {"BM_WalkStar", "BM_StrcmpChannels", "/dmx/* over 512 channels vs strcmp over 512 addresses"},
          {"BM_WalkRange", "BM_StrcmpChannels", "/dmx/[1-3] over 512 channels vs strcmp over 512"},
          {"BM_WalkWorst", "BM_StrcmpChannels", "the worst 2048-byte pattern's walk vs strcmp over 512"},
      });
}
