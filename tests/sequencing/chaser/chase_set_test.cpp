/*
 * Exercises a set of chases through its chunked byte form, its editing calls and its
 * notifications. Small helpers build big-endian chunk documents by hand and carry a set or a
 * single chase through a memory stream, so that tests can compare whole byte vectors instead of
 * field after field. Tests of the format use sets without a host. Those on locking and listeners
 * pass a ManualHost, whose work mutex is probed from a second thread while a change is under way.
 * That host must outlive its set, so it is declared first.
 */
#include "sequencing/chaser/chase_set.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/modules/last_used.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"
#include "tests/support/file_support.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace chase_set_test {

namespace {

using Bytes = std::vector<uint8_t>;
using engine_test::ManualHost;

// One chase as the clipboard carries it.
const uint8_t kOneChase[] = {
    'Z', 'O', 'Z', 'O', 0, 0, 0, 76,
    'C', 'H', 'S', 'E',
    'N', 'A', 'M', 'E', 0, 0, 0, 3,
    'G', 'o', 0, 0,                  // name, NUL, pad
    'P', 'A', 'R', 'M', 0, 0, 0, 16,
    0x40, 0x00, 0x00, 0x00,          // rate 2.0
    0x00, 0x01,                      // order: backward
    0x00, 0x32,                      // fade 50 %
    0x3F, 0x00, 0x00, 0x00,          // fade-in 0.5 s
    0x3F, 0x80, 0x00, 0x00,          // fade-out 1.0 s
    'L', 'I', 'S', 'T', 0, 0, 0, 28,
    'S', 'T', 'P', 'S',
    'Z', 'O', 'Z', 'O', 0, 0, 0, 16,
    'S', 'C', 'N', 'E',
    'F', 'D', 'R', 'S', 0, 0, 0, 3,
    0x00, 0x09, 0x08, 0x00,          // start code, slots 1 and 2, pad
};

// The buffer is local, so the bytes are copied out before it goes. Their end is the stream's
// length, not the buffer's own size.
Bytes Written(const CChaseSet& set) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  set.Write(stream);
  EXPECT_EQ(stream.Error(), 0u);
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

Bytes WrittenSingle(const CChase& chase) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  chase.WriteSingle(stream);
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

// The stream views the caller's vector, which must live until Read returns. The result is handed
// back rather than asserted, since several tests expect a refusal.
bool ReadInto(CChaseSet& set, const Bytes& bytes) {
  LMemStrm stream{std::span<const uint8_t>(bytes)};
  return set.Read(stream);
}

// A step of `length` bytes (start code 0) whose slot i holds first + i.
std::unique_ptr<CDmxFrame> StepOf(uint32_t length, uint8_t first) {
  // The length comes first and the loop starts at 1, leaving the start code alone. Levels wrap at
  // 256: with first = 2, slot 512 holds 514 - 512 = 2.
  auto frame = std::make_unique<CDmxFrame>();
  frame->SetLength(length);
  for (uint32_t i = 1; i < length; ++i) (*frame)[i] = static_cast<uint8_t>(first + i);
  return frame;
}

// Chunk helpers for hand-made documents.
Bytes Chunk(const char* tag, const Bytes& data) {
  // Exactly four characters of the tag are taken. The length covers the data without the pad, so 3
  // bytes of data give a length of 3 and 4 + 4 + 3 + 1 = 12 bytes in all.
  Bytes out(tag, tag + 4);
  const auto length = static_cast<uint32_t>(data.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(length >> shift));
  out.insert(out.end(), data.begin(), data.end());
  if (length % 2) out.push_back(0);
  return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
Bytes Word(const char* four) { return Bytes(four, four + 4); }
// memcpy takes the bit pattern without breaking the aliasing rules, and the shifts put the high
// byte first on any machine: 4.0 is 0x40800000, hence 40 80 00 00.
Bytes F32(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  return {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
          static_cast<uint8_t>(bits)};
}
Bytes U16(uint16_t value) { return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}; }
// Built from the inside out, so that each outer length already counts the chunks and pads within
// it: document, list of chases, one chase.
Bytes DocWith(const Bytes& chase_body) {
  return Chunk("ZOZO", Cat({Word("DMXC"), Chunk("LIST", Cat({Word("CHSS"), Chunk("ZOZO", Cat({Word("CHSE"), chase_body}))}))}));
}
// Gives every item a scene form of its own. A scene with several FDRS chunks has to be spelled out
// by hand, as one of the cases below does.
Bytes StepsList(std::initializer_list<Bytes> fdrs_data) {
  Bytes list = Word("STPS");
  for (const Bytes& data : fdrs_data) {
    const Bytes step = Chunk("ZOZO", Cat({Word("SCNE"), Chunk("FDRS", data)}));
    list.insert(list.end(), step.begin(), step.end());
  }
  return Chunk("LIST", list);
}

// Whether another thread finds the host's work lock taken.
bool LockedElsewhere(LAsyncHost& host) {
  // The attempt has to come from another thread: on the owner's own thread a recursive mutex would
  // let it in, and a plain std::mutex leaves the result undefined. get() waits for the answer, so
  // a lock won by the probe is given back before this returns.
  return std::async(std::launch::async, [&host] {
           if (!host.WorkMutex().try_lock()) return true;
           host.WorkMutex().unlock();
           return false;
         }).get();
}

// The defaulted comparison lets a test check a whole sequence of notifications, order included,
// with a single EXPECT_EQ.
struct Heard {
  uint32_t kind;
  uint32_t index;
  bool under_lock;
  friend bool operator==(const Heard&, const Heard&) = default;
};

// Listen is static so that it fits a plain function pointer, and the recorder itself travels as
// the context. The lock is probed inside the callback, so under_lock tells the state at the moment
// of the notification. The probe uses try_lock, so it cannot deadlock with a notifier that holds
// the mutex.
struct Recorder {
  LAsyncHost* host;
  std::vector<Heard> heard;
  static void Listen(void* context, uint32_t kind, uint32_t index) {
    auto* self = static_cast<Recorder*>(context);
    self->heard.push_back({kind, index, LockedElsewhere(*self->host)});
  }
};

TEST(ChaseSet, SampleDocumentReadsAndWritesBackByteForByte) {
  // three_chases.dmc is written by make_sample_dmc.py beside this test from
  // the chunk rules alone.
  const std::string file = file_test::ReadSourceFile("tests/sequencing/chaser/three_chases.dmc");
  const Bytes sample(file.begin(), file.end());
  // An empty file would make the later comparisons fail with less to go on, so the test stops
  // here.
  ASSERT_FALSE(sample.empty());
  CChaseSet set(nullptr);
  ASSERT_TRUE(ReadInto(set, sample));
  ASSERT_EQ(set.Count(), 3u);

  struct Expect {
    const char* name;
    float rate;
    uint32_t order, fade;
    float fade_in, fade_out;
    std::vector<uint32_t> lengths;
  };
  const Expect expected[] = {
      {"Red sweep", 2.0f, CChase::kForward, 50, 0.0f, 0.0f, {26, 26, 26}},
      {"Bounce", 1.5f, CChase::kBounce, 0, 1.0f, 0.5f, {4, 10}},
      {"Full wash", 10.0f, CChase::kRandom, 100, 0.25f, 2.0f, {513, 513, 513, 1}},
  };
  for (uint32_t i = 0; i < 3; ++i) {
    const CChase& chase = *set.Chase(i);
    const Expect& e = expected[i];
    EXPECT_EQ(chase.Name().View(), e.name);
    EXPECT_EQ(chase.Rate(), e.rate) << e.name;
    EXPECT_EQ(chase.OrderOf(), e.order) << e.name;
    EXPECT_EQ(chase.Fade(), e.fade) << e.name;
    EXPECT_EQ(chase.FadeIn(), e.fade_in) << e.name;
    EXPECT_EQ(chase.FadeOut(), e.fade_out) << e.name;
    // Must stop on a mismatch, because the loop below indexes the expected lengths by the chase's
    // own step count.
    ASSERT_EQ(chase.StepCount(), e.lengths.size()) << e.name;
    for (uint32_t s = 0; s < chase.StepCount(); ++s) EXPECT_EQ(chase.Step(s)->Length(), e.lengths[s]) << e.name << s;
  }
  // A step of 25 slots reads its other slots as 0.
  EXPECT_EQ(set.Chase(0)->Step(1)->LevelAt(13), 255);
  // A length of 26 counts the start code, so indexes 0 to 25 exist and 26 is the first one past
  // the end.
  EXPECT_EQ(set.Chase(0)->Step(1)->LevelAt(26), 0);
  // Slot 512 is entry 511 of the levels after the start code: 511 * 7 + 50 = 3627, which leaves 43
  // modulo 256.
  EXPECT_EQ(set.Chase(2)->Step(1)->LevelAt(512), (511 * 7 + 50) % 256);
  EXPECT_FALSE(set.IsModified());

  EXPECT_EQ(Written(set), sample);
  // And through a second set, as a saved and reopened file.
  CChaseSet again(nullptr);
  // The temporary vector lives until the end of this full expression, long enough for the stream
  // that views it.
  ASSERT_TRUE(ReadInto(again, Written(set)));
  EXPECT_EQ(Written(again), sample);
}

TEST(ChaseSet, OneChaseIsTheClipboardForm) {
  CChaseSet set(nullptr);
  auto chase = std::make_unique<CChase>();
  ASSERT_EQ(set.InsertChase(0, std::move(chase)), 0);
  set.SetName(0, "Go");
  // No rate is set here, so the 2.0 in the expected bytes is the rate a new chase starts with.
  set.SetOrder(0, CChase::kBackward);
  set.SetFade(0, 50);
  set.SetFadeIn(0, 0.5f);
  set.SetFadeOut(0, 1.0f);
  CDmxFrame step;
  // Three bytes are the start code and two slots. The odd length makes the writer add a pad.
  step.SetLength(3);
  step[1] = 9;
  step[2] = 8;
  ASSERT_EQ(set.InsertStep(0, 0, step), 0);
  // The outer length of 76 counts the form type and the padded children: 4 + 12 for the name + 24
  // for the parameters + 36 for the steps.
  EXPECT_EQ(WrittenSingle(*set.Chase(0)), Bytes(std::begin(kOneChase), std::end(kOneChase)));

  CChase pasted;
  LMemStrm in{std::span<const uint8_t>(kOneChase)};
  ASSERT_TRUE(pasted.ReadSingle(in));
  EXPECT_EQ(WrittenSingle(pasted), Bytes(std::begin(kOneChase), std::end(kOneChase)));

  // A document is not a chase: nothing changes.
  const Bytes doc = Written(set);
  LMemStrm whole{std::span<const uint8_t>(doc)};
  CChase untouched;
  // Filled beforehand, so that a failed read which cleared the chase or changed part of it would
  // show in the bytes.
  untouched.CopyFrom(pasted);
  EXPECT_FALSE(untouched.ReadSingle(whole));
  EXPECT_EQ(WrittenSingle(untouched), Bytes(std::begin(kOneChase), std::end(kOneChase)));
}

TEST(ChaseSet, UnusualChunksReadAsTheRulesSay) {
  const Bytes name = Chunk("NAME", Bytes{'A', 0});
  const Bytes rate_only = Chunk("PARM", F32(4.0f));
  // Longer than a full step, with values that repeat every 256 bytes.
  Bytes long_levels(600);
  for (size_t i = 0; i < long_levels.size(); ++i) long_levels[i] = static_cast<uint8_t>(i);
  struct Case {
    const char* what;
    Bytes body;
    float rate;
    uint32_t order, fade;
    float fade_in, fade_out;
    std::vector<uint32_t> lengths;
  };
  // Expected lengths include the start code, so an empty FDRS gives 1. The cut PARM has 4 + 2 + 2
  // whole bytes and then two of the four fade-in bytes: the rate, order and fade count, while both
  // fade times stay 0.
  const Case cases[] = {
      {"a PARM with the rate alone keeps the other defaults", Cat({name, rate_only}), 4.0f, 0, 0, 0.0f, 0.0f, {}},
      {"a PARM cut inside the fade-in keeps it",
       Cat({Chunk("PARM", Cat({F32(3.0f), U16(2), U16(30), Bytes{0x3F, 0x80}}))}), 3.0f, 2, 30, 0.0f, 0.0f, {}},
      {"a second list of steps is ignored",
       Cat({StepsList({Bytes{0, 1}}), StepsList({Bytes{0, 1, 2}, Bytes{0}})}), 2.0f, 0, 0, 0.0f, 0.0f, {2}},
      {"levels past 513 bytes are cut", StepsList({long_levels}), 2.0f, 0, 0, 0.0f, 0.0f, {513}},
      {"an empty FDRS is the start code alone", StepsList({Bytes{}}), 2.0f, 0, 0, 0.0f, 0.0f, {1}},
      {"every FDRS of a scene is a step",
       Chunk("LIST", Cat({Word("STPS"), Chunk("ZOZO", Cat({Word("SCNE"), Chunk("FDRS", {0, 5}), Chunk("ABCD", {1, 2}),
                                                           Chunk("FDRS", {0, 6, 7})}))})),
       2.0f, 0, 0, 0.0f, 0.0f, {2, 3}},
      {"a list of another type is no step list", Chunk("LIST", Cat({Word("XXXX"), Chunk("ZOZO", Cat({Word("SCNE"), Chunk("FDRS", {0})}))})),
       2.0f, 0, 0, 0.0f, 0.0f, {}},
  };
  // A new set for each case, so that a value missing from the body shows the default and not a
  // leftover of the case before.
  for (const Case& c : cases) {
    CChaseSet set(nullptr);
    ASSERT_TRUE(ReadInto(set, DocWith(c.body))) << c.what;
    ASSERT_EQ(set.Count(), 1u) << c.what;
    const CChase& chase = *set.Chase(0);
    EXPECT_EQ(chase.Rate(), c.rate) << c.what;
    EXPECT_EQ(chase.OrderOf(), c.order) << c.what;
    EXPECT_EQ(chase.Fade(), c.fade) << c.what;
    EXPECT_EQ(chase.FadeIn(), c.fade_in) << c.what;
    EXPECT_EQ(chase.FadeOut(), c.fade_out) << c.what;
    // Stops before the loop could index past the expected lengths.
    ASSERT_EQ(chase.StepCount(), c.lengths.size()) << c.what;
    for (uint32_t s = 0; s < chase.StepCount(); ++s) EXPECT_EQ(chase.Step(s)->Length(), c.lengths[s]) << c.what;
  }
  // The bytes of a cut step are the first 513.
  CChaseSet set(nullptr);
  ASSERT_TRUE(ReadInto(set, DocWith(StepsList({long_levels}))));
  EXPECT_EQ(set.Chase(0)->Step(0)->LevelAt(512), 512 % 256);
}

TEST(ChaseSet, RatesAndFadeTimesThatWouldStallTheSequencerKeepTheDefaults) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // NaN compares false with everything, so a plain test for a value below zero would let it pass.
  // -1e-30 is negative though it prints as nearly nothing.
  const float bad[] = {kInf, -kInf, std::numeric_limits<float>::quiet_NaN(), -1.0f, -1e-30f};
  for (const float value : bad) {
    CChaseSet set(nullptr);
    // The order and fade lie between the bad floats, so the reader has to go on past a bad rate to
    // reach them.
    const Bytes parm = Chunk("PARM", Cat({F32(value), U16(1), U16(20), F32(value), F32(value)}));
    ASSERT_TRUE(ReadInto(set, DocWith(parm))) << value;
    const CChase& chase = *set.Chase(0);
    EXPECT_EQ(chase.Rate(), CChase::kDefaultRate) << value;
    EXPECT_EQ(chase.FadeIn(), 0.0f) << value;
    EXPECT_EQ(chase.FadeOut(), 0.0f) << value;
    EXPECT_EQ(chase.OrderOf(), 1u) << value;  // the sound fields still count
    EXPECT_EQ(chase.Fade(), 20u) << value;

    // Typed in, such values are refused as well.
    set.SetRate(0, 3.0f);
    set.SetRate(0, value);
    set.SetFadeIn(0, value);
    set.SetFadeOut(0, value);
    EXPECT_EQ(chase.Rate(), 3.0f) << value;
    EXPECT_EQ(chase.FadeIn(), 0.0f) << value;
    EXPECT_EQ(chase.FadeOut(), 0.0f) << value;
  }
}

