// The small equipment chunk forms: the bytes each writer makes, the clamps
// and defaults of the readers, and that no reader strays past its chunk.
#include "equipment/document/eq_record_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "equipment/definitions/eq_ctl_channel_map.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_record_forms_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Takes a callable that writes to a stream and gives back the bytes it made, so tests can compare
// them without handling buffers.
template <class Write>
Bytes Written(Write write) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  write(stream);
  EXPECT_EQ(stream.Error(), 0u);
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

// `inner` inside a 'FORM' chunk, as the step clipboard holds its forms.
Bytes InForm(const Bytes& inner) {
  // Lengths are big-endian; the upper two bytes stay zero, so `inner` must be shorter than 65536
  // bytes. No padding is added, so its length must be even as well.
  Bytes bytes = {'F', 'O', 'R', 'M', 0, 0, static_cast<uint8_t>(inner.size() >> 8),
                 static_cast<uint8_t>(inner.size())};
  bytes.insert(bytes.end(), inner.begin(), inner.end());
  return bytes;
}

// Numbers are big-endian. Widening multiplies an 8-bit level by 257, which repeats its byte: 200
// is 0xc8, and 0xc8c8 is 51400. Full scale stays full scale, 255 becoming 65535.
const uint8_t kStepTwoLevels[] = {
    'Z', 'O', 'Z', 'O', 0x00, 0x00, 0x00, 0x0e,  // form, 14 bytes
    'E', 'E', 'N', 'V',                          //
    0x3f, 0xc0, 0x00, 0x00,                      // delay 1.5 s
    0x40, 0x00, 0x00, 0x00,                      // fade 2.0 s
    0xc8, 0xc8,                                  // level 200 widened to 51400
};

TEST(EqStepForm, AnEightBitLevelIsWidenedAndNarrowedBackAWideOneIsKept) {
  const CEqStepValue step{200, 15, 20};
  EXPECT_EQ(Written([&](LStrm& s) { WriteStepChunk(s, step, 1); }), Bytes(std::begin(kStepTwoLevels), std::end(kStepTwoLevels)));
  // The last argument is the control's channel count; with 2 the level is written as it is. The
  // bytes equal those of the 8-bit 200, so the file cannot tell the two apart and the reader's
  // caller has to narrow with the control's own count.
  Bytes wide = Written([&](LStrm& s) { WriteStepChunk(s, CEqStepValue{51400, 15, 20}, 2); });
  EXPECT_EQ(wide, Bytes(std::begin(kStepTwoLevels), std::end(kStepTwoLevels)));
  const Bytes coarse_fine = Written([&](LStrm& s) { WriteStepChunk(s, CEqStepValue{0x1234, 0, 0}, 2); });
  // The level is the last field, coarse byte before fine.
  EXPECT_EQ(Bytes(coarse_fine.end() - 2, coarse_fine.end()), (Bytes{0x12, 0x34}));

  const Bytes clipboard = InForm(wide);
  LMemStrm stream{std::span<const uint8_t>(clipboard)};
  // ReadStepChunk works on an opened enclosing chunk and takes the next step form from it.
  LChunkReader form(stream);
  CEqStepValue read;
  ASSERT_TRUE(ReadStepChunk(form, read));
  EXPECT_EQ(read, (CEqStepValue{51400, 15, 20}));
  EXPECT_EQ(NarrowStepLevel(read.level, 1), 200);
  EXPECT_EQ(NarrowStepLevel(read.level, 2), 51400);
  EXPECT_EQ(NarrowStepLevel(read.level, 0), 200);  // a count below 2 is one channel
  // The form held one step, so a second call finds nothing and reports it.
  EXPECT_FALSE(ReadStepChunk(form, read));
}

TEST(EqStepForm, SecondsReadBackAsTenthsWithinTheirRange) {
  // Seconds are multiplied by ten, rounded and limited to 0 to 9999: 0.05 s is half a tenth and
  // becomes 1, 0.04 s becomes 0, and 1234.56 s would be 12346 and stops at 9999. NaN needs a case
  // of its own, since converting it to an integer is undefined in C++.
  const struct {
    float seconds;
    uint16_t tenths;
  } kCases[] = {{1234.56f, 9999}, {-1.0f, 0}, {0.05f, 1}, {0.04f, 0}, {999.9f, 9999},
                {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 9999}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.seconds);
    LGrowBuffer<uint8_t> buffer;
    LMemStrm out(buffer);
    {
      LChunkWriter level(out, FourCC("FORM"));
      LChunkWriter form(level, kEqTagForm);
      // The form is put together by hand because WriteStepChunk takes whole tenths and cannot
      // express negative, infinite or NaN seconds.
      form.PutU32(kEqStepForm);
      form.PutF32(c.seconds);
      form.PutF32(c.seconds);
      form.PutU16(7);
    }
    const Bytes bytes(buffer.Data(), buffer.Data() + out.Length());
    LMemStrm in{std::span<const uint8_t>(bytes)};
    LChunkReader level(in);
    CEqStepValue step;
    ASSERT_TRUE(ReadStepChunk(level, step));
    EXPECT_EQ(step, (CEqStepValue{7, c.tenths, c.tenths}));
  }
}

