// The peer network's per-frame work on a full frame (start code and 512
// slots of a lit stage): run-length coding and scrambling a type-12 packet,
// and unscrambling and decoding it back, each against a plain copy of the
// frame's 513 bytes in the same run.
#include <array>
#include <cstdint>
#include <cstring>

#include "bench/ratio.h"
#include "remote/peernet/peer_codec.h"

namespace {

std::array<uint8_t, kPeerMaxFrameBytes> Frame() {
  std::array<uint8_t, kPeerMaxFrameBytes> frame{};
  // Runs of equal levels, dark channels and changing ones, as a show has.
  for (size_t i = 1; i < frame.size(); ++i) frame[i] = (i / 24) % 3 == 0 ? 0 : static_cast<uint8_t>(i * 7 / 5);
  return frame;
}

void BM_CopyFrame(benchmark::State& state) {
  const auto frame = Frame();
  std::array<uint8_t, kPeerMaxFrameBytes> copy{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(frame.data());
    std::memcpy(copy.data(), frame.data(), frame.size());
    benchmark::ClobberMemory();
  }
}

void BM_EncodeAndScramble(benchmark::State& state) {
  const auto frame = Frame();
  std::array<uint8_t, kPeerMaxCodeBytes> code{};
  std::array<uint8_t, kPeerPacketBytes> packet{};
  const uint32_t key = PeerKeyOf("pw");
  for (auto _ : state) {
    benchmark::DoNotOptimize(frame.data());
    const size_t length = PeerRleEncode(frame, code);
    benchmark::DoNotOptimize(
        PeerBuildPacket(PeerPacket::kDmxData, 1, 2, std::span(code).first(length), key, packet));
    benchmark::ClobberMemory();
  }
}

void BM_UnscrambleAndDecode(benchmark::State& state) {
  std::array<uint8_t, kPeerMaxCodeBytes> code{};
  std::array<uint8_t, kPeerPacketBytes> packet{};
  const size_t code_length = PeerRleEncode(Frame(), code);
  const size_t length = PeerBuildPacket(PeerPacket::kDmxData, 1, 2, std::span(code).first(code_length),
                                        PeerKeyOf("pw"), packet);
  std::array<uint8_t, kPeerMaxFrameBytes + 1> frame{};
  const uint32_t key = PeerKeyOf("pw");
  for (auto _ : state) {
    std::array<uint8_t, 2> head = {packet[1], packet[2]};
    PeerScrambler(key).Unscramble(head);
    benchmark::DoNotOptimize(head.data());
    benchmark::DoNotOptimize(PeerRleDecode(std::span(packet).subspan(3, length - 3), frame));
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_CopyFrame);
BENCHMARK(BM_EncodeAndScramble);
BENCHMARK(BM_UnscrambleAndDecode);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {
          {"BM_EncodeAndScramble", "BM_CopyFrame", "code and scramble a full frame vs copying 513 bytes"},
          {"BM_UnscrambleAndDecode", "BM_CopyFrame", "unscramble and decode it vs copying 513 bytes"},
      });
}