TEST(ChaseSet, ReadingReplacesTheWholeSetOrNothing) {
  CChaseSet set(nullptr);
  set.InsertChase(0, std::make_unique<CChase>());
  set.SetName(0, "kept");
  // The insertion and the new name have marked the set as modified, and that mark is part of what
  // a refused read must leave alone.
  const Bytes before = Written(set);
  const Bytes chase_doc = WrittenSingle(*set.Chase(0));
  const Bytes refused[] = {
      chase_doc,                                      // a chase item, not a document
      Chunk("ZOZO", Word("DMXP")),                   // another document type
      Chunk("LIST", Cat({Word("DMXC")})),             // not a ZOZO
      Bytes{'Z', 'O', 'Z', 'O', 0, 0},               // cut inside the header
      Bytes{},
  };
  for (const Bytes& bytes : refused) {
    EXPECT_FALSE(ReadInto(set, bytes));
    EXPECT_EQ(Written(set), before);
    EXPECT_TRUE(set.IsModified());
  }
  // Only the first list of chases counts; unknown chunks are skipped.
  const Bytes chase_a = Chunk("ZOZO", Cat({Word("CHSE"), Chunk("NAME", Bytes{'a', 0})}));
  const Bytes chase_b = Chunk("ZOZO", Cat({Word("CHSE"), Chunk("NAME", Bytes{'b', 0})}));
  // JUNK has three bytes of data, so skipping it has to take in the pad as well or the list after
  // it is missed. The XXXX form inside the list is passed over without using up an index, which
  // makes "b" chase 1.
  const Bytes doc = Chunk("ZOZO", Cat({Word("DMXC"), Chunk("JUNK", {1, 2, 3}),
                                       Chunk("LIST", Cat({Word("CHSS"), chase_a, Chunk("ZOZO", Cat({Word("XXXX")})), chase_b})),
                                       Chunk("LIST", Cat({Word("CHSS"), chase_b}))}));
  ASSERT_TRUE(ReadInto(set, doc));
  ASSERT_EQ(set.Count(), 2u);
  EXPECT_EQ(set.Chase(0)->Name().View(), "a");
  EXPECT_EQ(set.Chase(1)->Name().View(), "b");
  EXPECT_FALSE(set.IsModified());
}