TEST(EqStepForm, ReadingSkipsOtherChunksAndAShortFormKeepsTheDefaults) {
  const Bytes level = InForm({
      'N', 'O', 'P', 'E', 0, 0, 0, 1, 0x55, 0x00,  // another chunk, padded
      'Z', 'O', 'Z', 'O', 0, 0, 0, 8,                //
      'E', 'L', 'F', 'O', 0, 0, 0, 0,                // a form of another type
      'Z', 'O', 'Z', 'O', 0, 0, 0, 8,                //
      'E', 'E', 'N', 'V', 0x40, 0xa0, 0, 0,          // delay 5.0 s, nothing more
  });
  LMemStrm stream{std::span<const uint8_t>(level)};
  LChunkReader form(stream);
  // Level 0 and fade 20 are both put in and expected back, so the delay, 5.0 s or 50 tenths, is
  // the one field that changes.
  CEqStepValue step{0, 0, 20};
  ASSERT_TRUE(ReadStepChunk(form, step));
  EXPECT_EQ(step, (CEqStepValue{0, 50, 20}));
  EXPECT_FALSE(ReadStepChunk(form, step));
}

// An 'ELFO' form with the given 16-bit fields after three floats.
Bytes LfoForm(float delay, float transition, float frequency, std::vector<uint16_t> words) {
  return Written([&](LStrm& s) {
    LChunkWriter form(s, kEqTagForm);
    form.PutU32(kEqLfoForm);
    form.PutF32(delay);
    form.PutF32(transition);
    form.PutF32(frequency);
    // The words are phase, depth, a third field and form. Passing fewer makes a shorter form, as
    // its length follows what was written.
    for (const uint16_t word : words) form.PutU16(word);
  });
}

TEST(EqLfoForm, FieldsAreClampedAsTheyAreRead) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The byte-sized fields lose their high byte before they are limited: depth 300 becomes 44 and
  // not 100, while 0x1ff becomes 255 and then 100. Phase 0xfffb is read as -5 and becomes 0; 400
  // becomes 359.
  const struct {
    const char* name;
    Bytes bytes;
    CEqLfoValue expected;
  } kCases[] = {
      {"phase 400, depth 300, form 9 (depth keeps its low byte)", LfoForm(0.5f, 2.0f, 3.0f, {400, 300, 50, 9}),
       {0.5f, 2.0f, 3.0f, 359, 44, 50, 2}},
      {"phase read signed", LfoForm(0, 0, 0, {0xfffb, 250, 0x1ff, 1}), {0, 0, 0, 0, 100, 100, 1}},
      {"floats not above zero", LfoForm(-1.0f, nan, -0.0f, {10, 20, 30, 0}), {0, 0, 0, 10, 20, 30, 0}},
      {"missing fields keep the defaults", LfoForm(4.0f, 3.0f, 2.0f, {90}), {4.0f, 3.0f, 2.0f, 90, 0, 50, 0}},
      {"an empty form is all defaults", Bytes{'Z', 'O', 'Z', 'O', 0, 0, 0, 4, 'E', 'L', 'F', 'O'}, CEqLfoValue{}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LMemStrm stream{std::span<const uint8_t>(c.bytes)};
    // Filled with odd values, so that a field missing from the form shows whether the reader reset
    // it to its default or left it as it was.
    CEqLfoValue lfo{9, 9, 9, 9, 9, 9, 1};
    ASSERT_TRUE(ReadLfoChunk(stream, lfo));
    EXPECT_EQ(lfo, c.expected);
  }
}

TEST(EqLfoForm, WritesTwentyBytesAndReadsThemBack) {
  const CEqLfoValue lfo{0.25f, 1.5f, 2.0f, 359, 100, 25, 2};
  const Bytes bytes = Written([&](LStrm& s) { WriteLfoChunk(s, lfo); });
  // Eight bytes of tag and length, four of type, then three floats and four 16-bit words. The
  // length byte checked next is 24, as a chunk does not count its own header.
  ASSERT_EQ(bytes.size(), 8u + 4 + 20);
  EXPECT_EQ(bytes[7], 24);
  LMemStrm stream{std::span<const uint8_t>(bytes)};
  CEqLfoValue read;
  ASSERT_TRUE(ReadLfoChunk(stream, read));
  EXPECT_EQ(read, lfo);
}

