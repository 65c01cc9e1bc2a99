#include "engine/usb/usb_packets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tests/support/usb_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace usb_packets_test {

namespace {

using usb_test::Packet;
using usb_test::Ramp;

std::vector<uint8_t> Encode(const std::vector<uint8_t>& frame) {
  std::array<uint8_t, kUsbWriteBufferSize> out{};
  const uint32_t length = EncodeUsbFrame(frame, out);
  return {out.begin(), out.begin() + length};
}

// Collects the frames a parser completes, oldest first, taking each as it
// ends (as a waiting lent frame would).
struct Taker {
  explicit Taker(CUsbFrameParser& parser) : parser(parser) { parser.SetFrameEnd(this, &Taker::Ended); }
  static void Ended(void* context) {
    auto* const self = static_cast<Taker*>(context);
    const std::span<const uint8_t> frame = self->parser.Oldest();
    self->frames.emplace_back(frame.begin(), frame.end());
    self->parser.TakeOldest();
  }
  CUsbFrameParser& parser;
  std::vector<std::vector<uint8_t>> frames;
};

// Sends the frame in full packets, the first carrying its start mark.
void FeedInPackets(CUsbFrameParser& parser, const std::vector<uint8_t>& frame) {
  for (size_t at = 0; at < frame.size(); at += kUsbPacketFrameBytes) {
    const std::vector<uint8_t> part(
        frame.begin() + static_cast<std::ptrdiff_t>(at),
        frame.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(frame.size(), at + kUsbPacketFrameBytes)));
    parser.Parse(Packet(part, at == 0 ? std::vector<size_t>{0} : std::vector<size_t>{}));
  }
}

// The frames left buffered, oldest first.
std::vector<std::vector<uint8_t>> TakeAll(CUsbFrameParser& parser) {
  std::vector<std::vector<uint8_t>> frames;
  while (parser.Buffered() > 0) {
    const std::span<const uint8_t> frame = parser.Oldest();
    frames.emplace_back(frame.begin(), frame.end());
    parser.TakeOldest();
  }
  return frames;
}

TEST(UsbPackets, OutputTransfersMatchTheIndependentEncoder) {
  const std::vector<uint8_t> golden = usb_test::GoldenRamp513();
  ASSERT_EQ(golden.size(), 588u);
  EXPECT_EQ(Encode(Ramp(513)), golden);
  EXPECT_EQ(Encode({0x00}), (std::vector<uint8_t>{0x00, 0x01, 0x00}));
  EXPECT_EQ(Encode({0xcc}), (std::vector<uint8_t>{0x00, 0x01, 0xcc}));
  // Lengths at the group and packet edges; bytes past 513 are not sent.
  for (const uint32_t length : {1u, 8u, 9u, 56u, 57u, 63u, 64u, 112u, 113u, 512u, 513u}) {
    SCOPED_TRACE(length);
    const std::vector<uint8_t> transfer = Encode(Ramp(length));
    ASSERT_EQ(transfer.size(), UsbTransferLength(length));
    for (size_t at = 0; at < transfer.size(); at += kUsbPacketSize) EXPECT_EQ(transfer[at], 0) << at;
  }
  EXPECT_EQ(Encode(Ramp(600)).size(), 588u);
  EXPECT_EQ(Encode({}).size(), 0u);
}

