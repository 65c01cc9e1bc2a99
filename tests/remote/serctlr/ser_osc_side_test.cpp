// The serial controller's OSC output: how a command line becomes a message
// (fields, type tags and inferred types), and that every line, the empty
// pass after the last one included, costs one hold on the manual clock.
#include "remote/serctlr/ser_osc_side.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text/numbers.h"
#include "tests/support/osc_support.h"
#include "tests/support/serctlr_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ser_osc_side_test {

namespace {

// "i3 f0.5 s'on'": each argument's tag and value.
std::string Describe(const COscArgList& args) {
  std::string out;
  for (const COscArg& arg : args) {
    if (!out.empty()) out += ' ';
    out += static_cast<char>(arg.type);
    switch (arg.type) {
      case 'i': out += FormatLong(arg.int_value).View(); break;
      case 'f': out += FormatShortest(arg.float_value).View(); break;
      case 's': out += "'" + std::string(arg.text) + "'"; break;
      case 't': out += FormatULong(static_cast<unsigned long>(arg.time_tag >> 32)).View(); break;
      case 'b': out += FormatULong(arg.blob.size()).View(); break;
      default: break;
    }
  }
  return out;
}

TEST(SerOscLine, FieldsBecomeAnAddressAndTypedArguments) {
  struct Case {
    const char* line;
    const char* address;
    const char* args;
  };
  const Case cases[] = {
      {"/light/1,if,3,0.5", "/light/1", "i3 f0.5"},
      {"/a,,12,-1.5,on", "/a", "i12 f-1.5 s'on'"},
      {"/a", "/a", ""},
      {"/a,if,1", "/a", "i1 f0"},
      {"/a,T", "/a", "T"},
      {"/a,iT,5", "/a", "i5 T"},
      {"/a,i,1,2,3", "/a", "i1 i2 i3"},  // surplus fields repeat the last tag
      {"/a,T,x,y", "/a", "T T T"},
      {"/a,s,\"big, hall\"", "/a", "s'big, hall'"},  // a quoted comma stays in its field
      {"/a,,\"say \"\"hi\"\"\"", "/a", "s'say \"hi\"'"},
      {"/a,,+7, 2 ,-,.", "/a", "i7 i2 s'-' s'.'"},  // signs and blanks are skipped
      {"/a,,1e3", "/a", "s'1e3'"},
      {"/a,,99999999999", "/a", "i2147483647"},
      {"/a,t,1.5", "/a", "t1"},
      {"/a,tb,-4,data", "/a", "t0 b0"},
      {"/a,x", "/a", "x"},  // an unknown tag goes out with no data
      {"/a,f, 2,5", "/a", "f2 f5"},  // a comma is never a decimal mark
  };
  for (const Case& c : cases) {
    LCharSrc src{std::string_view(c.line)};
    SSerOscLine line;
    bool more = false;
    ASSERT_TRUE(ReadSerOscLine(src, line, &more)) << c.line;
    EXPECT_EQ(line.address, c.address) << c.line;
    EXPECT_EQ(Describe(line.args), c.args) << c.line;
  }
}

TEST(SerOscLine, EachLineIsOneMessageAndAnEmptyLineNone) {
  const std::string text = "/a,,1\r\n\n/b,,2\r/c";
  LCharSrc src(text);
  SSerOscLine line;
  bool more = false;
  std::vector<std::string> seen;
  for (int pass = 0; pass < 6; ++pass) {
    const bool read = ReadSerOscLine(src, line, &more);
    seen.push_back(read ? line.address + " " + Describe(line.args) : more ? "(empty)" : "(end)");
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"/a i1", "(empty)", "/b i2", "/c ", "(end)", "(end)"}));
}

struct OscSide : ::testing::Test {
  class Owner : public LHandler {
   public:
    LMessage Handle(const LMessage& in) override {
      if (in.Is(CPlomSerOsc_Done)) ++done;
      return LMessage::Empty();
    }
    int done = 0;
  };
  void SetUp() override { ASSERT_EQ(fake.sender->Open(), 0); }
  size_t Sent() {
    while (fake.port->pending) fake.port->Complete();
    return fake.port->sent.size();
  }
  serctlr_test::Rig rig;
  osc_test::FakeSender fake{rig.host};
  Owner owner;
  CPlomSerOsc side{&owner, &rig.host, fake.sender.get()};
};

TEST_F(OscSide, EveryLineAndTheLastEmptyPassCostOneHold) {
  side.Send(9000, "/light/1,if,3,0.5\n\n/b", 0.25f);
  ASSERT_EQ(Sent(), 1u);
  std::vector<uint8_t> expected;
  const COscArg args[] = {COscArg::Int(3), COscArg::Float(0.5f)};
  ComposeOscMessage("/light/1", args, expected);
  EXPECT_EQ(fake.port->sent[0], expected);
  EXPECT_TRUE(fake.port->last_destination.Equals(CNetAddr::IPv4(0x7F000001, 9000)));
  rig.Advance(250);  // the empty line: no message, one hold
  EXPECT_EQ(Sent(), 1u);
  rig.Advance(250);
  EXPECT_EQ(Sent(), 2u);  // "/b"
  rig.Advance(250);       // the pass that finds the end
  EXPECT_EQ(owner.done, 0);
  EXPECT_TRUE(side.HasText());
  rig.Advance(250);
  EXPECT_EQ(owner.done, 1);
  EXPECT_FALSE(side.HasText());
  EXPECT_EQ(Sent(), 2u);
}

}  // namespace

}  // namespace ser_osc_side_test