TEST(EqLfoForm, AnotherChunkIsRefusedAndAFormDoesNotReachIntoWhatFollows) {
  CEqLfoValue lfo{1, 1, 1, 1, 1, 1, 1};
  const CEqLfoValue before = lfo;
  const Bytes step = Written([](LStrm& s) { WriteStepChunk(s, CEqStepValue{}, 1); });
  LMemStrm other{std::span<const uint8_t>(step)};
  EXPECT_FALSE(ReadLfoChunk(other, lfo));
  // A refused form leaves the value untouched, whereas an accepted one resets the fields it does
  // not hold.
  EXPECT_EQ(lfo, before);

  // A form that says it holds one float, followed by a whole form's fields.
  Bytes cut = {'Z', 'O', 'Z', 'O', 0, 0, 0, 8, 'E', 'L', 'F', 'O', 0x3f, 0x80, 0, 0};
  const Bytes whole = LfoForm(2, 2, 2, {100, 100, 100, 2});
  // Sixteen bytes skip header, type and the first float, so the appended fields lie just where the
  // missing ones would be. A reader ignoring the length would pick up a transition of 2 and a
  // phase of 100.
  cut.insert(cut.end(), whole.begin() + 16, whole.end());
  LMemStrm stream{std::span<const uint8_t>(cut)};
  ASSERT_TRUE(ReadLfoChunk(stream, lfo));
  EXPECT_EQ(lfo, (CEqLfoValue{1.0f, 1.0f, 0, 0, 0, 50, 0}));
  // Eight bytes of header and eight of contents: the stream stops at the end of the form.
  EXPECT_EQ(stream.Pos(), 16u);
}

TEST(EqStepPosForm, GivesTheUnitLowAndTheStepHighAndSkipsShortForms) {
  Bytes inner = {'Z', 'O', 'Z', 'O', 0, 0, 0, 6, 'P', 'S', 'T', 'N', 0, 9};  // short: skipped
  const Bytes pos = Written([](LStrm& s) { WriteStepPos(s, 3, 7); });
  EXPECT_EQ(pos, (Bytes{'Z', 'O', 'Z', 'O', 0, 0, 0, 8, 'P', 'S', 'T', 'N', 0, 3, 0, 7}));
  inner.insert(inner.end(), pos.begin(), pos.end());
  const Bytes level = InForm(inner);
  LMemStrm stream{std::span<const uint8_t>(level)};
  LChunkReader form(stream);
  uint64_t position = 0;
  ASSERT_TRUE(ReadStepPos(form, position));
  // Unit 3 fills the low 32 bits and step 7 the high ones. The short form ahead of it, with one
  // number instead of two, must not end the search.
  EXPECT_EQ(position, (uint64_t{7} << 32) | 3);
  EXPECT_FALSE(ReadStepPos(form, position));
}

TEST(EqEffectValuesForm, RoundTripsAndTakesEveryValueChunk) {
  const std::vector<float> values{1.5f, -2.0f, 0.0f};
  const Bytes bytes = Written([&](LStrm& s) { WriteEffectValues(s, values); });
  EXPECT_EQ(bytes.size(), 8u + 8 + 4 * values.size() + 4);
  LMemStrm stream{std::span<const uint8_t>(bytes)};
  // The old 9 must be gone afterwards: reading replaces the list and does not append to it.
  std::vector<float> read{9.0f};
  ASSERT_TRUE(ReadEffectValues(stream, read));
  EXPECT_EQ(read, values);

  const Bytes two = {'Z', 'O', 'Z', 'O', 0, 0, 0, 28, 'E', 'S', 'X', 'T',  //
                     'F', 'X', 'P', 'R', 0, 0, 0, 4, 0x3f, 0x80, 0, 0,     // 1.0
                     'F', 'X', 'P', 'R', 0, 0, 0, 6, 0x40, 0, 0, 0, 1, 2};  // 2.0 and a stray pair
  LMemStrm both{std::span<const uint8_t>(two)};
  ASSERT_TRUE(ReadEffectValues(both, read));
  // Values from both chunks are joined in file order.
  EXPECT_EQ(read, (std::vector<float>{1.0f, 2.0f}));

  const Bytes lfo = LfoForm(0, 0, 0, {});
  LMemStrm other{std::span<const uint8_t>(lfo)};
  EXPECT_FALSE(ReadEffectValues(other, read));
  EXPECT_EQ(read, (std::vector<float>{1.0f, 2.0f}));
}

