#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "tests/support/engine_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace dmx_frame_test {

namespace {

using engine_test::Home;

TEST(DmxFrame, SetLengthClampsAndZeroesWhatItUncovers) {
  CDmxFrame frame;
  frame.SetLength(10);
  for (uint32_t i = 1; i < 10; ++i) frame[i] = 0xAA;

  frame.SetLength(3);
  frame.SetLength(10);  // bytes 3..9 held 0xAA: growing must clear them
  for (uint32_t i = 3; i < 10; ++i) EXPECT_EQ(frame[i], 0) << i;
  EXPECT_EQ(frame[2], 0xAA);

  struct Case {
    uint32_t requested;
    uint32_t length;
  };
  for (const Case& c :
       {Case{0, 1}, Case{1, 1}, Case{513, 513}, Case{600, 513}, Case{UINT32_MAX, 513}}) {
    frame.SetLength(c.requested);
    EXPECT_EQ(frame.Length(), c.length) << c.requested;
  }
}

TEST(DmxFrame, InitKeepsSlotsButHidesThem) {
  CDmxFrame frame;
  frame.SetLength(5);
  frame.SetStartCode(0xCC);
  frame[4] = 77;
  frame.Init();
  EXPECT_EQ(frame.Length(), 1u);
  EXPECT_EQ(frame.StartCode(), 0);
  frame.SetLength(5);
  EXPECT_EQ(frame[4], 0);  // growing again zeroes what Init left behind
}

TEST(DmxFrame, EqualsComparesLengthStartCodeAndSlotsUpToTheLength) {
  CDmxFrame a;
  CDmxFrame b;
  a.SetLength(4);
  b.SetLength(4);
  a[3] = 9;
  b[3] = 9;
  EXPECT_TRUE(a.Equals(b));

  b.SetStartCode(0xCC);
  EXPECT_FALSE(a.Equals(b));  // same slots, other start code
  b.SetStartCode(0);

  b.SetLength(5);
  EXPECT_FALSE(a.Equals(b));

  b.SetLength(4);
  a.Data()[200] = 1;  // beyond the length: not compared
  EXPECT_TRUE(a.Equals(b));
}

TEST(DmxFrame, AssignCopiesLevelsButNotTheLoan) {
  int completions = 0;
  CDmxFrame source;
  source.SetLength(513);
  source[512] = 42;
  CDmxFrame copy;
  copy.Init(&completions, [](void* context, CDmxFrame&) { ++*static_cast<int*>(context); });
  copy.Assign(source);
  EXPECT_TRUE(copy.Equals(source));
  copy.Complete();
  EXPECT_EQ(completions, 1);  // the copy kept its own completion
}

TEST(DmxFrame, GetValueReadsBigEndianWithMissingBytesAsZero) {
  CDmxFrame frame;
  frame.SetLength(6);
  for (uint32_t i = 1; i <= 5; ++i) frame[i] = static_cast<uint8_t>(i);  // slots 1..5 = 1..5
  frame.Data()[6] = 0xEE;                                                // past the length

  struct Case {
    uint32_t start, count, stride;
    uint32_t value;
  };
  const Case cases[] = {
      {1, 1, 1, 0x01},       {1, 2, 1, 0x0102},
      {1, 3, 2, 0x010305},    // interleaved channels
      {4, 4, 1, 0x04050000},  // runs past the length: 6 and 7 read 0
      {1, 5, 1, 0x02030405},  // only the last four of five bytes survive
      {0, 1, 1, 0x00},        // the start code is index 0
      {3, 1, 0, 0x03},       {1, 0, 1, 0},
      {1, 2, 0xFFFFFFFF, 0},  // the last index does not fit in 32 bits
      {0xFFFFFFFF, 1, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame.GetValue(c.start, c.count, c.stride), c.value)
        << c.start << "/" << c.count << "/" << c.stride;
  }
}

TEST(DmxFrame, SetValueWritesBigEndianAndGrowsTheFrame) {
  CDmxFrame frame;
  frame.SetValue(10, 2, 1, 0x1234);
  EXPECT_EQ(frame.Length(), 12u);
  EXPECT_EQ(frame[10], 0x12);
  EXPECT_EQ(frame[11], 0x34);
  EXPECT_EQ(frame.GetValue(10, 2, 1), 0x1234u);

  frame.SetValue(20, 3, 4, 0xABCDEF);  // 20, 24, 28
  EXPECT_EQ(frame.Length(), 29u);
  EXPECT_EQ(frame[20], 0xAB);
  EXPECT_EQ(frame[24], 0xCD);
  EXPECT_EQ(frame[28], 0xEF);
  EXPECT_EQ(frame[21], 0);

  frame.SetValue(30, 6, 1, 0x01020304);  // a sixth byte has nothing left to carry
  EXPECT_EQ(frame.GetValue(30, 6, 1), 0x01020304u);
  EXPECT_EQ(frame[30], 0);
  EXPECT_EQ(frame[31], 0);

  frame.SetValue(40, 3, 0, 0x112233);  // all on one index: the first byte is written last
  EXPECT_EQ(frame[40], 0x11);
}

TEST(DmxFrame, SetValueAtTheLastSlotSkipsWhatLiesBeyond) {
  CDmxFrame frame;
  frame.SetValue(512, 2, 1, 0xBEEF);
  EXPECT_EQ(frame.Length(), 513u);
  EXPECT_EQ(frame[512], 0xBE);  // 0xEF would go to index 513: skipped
  EXPECT_EQ(frame.GetValue(512, 1, 1), 0xBEu);

  frame.SetValue(0xFFFFFFF0, 3, 0x10000000, 0x123456);  // nothing in range
  EXPECT_EQ(frame.Length(), 513u);
}

// Records what an in-port's owner is told.
struct Owner {
  struct Note {
    CDmxInPort::Note note;
    CDmxFrame* frame;
  };
  std::vector<Note> notes;
  static void Callback(void* context, CDmxInPort::Note note, CDmxInPort&, CDmxFrame& frame) {
    static_cast<Owner*>(context)->notes.push_back({note, &frame});
  }
};

TEST(DmxPort, ConnectJoinsOneOutPortToOneInPort) {
  Owner owner;
  CDmxOutPort out_a;
  CDmxOutPort out_b;
  CDmxInPort in_a(&owner, Owner::Callback);
  CDmxInPort in_b(&owner, Owner::Callback);

  EXPECT_FALSE(out_a.Connect(&out_b));  // same direction
  EXPECT_FALSE(in_a.Connect(&in_b));
  EXPECT_FALSE(out_a.Connect(nullptr));
  EXPECT_FALSE(out_a.IsConnected());
  EXPECT_FALSE(out_b.IsConnected());
  EXPECT_FALSE(in_a.IsConnected());

  EXPECT_TRUE(out_a.Connect(&in_a));
  EXPECT_EQ(in_a.Peer(), &out_a);     // recorded on both ends
  EXPECT_TRUE(in_a.Connect(&out_a));  // already peers: no change
  EXPECT_EQ(out_a.Peer(), &in_a);

  EXPECT_FALSE(out_a.Connect(&in_b));  // this end is taken
  EXPECT_FALSE(out_b.Connect(&in_a));  // the other end is taken
  EXPECT_FALSE(out_b.IsConnected());
  EXPECT_FALSE(in_b.IsConnected());

  in_a.Detach(&out_b);  // not its peer: nothing
  EXPECT_TRUE(out_a.IsConnected());
  in_a.Detach(&out_a);  // either end disconnects both
  EXPECT_FALSE(out_a.IsConnected());
  EXPECT_FALSE(in_a.IsConnected());
}

TEST(DmxPort, DestroyingAPortDetachesItsPeer) {
  Owner owner;
  CDmxOutPort out;
  {
    CDmxInPort in(&owner, Owner::Callback);
    ASSERT_TRUE(out.Connect(&in));
  }
  EXPECT_FALSE(out.IsConnected());
  CDmxInPort in(&owner, Owner::Callback);
  {
    CDmxOutPort other;
    ASSERT_TRUE(in.Connect(&other));
  }
  EXPECT_FALSE(in.IsConnected());
  EXPECT_TRUE(out.Connect(&in));
}

TEST(DmxPort, LendingCompletionAndWithdrawal) {
  Home home;
  Owner owner;
  CDmxFrame frame;
  frame.Init(&home, Home::Complete);
  CDmxOutPort out;

  out.Send(frame);  // unconnected: back home before Send returns
  EXPECT_EQ(home.completions, 1);

  CDmxInPort in(&owner, Owner::Callback);
  ASSERT_TRUE(out.Connect(&in));
  out.Send(frame);
  ASSERT_EQ(owner.notes.size(), 1u);
  EXPECT_EQ(owner.notes[0].note, CDmxInPort::Note::kArrived);
  EXPECT_EQ(owner.notes[0].frame, &frame);
  EXPECT_EQ(frame.Holder(), &in);
  EXPECT_EQ(home.completions, 1);

  frame.Withdraw();  // the holder forgets it; the owner is not told of completion
  ASSERT_EQ(owner.notes.size(), 2u);
  EXPECT_EQ(owner.notes[1].note, CDmxInPort::Note::kWithdrawn);
  EXPECT_FALSE(frame.IsLent());
  EXPECT_EQ(home.completions, 1);

  frame.Withdraw();  // at home: nothing
  EXPECT_EQ(owner.notes.size(), 2u);

  out.Send(frame);
  frame.Complete();
  EXPECT_EQ(home.completions, 2);
  EXPECT_FALSE(frame.IsLent());
}

TEST(DmxPort, AStageCanPassTheFrameOnInPlace) {
  // in -> stage -> out2 -> in2 -> completes: one frame travels the whole chain.
  struct Stage {
    CDmxOutPort out;
    static void Arrived(void* context, CDmxInPort::Note note, CDmxInPort&, CDmxFrame& frame) {
      if (note != CDmxInPort::Note::kArrived) return;
      frame[1] = 200;
      static_cast<Stage*>(context)->out.Send(frame);
    }
  } stage;
  struct Sink {
    uint8_t seen = 0;
    CDmxInPort* held_by = nullptr;
    static void Arrived(void* context, CDmxInPort::Note, CDmxInPort& port, CDmxFrame& frame) {
      auto* sink = static_cast<Sink*>(context);
      sink->seen = frame[1];
      sink->held_by = frame.Holder();
      EXPECT_EQ(&port, frame.Holder());
      frame.Complete();
    }
  } sink;
  Home home;
  CDmxFrame frame;
  frame.Init(&home, Home::Complete);
  frame.SetLength(2);
  CDmxOutPort source;
  CDmxInPort stage_in(&stage, Stage::Arrived);
  CDmxInPort sink_in(&sink, Sink::Arrived);
  ASSERT_TRUE(source.Connect(&stage_in));
  ASSERT_TRUE(stage.out.Connect(&sink_in));
  source.Send(frame);
  EXPECT_EQ(sink.seen, 200);
  EXPECT_EQ(sink.held_by, &sink_in);
  EXPECT_EQ(home.completions, 1);
}

}  // namespace

}  // namespace dmx_frame_test