TEST(UsbPackets, WholeFramesComeBackFromTheirPacketsInReadsOfAnySize) {
  // The golden transfer read back as it arrives: ten packets.
  const std::vector<uint8_t> golden = usb_test::GoldenRamp513();
  CUsbFrameParser parser;
  Taker taker(parser);
  for (size_t at = 0; at < golden.size(); at += kUsbPacketSize) {
    // A 513-byte frame with start code 0 is done at its last byte, without
    // waiting for the next start mark.
    EXPECT_TRUE(taker.frames.empty()) << at;
    parser.Parse(std::span<const uint8_t>(golden).subspan(at, std::min<size_t>(kUsbPacketSize, golden.size() - at)));
  }
  ASSERT_EQ(taker.frames.size(), 1u);
  EXPECT_EQ(taker.frames[0], Ramp(513));

  // A frame spread over short reads of 1..8 data bytes each.
  const std::vector<uint8_t> frame = Ramp(40, 0x17);
  size_t sent = 0;
  for (size_t size = 1; sent < frame.size(); size = size % 8 + 1) {
    const size_t count = std::min(size, frame.size() - sent);
    const std::vector<uint8_t> part(frame.begin() + static_cast<std::ptrdiff_t>(sent),
                                    frame.begin() + static_cast<std::ptrdiff_t>(sent + count));
    parser.Parse(Packet(part, sent == 0 ? std::vector<size_t>{0} : std::vector<size_t>{}));
    sent += count;
  }
  EXPECT_EQ(taker.frames.size(), 1u);  // its end is only known at the next start
  parser.Parse(Packet({0x00}));
  ASSERT_EQ(taker.frames.size(), 2u);
  EXPECT_EQ(taker.frames[1], frame);
}

TEST(UsbPackets, InputEdges) {
  {  // Data before any start mark is ignored.
    CUsbFrameParser parser;
    parser.Parse(Packet({1, 2, 3, 4, 5, 6, 7, 8, 9}, {}));
    parser.Parse(Packet({0x00, 7, 8, 0x00}, {0, 3}));
    EXPECT_EQ(TakeAll(parser), (std::vector<std::vector<uint8_t>>{{0x00, 7, 8}}));
  }
  {  // Only the bytes below the read's count are taken.
    CUsbFrameParser parser;
    std::vector<uint8_t> packet = Packet({0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x00}, {0, 10});
    parser.Parse(std::span<const uint8_t>(packet).first(5));  // byte 0, flag, 0x00, 1, 2
    parser.Parse(Packet({0x00}));
    EXPECT_EQ(TakeAll(parser), (std::vector<std::vector<uint8_t>>{{0x00, 1, 2}}));
    parser.Parse(std::span<const uint8_t>(packet.data(), 0));
    parser.Parse(std::span<const uint8_t>(packet.data(), 1));
    EXPECT_EQ(parser.Buffered(), 0u);
  }
  {  // A 0xCC frame ends only at the next start mark and is cut at 513.
    CUsbFrameParser parser;
    FeedInPackets(parser, Ramp(600, 0xcc));
    EXPECT_EQ(parser.Buffered(), 0u);
    parser.Parse(Packet({0x00}));
    const std::vector<std::vector<uint8_t>> frames = TakeAll(parser);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Ramp(513, 0xcc));
  }
  {  // Three complete frames with nobody taking: the second and third stay.
    CUsbFrameParser parser;
    std::vector<std::vector<uint8_t>> sent;
    for (uint8_t mark = 1; mark <= 3; ++mark) {
      std::vector<uint8_t> frame = Ramp(513);
      frame[1] = mark;
      FeedInPackets(parser, frame);
      sent.push_back(frame);
    }
    EXPECT_EQ(TakeAll(parser), (std::vector<std::vector<uint8_t>>{sent[1], sent[2]}));
    // A new start mark makes room for the frame it begins: one stays.
    FeedInPackets(parser, Ramp(513));
    parser.Parse(Packet({0x00, 1, 0x00, 2, 0x00}, {0, 2, 4}));
    EXPECT_EQ(TakeAll(parser), (std::vector<std::vector<uint8_t>>{{0x00, 2}}));
  }
  {  // Reset drops the frame being gathered and the buffered ones.
    CUsbFrameParser parser;
    parser.Parse(Packet({0x00, 1, 0x00, 2}, {0, 2}));
    parser.Reset();
    parser.Parse(Packet({5, 0x00, 9, 0x00}, {1, 3}));
    EXPECT_EQ(TakeAll(parser), (std::vector<std::vector<uint8_t>>{{0x00, 9}}));
  }
}

}  // namespace

}  // namespace usb_packets_test