Bytes ChannelListOf(const CEqCtlChannelMap& map) {
  return Written([&](LStrm& s) {
    // WriteChannelList needs an open chunk to write into, so it gets a parent with a made-up tag.
    LChunkWriter parent(s, FourCC("TEST"));
    WriteChannelList(parent, map);
  });
}

TEST(EqChannelList, IsOneBytePerChannelWheneverEveryChannelIsBelow256) {
  // The first control covers channels 1 and 2 but is listed by its first. 255 is the largest
  // channel that still fits the one-byte form.
  const CEqCtlChannelMap wide_values{{1, 2, 1}, {255, 1, 1}};
  EXPECT_EQ(ChannelListOf(wide_values), (Bytes{'T', 'E', 'S', 'T', 0, 0, 0, 10, 'P', 'R', 'C', 'H', 0, 0, 0, 2, 1, 255}));
  EXPECT_EQ(ChannelListOf(CEqCtlChannelMap{}), (Bytes{'T', 'E', 'S', 'T', 0, 0, 0, 8, 'P', 'R', 'C', 'H', 0, 0, 0, 0}));
  // One channel above 255 changes the tag and makes the whole list two bytes wide, so channel 1 is
  // written as 0, 1.
  const CEqCtlChannelMap high{{1, 1, 1}, {256, 1, 1}};
  const Bytes bytes = ChannelListOf(high);
  EXPECT_EQ(bytes, (Bytes{'T', 'E', 'S', 'T', 0, 0, 0, 12, 'P', 'R', 'C', 'W', 0, 0, 0, 4, 0, 1, 1, 0}));

  LMemStrm stream{std::span<const uint8_t>(bytes)};
  LChunkReader parent(stream);
  LChunkReader chunk(parent);
  std::vector<uint16_t> channels;
  ASSERT_TRUE(ReadChannelList(chunk, channels));
  EXPECT_EQ(channels, (std::vector<uint16_t>{1, 256}));
}

TEST(EqFrameChunk, KeepsTheLengthWithin1To513AndDropsTheRest) {
  const struct {
    const char* name;
    size_t bytes;
    uint32_t length;
  } kCases[] = {{"the start code alone", 1, 1}, {"three slots", 4, 4}, {"a whole frame", 513, 513}, {"too long", 600, 513}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes data(c.bytes);
    // The pattern starts with 3, so a start code copied from the file would not be 0. Because 7 is
    // odd, it repeats only after 256 bytes, which exposes a shifted copy.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    const Bytes bytes = Written([&](LStrm& s) {
      LChunkWriter chunk(s, kEqTagFrame);
      chunk.PutBytes(data);
    });
    LMemStrm stream{std::span<const uint8_t>(bytes)};
    LChunkReader chunk(stream);
    CDmxFrame frame;
    // The frame starts out longer than some of the inputs, so its old length must give way to the
    // new one.
    frame.SetLength(100);
    frame[50] = 0xAA;
    ASSERT_TRUE(ReadFrameChunk(chunk, frame));
    EXPECT_EQ(frame.Length(), c.length);
    EXPECT_EQ(frame.StartCode(), 0);  // not taken from the file
    for (uint32_t i = 1; i < frame.Length(); ++i) ASSERT_EQ(frame[i], data[i]) << i;
  }
  const Bytes empty = {'T', 'U', 'R', 'N', 0, 0, 0, 0};
  LMemStrm stream{std::span<const uint8_t>(empty)};
  LChunkReader chunk(stream);
  CDmxFrame frame;
  frame.SetLength(9);
  // A frame has at least a start code, so an empty chunk is refused and the previous length stays.
  EXPECT_FALSE(ReadFrameChunk(chunk, frame));
  EXPECT_EQ(frame.Length(), 9u);
}

TEST(EqFrameChunk, WritesTheStartCodeAndTheSlotsUpToTheLength) {
  CDmxFrame frame;
  frame.SetLength(3);
  frame.SetStartCode(0);
  frame[1] = 10;
  frame[2] = 20;
  const Bytes bytes = Written([&](LStrm& s) {
    LChunkWriter parent(s, FourCC("TEST"));
    WriteFrameChunk(parent, frame);
  });
  // Three bytes of frame are followed by a padding zero. The chunk's own length stays 3, but the
  // parent counts the padding: 8 + 3 + 1 = 12.
  EXPECT_EQ(bytes, (Bytes{'T', 'E', 'S', 'T', 0, 0, 0, 12, 'T', 'U', 'R', 'N', 0, 0, 0, 3, 0, 10, 20, 0}));
}

}  // namespace
}  // namespace eq_record_forms_test
