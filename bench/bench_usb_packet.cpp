// The USB DMX packet format: laying out a full 513-byte frame as its
// 588-byte transfer, and parsing 64-byte input packets back into frames,
// each against a plain copy of the same bytes in the same run.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/ratio.h"
#include "engine/usb/usb_packets.h"

namespace {

std::array<uint8_t, kUsbMaxFrame> Frame() {
  std::array<uint8_t, kUsbMaxFrame> frame{};
  for (size_t i = 1; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7);
  return frame;
}

void BM_UsbEncode(benchmark::State& state) {
  const std::array<uint8_t, kUsbMaxFrame> frame = Frame();
  std::array<uint8_t, kUsbWriteBufferSize> out{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(EncodeUsbFrame(frame, out));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UsbEncode);

void BM_CopyTransfer(benchmark::State& state) {
  std::array<uint8_t, kUsbWriteBufferSize> in{};
  std::array<uint8_t, kUsbWriteBufferSize> out{};
  in[5] = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(in.data());
    std::memcpy(out.data(), in.data(), UsbTransferLength(kUsbMaxFrame));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyTransfer);

// The transfer of one frame, parsed packet by packet, as reads return it.
void BM_UsbParse(benchmark::State& state) {
  const std::array<uint8_t, kUsbMaxFrame> frame = Frame();
  std::array<uint8_t, kUsbWriteBufferSize> transfer{};
  const uint32_t length = EncodeUsbFrame(frame, transfer);
  CUsbFrameParser parser;
  for (auto _ : state) {
    for (uint32_t at = 0; at < length; at += kUsbPacketSize) {
      parser.Parse(std::span<const uint8_t>(transfer.data() + at, std::min(kUsbPacketSize, length - at)));
    }
    parser.TakeOldest();
    benchmark::DoNotOptimize(parser.Buffered());
  }
}
BENCHMARK(BM_UsbParse);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {{"BM_UsbEncode", "BM_CopyTransfer", "513-byte frame laid out as its transfer vs copying 588 bytes"},
       {"BM_UsbParse", "BM_CopyTransfer", "588-byte transfer parsed into its frame vs copying 588 bytes"}});
}
