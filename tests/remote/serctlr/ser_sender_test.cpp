// The serial sender: the pause after each line, and the bytes and their
// timing on a pseudo-terminal, on the manual clock.
#include "remote/serctlr/ser_sender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "engine/serial/serial_port.h"
#include "tests/support/serctlr_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ser_sender_test {

namespace {

using serctlr_test::Pty;
using serctlr_test::Rig;

TEST(SerSender, LineDelayFollowsHoldAndWireTime) {
  struct Case {
    float hold;
    uint64_t bytes;
    uint64_t eol_bytes;
    uint32_t baud;
    uint32_t ms;
  };
  const Case cases[] = {
      {0.0f, 1, 1, 0, 74},          // a baud of 0 counts as 300: 22000 / 300 = 73.3
      {0.0f, 1, 1, 300, 74},        //
      {0.0f, 1, 2, 300, 110},       // exactly 110
      {0.0f, 1, 1, 2400, 10},       // 9.2
      {0.0f, 1, 2, 2400, 14},       // 13.75
      {0.0f, 2, 1, 9600, 4},        // LF: 3.4
      {0.5f, 2, 2, 9600, 505},      // 500 + 4.6
      {0.0f, 1, 1, 230400, 1},      // 0.095
      {0.0f, 1, 2, 230400, 1},      //
      {0.0f, 1000, 1, 9600, 1147},  // 1146.98
      {0.0f, 1000, 1, 230400, 48},  //
      {0.1f, 0, 1, 230400, 101},    // 0.1 s is 100 ms, and the line end's time
      {3.0f, 0, 2, 2400, 3010},     // 3000 + 9.2
      {-1.0f, 0, 1, 230400, 1},     // a negative or NaN hold pauses nothing
      {std::numeric_limits<float>::quiet_NaN(), 0, 1, 230400, 1},
      {1e9f, 0, 1, 230400, 3600001},  // a hold from a file is held to an hour
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CPlomSerSender::LineDelayMs(c.hold, c.bytes, c.eol_bytes, c.baud), c.ms)
        << c.hold << " s, " << c.bytes << "+" << c.eol_bytes << " bytes at " << c.baud;
  }
}

// Routes the port's completions to the sender, as the engine does, and counts
// the texts done.
class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (in.Is(CSerialPort_Sent)) {
      sender->OnPortSent();
      return LMessage::Empty();
    }
    if (in.Is(CPlomSerSender_Sent)) {
      ++done;
      return LMessage::Empty();
    }
    return LMessage::Empty();
  }
  CPlomSerSender* sender = nullptr;
  int done = 0;
};

struct SenderTest : ::testing::Test {
  void SetUp() override {
    ASSERT_FALSE(pty.path.empty());
    ASSERT_EQ(port->Open(CSerialPortSpec{LStr(pty.path), LStr(), LStr()}), 0);
    owner.sender = &sender;
  }
  void TearDown() override {
    sender.Reset();
    port->Close();
  }
  Rig rig;
  Pty pty;
  Owner owner;
  CPlomSerSender sender{&owner, &rig.host};
  std::unique_ptr<CSerialPort> port = CSerialPort::Create(&owner, &rig.host);
};

TEST_F(SenderTest, EachLineThenItsEndThenThePause) {
  sender.Send(port.get(), 9600, "AB\r\nC", "\r\n", false, 0.5f);
  EXPECT_TRUE(sender.IsBusy());
  rig.Settle();
  rig.Advance(1);
  EXPECT_EQ(pty.Expect(4), "AB\r\n");
  rig.Advance(503);  // 504 ms after the start
  EXPECT_EQ(pty.Quiet(), "");
  rig.Advance(1);  // 505: 500 ms hold and 4 bytes at 9600 bit/s
  rig.Advance(1);
  EXPECT_EQ(pty.Expect(3), "C\r\n");
  EXPECT_EQ(owner.done, 0);
  rig.Advance(502);  // 505 + 503
  EXPECT_EQ(owner.done, 0);
  rig.Advance(2);  // 505 + 504 (500 and 3 bytes)
  EXPECT_EQ(owner.done, 1);
  EXPECT_FALSE(sender.IsBusy());
}

TEST_F(SenderTest, EscapesAndLineEndsOfEveryKind) {
  // LF CR is one line end, an empty line still sends its end, escapes are
  // decoded per line and one left open sends nothing.
  sender.Send(port.get(), 230400, "\\x0D\\x0a\n\rX\\x4\r\n\r\nend", "\r", true, 0.0f);
  rig.Advance(20);
  EXPECT_EQ(pty.Expect(10), "\r\n\rX\r\rend\r");
  EXPECT_EQ(owner.done, 1);
}

TEST_F(SenderTest, ALongLineGoesWholeAndPausesForItsWireTime) {
  const std::string line(1000, 'x');
  sender.Send(port.get(), 9600, line, "\r", false, 0.0f);
  rig.Advance(2);
  EXPECT_EQ(pty.Expect(1001), line + "\r");
  rig.Advance(1144);  // 1146 ms
  EXPECT_EQ(owner.done, 0);
  rig.Advance(2);
  EXPECT_EQ(owner.done, 1);
}

TEST_F(SenderTest, AbortFinishesTheLineUnderWayOnly) {
  sender.Send(port.get(), 230400, "one\ntwo\nthree", "\n", false, 0.1f);
  rig.Advance(2);
  sender.Abort();
  rig.Advance(200);
  EXPECT_EQ(pty.Expect(4), "one\n");
  EXPECT_EQ(pty.Quiet(), "");
  EXPECT_EQ(owner.done, 1);
  sender.Send(port.get(), 0, "again", "\n", false, 0.0f);  // idle again: a new text starts
  rig.Advance(2);
  EXPECT_EQ(pty.Expect(6), "again\n");
}

}  // namespace

}  // namespace ser_sender_test
