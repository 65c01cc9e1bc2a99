/*
 * Checks the growable text streams and the fixed-size LCharBufSink. A stream keeps short texts in
 * an inline buffer and moves to a heap block once text and terminator no longer fit, and its
 * capacity figures show when that happens. A failed allocation leaves the text as it was and sets
 * an error that lasts until Clear. The failure tests force this through a hook shared with the
 * allocating code.
 */
#include "foundation/text/text_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/containers/grow_buffer.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace text_stream_test {

namespace {

// Makes every block allocation fail while it lives.
class AllocationFailure {
 public:
  // The hook is set for the whole program, not for one stream, so the object should live only
  // around the writes that are meant to fail.
  AllocationFailure() {
    SetGrowFailHook([](std::size_t) { return true; });
  }
  // Removes the hook instead of restoring an earlier one, so these objects must not be nested: the
  // end of the inner one would also end the outer one's effect.
  ~AllocationFailure() { SetGrowFailHook(nullptr); }
};

// Cycles through a to z, so neighbouring bytes differ and a shorter result is always the beginning
// of a longer one. Letters(28) ends in "zab".
std::string Letters(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

TEST(TextStream, StaysInlineUpTo63BytesThenMovesToABlockOfTwiceTheNeed) {
  LInlineTextStream stream;
  EXPECT_STREQ(stream.CStr(), "");
  const std::string text = Letters(64);
  stream.WriteText(std::string_view(text).substr(0, 63));
  EXPECT_FALSE(stream.IsOnHeap());
  EXPECT_EQ(stream.HeapCapacity(), 0u);
  EXPECT_EQ(stream.View(), text.substr(0, 63));

  // The 64th byte leaves no room for the terminator in the 64 inline bytes.
  stream.AppendChar(text[63]);
  EXPECT_TRUE(stream.IsOnHeap());
  EXPECT_EQ(stream.HeapCapacity(), 130u);  // need 65, doubled
  EXPECT_EQ(stream.View(), text);
  EXPECT_EQ(stream.CStr()[64], 0);
}

TEST(TextStream, AppendCharStoresInlineOnlyWhileTheNulStillFits) {
  struct Case {
    size_t length_before;
    bool on_heap_after;
    uint32_t heap_after;
  };
  // At 62 the new byte and the NUL just fill the 64 inline bytes. At 100 the first write already
  // needs 101 and gets 202, so the append finds room and the capacity stays.
  const Case cases[] = {{0, false, 0}, {62, false, 0}, {63, true, 130}, {100, true, 202}};
  for (const Case& c : cases) {
    LInlineTextStream stream;
    const std::string text = Letters(c.length_before + 1);
    stream.WriteText(std::string_view(text).substr(0, c.length_before));
    stream.AppendChar(text.back());
    EXPECT_EQ(stream.View(), text) << c.length_before;
    EXPECT_EQ(stream.IsOnHeap(), c.on_heap_after) << c.length_before;
    EXPECT_EQ(stream.HeapCapacity(), c.heap_after) << c.length_before;
  }
  // A stream with a smaller inline buffer follows its own size.
  LSizedTextStream<16> small;
  // 14 letters, x and the NUL fill the 16 bytes exactly; y raises the need to 17, which doubles to
  // 34.
  small.WriteText(Letters(14));
  small.AppendChar('x');
  EXPECT_FALSE(small.IsOnHeap());
  small.AppendChar('y');
  EXPECT_TRUE(small.IsOnHeap());
  EXPECT_EQ(small.HeapCapacity(), 34u);
  EXPECT_EQ(small.View(), Letters(14) + "xy");
}

TEST(TextStream, LongTextsGrowAndKeepEveryByte) {
  LInlineTextStream stream;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    stream.WriteText(piece);
    expected += piece;
  }
  // The length is passed because a C string would end at the leading NUL.
  stream.Write("\0z", 2);  // bytes are bytes, a NUL included
  expected.append("\0z", 2);
  EXPECT_EQ(stream.View(), expected);
  EXPECT_EQ(stream.Length(), expected.size());
  EXPECT_EQ(stream.Error(), 0u);
  EXPECT_GE(stream.HeapCapacity(), expected.size() + 1);
  // Each new block is twice the need of its moment, and that need never exceeds the final one,
  // which gives this upper bound.
  EXPECT_LE(stream.HeapCapacity(), 2 * (expected.size() + 1));
}

TEST(TextStream, ClearKeepsTheBlockAndResetFreesIt) {
  LInlineTextStream stream;
  stream.WriteText(Letters(100));
  stream.Clear();
  EXPECT_EQ(stream.Length(), 0u);
  EXPECT_STREQ(stream.CStr(), "");
  EXPECT_EQ(stream.HeapCapacity(), 202u);
  // The short text goes back to the inline buffer although the block is still held, so IsOnHeap
  // and HeapCapacity answer different questions.
  stream.WriteText("short");
  EXPECT_FALSE(stream.IsOnHeap());
  EXPECT_STREQ(stream.CStr(), "short");
  stream.WriteText(Letters(150));  // reuses the block it kept: no growth
  EXPECT_EQ(stream.HeapCapacity(), 202u);
  EXPECT_EQ(stream.View(), "short" + Letters(150));
  stream.Reset();
  EXPECT_EQ(stream.HeapCapacity(), 0u);
  EXPECT_STREQ(stream.CStr(), "");
}

TEST(TextStream, FailedAllocationKeepsTheTextAndSetsTheErrorUntilCleared) {
  LInlineTextStream stream;
  stream.WriteText("kept");
  {
    AllocationFailure failure;
    // The write would need 105 bytes. It is dropped as a whole: no part of it is added to "kept".
    stream.WriteText(Letters(100));  // must leave the inline buffer
  }
  EXPECT_EQ(stream.Error(), LTextStream::kAllocFailed);
  EXPECT_STREQ(stream.CStr(), "kept");
  stream.WriteText("!");  // inline writes still work; the error stays
  EXPECT_STREQ(stream.CStr(), "kept!");
  EXPECT_EQ(stream.Error(), LTextStream::kAllocFailed);

  stream.Clear();
  EXPECT_EQ(stream.Error(), 0u);
  stream.WriteText(Letters(100));
  const uint32_t capacity = stream.HeapCapacity();
  {
    AllocationFailure failure;
    // The capacity is 202 and 100 bytes are in use, so 202 more cannot fit, while the single byte
    // after it can.
    stream.WriteText(Letters(capacity));  // must grow the heap block
    stream.AppendChar('x');               // fits the block: no allocation
  }
  EXPECT_EQ(stream.Error(), LTextStream::kAllocFailed);
  EXPECT_EQ(stream.View(), Letters(100) + "x");
}

TEST(TextStream, AppendingItsOwnTextSurvivesTheBlockMoving) {
  // The argument points into the stream's own buffer, so growing must not release the old bytes
  // before they are copied.
  LInlineTextStream stream;
  stream.WriteText(Letters(40));
  stream.WriteText(stream.View());  // inline text copied to a new heap block
  EXPECT_EQ(stream.View(), Letters(40) + Letters(40));
  // The length goes to 160, 320, 640 and 1280. With blocks of twice the need, 162 still holds the
  // first round and 642 the third, so the second and fourth move the block and the others copy
  // within it.
  for (int i = 0; i < 4; ++i) {
    // A real copy is needed, because a view would dangle once the block moves.
    const std::string before(stream.View());
    stream.WriteText(stream.View());  // the heap block itself grows
    EXPECT_EQ(stream.View(), before + before);
  }
  EXPECT_EQ(stream.Error(), 0u);
}

TEST(TextStream, WritersTakeTextsAndNullCStrings) {
  LInlineTextStream stream;
  LTextWriter& writer = stream;
  writer.WriteCStr(nullptr);
  writer.WriteCStr("a");
  writer.WriteText("bc");
  writer.AppendChar('d');
  EXPECT_EQ(stream.ToStr().View(), "abcd");
}

TEST(CharBufSink, CutsAndFlagsOverflowButStaysTerminated) {
  char buffer[6];
  // The size includes the terminator, so five characters fit and "fg" is lost.
  LCharBufSink sink(buffer, sizeof buffer);
  sink.WriteText("abc");
  EXPECT_FALSE(sink.Overflow());
  sink.WriteText("defg");
  EXPECT_TRUE(sink.Overflow());
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(sink.Length(), 5u);
  // With no buffer there is no place even for the terminator, and the first byte already counts as
  // overflow.
  LCharBufSink none(nullptr, 0);
  none.WriteText("x");
  EXPECT_TRUE(none.Overflow());
}

}  // namespace

}  // namespace text_stream_test