TEST(ChaseSet, ListenersHearStructuralChangesUnderTheEngineLock) {
  ManualHost host;
  CChaseSet set(&host);
  Recorder recorder{&host, {}};
  set.AddListener(&recorder, &Recorder::Listen);

  EXPECT_EQ(set.InsertChase(0, std::make_unique<CChase>()), 0);
  EXPECT_EQ(set.InsertChase(7, std::make_unique<CChase>()), 1);  // past the end appends
  CDmxFrame frame;
  // The chase has no steps yet, so index 5 is brought back to the end, which is 0.
  EXPECT_EQ(set.InsertStep(1, 5, frame), 0);
  EXPECT_EQ(set.InsertStep(1, 0, frame), 0);
  // There is no chase 4: -1 comes back and nobody is told.
  EXPECT_EQ(set.InsertStep(4, 0, frame), -1);
  set.RemoveStep(1, 1);
  set.RemoveStep(1, 9);  // no such step: nothing
  set.SetName(0, "A");
  set.SetName(0, "A");  // the same name: nothing
  set.SetRate(0, 2.0f); // the same rate: nothing
  set.SetFade(1, 40);
  set.RemoveChase(0);
  set.RemoveChase(3);
  // Chases and steps change under the lock, while the two field changes are heard without it. The
  // refused and repeated calls above leave no entry, so thirteen calls give eight notifications.
  const std::vector<Heard> expected = {
      {CChaseSet::kInserted, 0, true},      {CChaseSet::kInserted, 1, true},
      {CChaseSet::kStepsChanged, 1, true},  {CChaseSet::kStepsChanged, 1, true},
      {CChaseSet::kStepsChanged, 1, true},  {CChaseSet::kFieldsChanged, 0, false},
      {CChaseSet::kFieldsChanged, 1, false}, {CChaseSet::kRemoved, 0, true},
  };
  EXPECT_EQ(recorder.heard, expected);
  EXPECT_FALSE(LockedElsewhere(host));  // every lock was given back

  // Reading a document: every chase removed, then each read inserted.
  recorder.heard.clear();
  const std::string file = file_test::ReadSourceFile("tests/sequencing/chaser/three_chases.dmc");
  // One chase was left from the calls above, hence a single removal ahead of the three insertions.
  ASSERT_TRUE(ReadInto(set, Bytes(file.begin(), file.end())));
  const std::vector<Heard> reread = {{CChaseSet::kRemoved, 0, true},
                                     {CChaseSet::kInserted, 0, true},
                                     {CChaseSet::kInserted, 1, true},
                                     {CChaseSet::kInserted, 2, true}};
  EXPECT_EQ(recorder.heard, reread);

  // The set was given a bare pointer to the recorder. Taken off by the same pair of context and
  // function, it hears nothing of the Clear that follows.
  set.RemoveListener(&recorder, &Recorder::Listen);
  set.Clear();
  EXPECT_EQ(recorder.heard.size(), reread.size());
  EXPECT_EQ(set.Count(), 0u);
}

TEST(ChaseSet, ReplaceStepWaitsForTheEngineLock) {
  ManualHost host;
  CChaseSet set(&host);
  set.InsertChase(0, std::make_unique<CChase>());
  CDmxFrame dark;
  dark.SetLength(513);
  set.InsertStep(0, 0, dark);
  set.SetModified(false);
  CDmxFrame bright;
  bright.SetLength(513);
  for (uint32_t i = 1; i <= 512; ++i) bright[i] = 255;

  // The worker holds the lock while it renders: the copy must wait for it.
  host.Lock();
  // Runs on its own thread because this one holds the lock that ReplaceStep has to take.
  auto replacing = std::async(std::launch::async, [&] { set.ReplaceStep(0, 0, bright); });
  // A timeout shows that the call is still blocked. These checks are EXPECT and not ASSERT:
  // returning early with the lock held would leave the future's destructor waiting for good.
  EXPECT_EQ(replacing.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  EXPECT_EQ(set.Chase(0)->Step(0)->LevelAt(1), 0);
  // The lock has to go before get(), which would otherwise wait for a thread that waits for this
  // one.
  host.Unlock();
  replacing.get();
  EXPECT_TRUE(set.Chase(0)->Step(0)->Equals(bright));
  EXPECT_TRUE(set.IsModified());

  // Clears the mark left by the real replacement, so that the two calls without a target can be
  // seen to set none.
  set.SetModified(false);
  set.ReplaceStep(0, 1, bright);  // no such step
  set.ReplaceStep(1, 0, bright);  // no such chase
  EXPECT_FALSE(set.IsModified());
}

TEST(ChaseSet, NewChasesTakeTheLastValuesAndCopiesAreWhole) {
  SLastUsedValues last;
  // These doubles have exact float values, so the comparisons after the narrowing need no
  // tolerance.
  last.chase_rate = 4.5;
  last.chase_fade = 70;
  last.chase_fade_in = 1.5;
  last.chase_fade_out = 0.75;
  last.chase_direction = 2;
  CChase chase;
  chase.InitFromLast(last);
  EXPECT_EQ(chase.Rate(), 4.5f);
  EXPECT_EQ(chase.Fade(), 70u);
  EXPECT_EQ(chase.FadeIn(), 1.5f);
  EXPECT_EQ(chase.FadeOut(), 0.75f);
  EXPECT_EQ(chase.OrderOf(), CChase::kBounce);
  EXPECT_TRUE(chase.Name().IsEmpty());
  EXPECT_EQ(chase.StepCount(), 0u);

  CChase source;
  LMemStrm in{std::span<const uint8_t>(kOneChase)};
  ASSERT_TRUE(source.ReadSingle(in));
  chase.CopyFrom(source);
  EXPECT_EQ(WrittenSingle(chase), WrittenSingle(source));
  // Different addresses show that the frames were copied, so editing one chase cannot reach the
  // other's steps.
  EXPECT_NE(chase.Step(0), source.Step(0));  // its own frames

  // A chase made anew forgets the copied name and steps.
  chase.InitFromLast(last);
  EXPECT_TRUE(chase.Name().IsEmpty());
  EXPECT_EQ(chase.StepCount(), 0u);
}

TEST(ChaseSet, RoundTripOfChasesWithVariedSteps) {
  CChaseSet set(nullptr);
  // Zero stands for no step: the second chase gets two steps and the third none at all.
  const uint32_t lengths[][3] = {{1, 26, 513}, {513, 2, 0}, {0, 0, 0}};
  for (uint32_t c = 0; c < 3; ++c) {
    set.InsertChase(c, std::make_unique<CChase>());
    set.SetName(c, std::string("Chase ") + static_cast<char>('1' + c));
    set.SetRate(c, 0.25f + static_cast<float>(c));
    set.SetOrder(c, c);
    set.SetFade(c, 33 * c);
    // 0.1 has no exact binary form, but the file keeps all 32 bits of the float, so it still reads
    // back equal.
    set.SetFadeIn(c, 0.1f * static_cast<float>(c));
    set.SetFadeOut(c, 0.3f);
    for (uint32_t s = 0; s < 3; ++s) {
      if (lengths[c][s] == 0) continue;
      // The frame dies at the end of this statement, so the set has to hold a copy of its own. The
      // first level differs from step to step: chase 1, step 1 starts at 41 + 1 = 42.
      set.InsertStep(c, s, *StepOf(lengths[c][s], static_cast<uint8_t>(c * 40 + s)));
    }
  }
  const Bytes once = Written(set);
  CChaseSet again(nullptr);
  ASSERT_TRUE(ReadInto(again, once));
  EXPECT_EQ(Written(again), once);
  ASSERT_EQ(again.Count(), 3u);
  for (uint32_t c = 0; c < 3; ++c) {
    const CChase& a = *set.Chase(c);
    const CChase& b = *again.Chase(c);
    EXPECT_EQ(b.Name().View(), a.Name().View());
    EXPECT_EQ(b.Rate(), a.Rate());
    EXPECT_EQ(b.FadeIn(), a.FadeIn());
    ASSERT_EQ(b.StepCount(), a.StepCount());
    for (uint32_t s = 0; s < a.StepCount(); ++s) EXPECT_TRUE(b.Step(s)->Equals(*a.Step(s))) << c << "/" << s;
  }
}

TEST(ChaseSet, DocumentNestsInsideAModuleStateChunk) {
  const std::string file = file_test::ReadSourceFile("tests/sequencing/chaser/three_chases.dmc");
  const Bytes sample(file.begin(), file.end());
  CChaseSet set(nullptr);
  ASSERT_TRUE(ReadInto(set, sample));

  LGrowBuffer<uint8_t> buffer;
  LMemStrm out(buffer);
  {
    LChunkWriter state(out, 0x4D445549);  // 'MDUI', standing for a module's chunk list
    LChunkWriter before(state, 0x43485352);  // a chunk ahead of the document
    before.PutU16(1);
    // Closed by hand because its scope runs on: the document must become its sibling, not its
    // child.
    before.Close();
    set.Write(state);
  }
  const Bytes nested(buffer.Data(), buffer.Data() + out.Length());
  // The document sits unchanged after the 8-byte parent header and the
  // 10-byte chunk before it (2 bytes of data, even: no pad).
  ASSERT_EQ(nested.size(), 8 + 10 + sample.size());
  // 18 is where the document starts, 8 + 10 bytes in.
  EXPECT_EQ(Bytes(nested.begin() + 18, nested.end()), sample);

  LMemStrm in{std::span<const uint8_t>(nested)};
  LChunkReader state(in);
  CChaseSet again(nullptr);
  bool read = false;
  for (;;) {
    LChunkReader child(state);
    // Tag 0 means that the parent has no more chunks. Each child reader lasts one turn of the
    // loop, so the next one begins at the following chunk.
    if (child.Tag() == 0) break;
    // The child has already consumed the ZOZO header, so this Read starts from an open chunk,
    // unlike the one in ReadInto. `read` stays false if no document turns up, and the assertion
    // below catches that too.
    if (child.Tag() == kChsZozo) read = again.Read(child);
  }
  ASSERT_TRUE(read);
  EXPECT_EQ(Written(again), sample);
}

}  // namespace

}  // namespace chase_set_test
