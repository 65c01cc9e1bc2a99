/*
 * Checks the chunk writer and reader against byte arrays written out by hand and against each
 * other. A chunk is a four-byte tag, a big-endian 32-bit data length, the data, and one zero byte
 * if that length is odd. Both classes work through scope: a writer completes its chunk when it is
 * destroyed, and a reader takes the header when constructed and moves the stream on to the next
 * chunk when destroyed. The inner braces in the tests are therefore part of what is tested, and a
 * nested chunk has to go out of scope before its parent is used again.
 */
#include "foundation/records/chunk_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/files/stream.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace chunk_format_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Writes with `fill` into a growable memory stream and returns the bytes.
template <typename Fill>
Bytes Written(Fill fill) {
  LGrowBuffer<uint8_t> buffer;
  {
    LMemStrm stream(buffer);
    fill(stream);
    EXPECT_EQ(stream.Close(), 0u);
  }
  // Capacity stands for the number of bytes written, so the exact comparisons below rely on the
  // closed stream leaving no spare room in the buffer.
  return Bytes(buffer.Data(), buffer.Data() + buffer.Capacity());
}

TEST(ChunkWriter, OddLengthGetsOnePadByteAndEmptyChunkNone) {
  const Bytes three = Written([](LStrm& stream) {
    LChunkWriter chunk(stream, FourCC("ABCD"));
    chunk.PutBytes(Bytes{'x', 'y', 'z'});
  });
  const Bytes kThree = {
      'A', 'B', 'C', 'D',
      0x00, 0x00, 0x00, 0x03,  // length 3: the pad is not counted
      'x', 'y', 'z',
      0x00,  // pad
  };
  EXPECT_EQ(three, kThree);

  // The writer is created and destroyed at once, which still has to leave a complete header with
  // length 0.
  const Bytes empty = Written([](LStrm& stream) { LChunkWriter chunk(stream, FourCC("EMPT")); });
  const Bytes kEmpty = {'E', 'M', 'P', 'T', 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(empty, kEmpty);
}

TEST(ChunkWriter, FieldsAreBigEndianAndParentLengthCoversPaddedChildren) {
  const Bytes bytes = Written([](LStrm& stream) {
    LChunkWriter parent(stream, FourCC("PRNT"));
    parent.PutU16(0x0102);
    {
      // The child must end before the parent's next field, so that its length and pad are in place
      // first. It takes 4 + 4 + 1 + 1 = 10 bytes of the parent.
      LChunkWriter child(parent, FourCC("CHLD"));
      child.PutU8(0xAA);
    }
    parent.PutU32(0x01020304);
    parent.PutF32(-2.5f);
  });
  const Bytes kExpected = {
      'P', 'R', 'N', 'T',
      0x00, 0x00, 0x00, 0x14,  // 2 + 10 (child with its pad) + 4 + 4
      0x01, 0x02,              // PutU16
      'C', 'H', 'L', 'D',
      0x00, 0x00, 0x00, 0x01,
      0xAA,
      0x00,                    // the child's pad
      0x01, 0x02, 0x03, 0x04,  // PutU32
      0xC0, 0x20, 0x00, 0x00,  // PutF32(-2.5): IEEE bits, most significant first
  };
  EXPECT_EQ(bytes, kExpected);
}

TEST(ChunkWriter, TextWritesLineEndsAsLineFeedsAndEndsWithNul) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  // The explicit lengths keep the NUL bytes in the expected strings; built from the bare literal,
  // they would stop at the first one. CR LF counts as one line end, but LF CR as two.
  const Case cases[] = {
      {"a\r\nb\rc", std::string("a\nb\nc\0", 6)},
      {"", std::string("\0", 1)},
      {"\n\r", std::string("\n\n\0", 3)},
      {std::string("cut\0here", 8), std::string("cut\0", 4)},  // a text ends at its NUL
  };
  for (const Case& c : cases) {
    const Bytes bytes = Written([&](LStrm& stream) {
      LChunkWriter chunk(stream, FourCC("TEXT"));
      chunk.PutText(c.text);
    });
    ASSERT_GE(bytes.size(), 8u);
    // Byte 7 is the lowest byte of the big-endian length, enough for these short texts. The length
    // includes the NUL but not a pad: 6 for the first case.
    EXPECT_EQ(bytes[7], c.bytes.size());
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 8 + c.bytes.size()), c.bytes);
  }
}

TEST(ChunkReader, NestedLengthIsClippedToTheParent) {
  const Bytes kFile = {
      'P', 'R', 'N', 'T',
      0x00, 0x00, 0x00, 0x1C,  // 28 data bytes
      'C', 'H', 'L', 'D',
      0x00, 0x00, 0x00, 0x64,  // claims 100 bytes; only 20 are left in the parent
      1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
      'N', 'E', 'X', 'T',  // a following top-level chunk
      0x00, 0x00, 0x00, 0x00,
  };
  LMemStrm stream(kFile);
  {
    LChunkReader parent(stream);
    EXPECT_EQ(parent.Tag(), FourCC("PRNT"));
    {
      LChunkReader child(parent);
      EXPECT_EQ(child.Tag(), FourCC("CHLD"));
      // The child's data starts at 8 + 8 = 16 and would end at 116, but the parent's data ends at
      // 8 + 28 = 36, and the smaller end wins.
      EXPECT_EQ(child.DataEnd(), 36u);
      EXPECT_EQ(child.NextOffset(), 36u);
      uint8_t data[25] = {};
      uint64_t got = 0;
      // Asking for 25 bytes with 20 left fails, yet the 20 that exist are delivered and counted.
      EXPECT_FALSE(child.GetBytes(data, &got));
      EXPECT_EQ(got, 20u);
    }
    EXPECT_EQ(stream.Pos(), 36u);  // leaving went to the parent's data end
    // No room for another header is left in the parent, so the tag is 0, the value on which
    // reading loops stop.
    LChunkReader none(parent);
    EXPECT_EQ(none.Tag(), 0u);
  }
  LChunkReader next(stream);
  EXPECT_EQ(next.Tag(), FourCC("NEXT"));
}

TEST(ChunkReader, FewerThanEightBytesGiveNoChunk) {
  // Inside a parent with 7 bytes left, and at the top of a truncated file.
  const Bytes kFile = {
      'P', 'R', 'N', 'T',
      0x00, 0x00, 0x00, 0x07,
      'C', 'H', 'L', 'D', 0x00, 0x00, 0x00,
      0x00,  // pad
  };
  LMemStrm stream(kFile);
  {
    LChunkReader parent(stream);
    LChunkReader child(parent);
    EXPECT_EQ(child.Tag(), 0u);
    EXPECT_EQ(stream.Pos(), 8u);  // nothing was read
  }
  // Leaving the parent skips its 7 data bytes and the pad: 8 + 7 + 1 = 16.
  EXPECT_EQ(stream.Pos(), 16u);
  const Bytes kTruncated = {'A', 'B', 'C', 'D', 0x00};
  LMemStrm short_stream(kTruncated);
  LChunkReader top(short_stream);
  EXPECT_EQ(top.Tag(), 0u);
  EXPECT_EQ(top.NextOffset(), 0u);
}

TEST(ChunkReader, HugeLengthsAndAMissingLastPadEndTheReadingLoop) {
  const Bytes kHuge = {
      'H', 'U', 'G', 'E',
      0xFF, 0xFF, 0xFF, 0xFF,  // claims 4 GiB - 1
      'K', 'I', 'D', ' ',
      0xFF, 0xFF, 0xFF, 0xFF,  // so does its child
      0x01, 0x02,
  };
  LMemStrm stream(kHuge);
  {
    LChunkReader top(stream);
    EXPECT_EQ(top.Tag(), FourCC("HUGE"));
    // The sum is 0x100000007, which needs 64 bits; in 32 bits it would wrap to 7 and send the
    // reader backwards.
    EXPECT_EQ(top.DataEnd(), uint64_t{8} + 0xFFFFFFFFu);
    {
      LChunkReader kid(top);
      EXPECT_EQ(kid.Tag(), FourCC("KID "));
      EXPECT_EQ(kid.NextOffset(), top.DataEnd());  // clipped to the parent
      uint32_t value = 0;
      EXPECT_TRUE(kid.GetU16(value));
      EXPECT_EQ(value, 0x0102u);
      // By the claimed length there is plenty of room, so here it is the end of the stream that
      // makes the read fail.
      EXPECT_FALSE(kid.GetU8(value));  // the file ends long before the data
      LStr text;
      EXPECT_FALSE(kid.GetText(text));
    }
    LChunkReader after(top);
    EXPECT_EQ(after.Tag(), 0u);
  }
  LChunkReader next(stream);
  EXPECT_EQ(next.Tag(), 0u);

  // The last chunk of a file lacks the pad its odd length asks for.
  const Bytes kNoPad = {'O', 'D', 'D', ' ', 0x00, 0x00, 0x00, 0x01, 0x7F};
  LMemStrm short_stream(kNoPad);
  {
    LChunkReader odd(short_stream);
    EXPECT_EQ(odd.Tag(), FourCC("ODD "));
    // The next offset counts the pad, 8 + 1 + 1 = 10, although the file is only 9 bytes long. The
    // reader created after this scope must cope with that position.
    EXPECT_EQ(odd.NextOffset(), 10u);
    uint32_t value = 0;
    EXPECT_TRUE(odd.GetU8(value));
    EXPECT_EQ(value, 0x7Fu);
  }
  LChunkReader none(short_stream);
  EXPECT_EQ(none.Tag(), 0u);
}

TEST(ChunkReader, AFieldThatDoesNotFitFailsAndMovesToTheDataEnd) {
  const Bytes kFile = {
      'F', 'L', 'D', 'S',
      0x00, 0x00, 0x00, 0x05,
      0xFF, 0xFE,  // one 16-bit field
      0x01, 0x02, 0x03,  // 3 bytes: too few for a u32
      0x00,
  };
  LMemStrm stream(kFile);
  LChunkReader chunk(stream);
  int32_t signed_value = 0;
  uint32_t value = 0;
  ASSERT_TRUE(chunk.GetI16(signed_value));
  EXPECT_EQ(signed_value, -2);
  // Going back to the start of the data reads the same two bytes again, now unsigned: 0xFFFE is -2
  // as a signed and 65534 as an unsigned field.
  stream.SetPos(8);
  ASSERT_TRUE(chunk.GetU16(value));
  EXPECT_EQ(value, 65534u);
  value = 77;
  EXPECT_FALSE(chunk.GetU32(value));
  EXPECT_EQ(value, 77u);  // not written
  // The u32 would need bytes 10 to 13, but the data ends at 8 + 5 = 13, so the reader gives up the
  // three remaining bytes.
  EXPECT_EQ(stream.Pos(), 13u);
  EXPECT_FALSE(chunk.GetU8(value));  // later reads fail at once
}

TEST(ChunkReader, ReadsFloatsAndReversedBytes) {
  const Bytes kFile = {
      'F', 'L', 'T', 'S',
      0x00, 0x00, 0x00, 0x08,
      0x3F, 0xC0, 0x00, 0x00,  // 1.5
      0x11, 0x22, 0x33, 0x44,
  };
  LMemStrm stream(kFile);
  LChunkReader chunk(stream);
  float number = 0;
  ASSERT_TRUE(chunk.GetF32(number));
  EXPECT_EQ(number, 1.5f);
  uint8_t reversed[4] = {};
  ASSERT_TRUE(chunk.GetBytesReversed(reversed));
  EXPECT_EQ(reversed[0], 0x44);
  EXPECT_EQ(reversed[3], 0x11);
  // All 8 data bytes are used up by now, and a request for no bytes still succeeds.
  EXPECT_TRUE(chunk.GetBytesReversed({}));
}

TEST(ChunkReader, TextsNeedTheirNulAndComeBackWithLineFeeds) {
  const Bytes kFile = {
      'T', 'X', 'T', 'S',
      0x00, 0x00, 0x00, 0x0C,
      'o', 'n', 'e', '\r', '\n', 't', 'w', 'o', 0x00,
      'a', 'b', 'c',  // no NUL before the data ends
  };
  LMemStrm stream(kFile);
  LChunkReader chunk(stream);
  LStr text;
  ASSERT_TRUE(chunk.GetText(text));
  EXPECT_EQ(text.View(), "one\ntwo");
  text = "kept";
  // A text without its NUL leaves the caller's string as it was, but the bytes searched are gone:
  // the stream stands at the data end.
  EXPECT_FALSE(chunk.GetText(text));
  EXPECT_EQ(text.View(), "kept");
  EXPECT_EQ(stream.Pos(), chunk.DataEnd());
}

TEST(ChunkReader, LongTextsAreReadWhole) {
  const std::string long_text(1000, 'q');
  const Bytes bytes = Written([&](LStrm& stream) {
    LChunkWriter chunk(stream, FourCC("LONG"));
    chunk.PutText(long_text);
    chunk.PutU8(9);
  });
  LMemStrm stream(bytes);
  LChunkReader chunk(stream);
  LStr text;
  uint32_t after = 0;
  ASSERT_TRUE(chunk.GetText(text));
  EXPECT_EQ(text.ToString(), long_text);
  // The byte behind the text shows that reading stopped right after the NUL, however much was
  // fetched to find it.
  ASSERT_TRUE(chunk.GetU8(after));
  EXPECT_EQ(after, 9u);
}

TEST(ChunkReader, LegacyTextIsConvertedUnlessItIsUTF8) {
  const Bytes kFile = {
      'L', 'E', 'G', 'A',
      0x00, 0x00, 0x00, 0x08,
      'c', 'a', 'f', 0x8E, 0x00,  // "café" in Mac OS Roman
      0xC3, 0xA9, 0x00,           // "é" in UTF-8
  };
  LMemStrm stream(kFile);
  LChunkReader chunk(stream);
  LStr legacy;
  LStr utf8;
  // The choice is made for each text, not for the chunk: a lone 0x8E is not valid UTF-8 and gets
  // converted, while C3 A9 is valid and stays as it is.
  ASSERT_TRUE(chunk.GetLegacyText(legacy));
  ASSERT_TRUE(chunk.GetLegacyText(utf8));
  EXPECT_EQ(legacy.View(), "caf\xC3\xA9");
  EXPECT_EQ(utf8.View(), "\xC3\xA9");
}

TEST(ChunkReader, ReadingLoopSkipsUnknownAndPartlyReadChunks) {
  const Bytes bytes = Written([](LStrm& stream) {
    LChunkWriter list(stream, FourCC("LIST"));
    list.PutU32(FourCC("MDLS"));
    {
      LChunkWriter odd(list, FourCC("ODD "));
      odd.PutBytes(Bytes{1, 2, 3, 4, 5});
    }
    {
      LChunkWriter known(list, FourCC("KNWN"));
      known.PutU32(1234);
      known.PutU32(5678);
    }
    {
      LChunkWriter last(list, FourCC("LAST"));
      last.PutU8(7);
    }
  });
  LMemStrm stream(bytes);
  LChunkReader list(stream);
  uint32_t kind = 0;
  // The list's own field comes before its children and has to be read first, or its bytes would be
  // taken for a chunk header.
  ASSERT_TRUE(list.GetU32(kind));
  EXPECT_EQ(kind, FourCC("MDLS"));
  std::vector<uint32_t> tags;
  uint32_t first_known = 0;
  // The child's destructor advances the loop, so an unread, a partly read and an odd-length chunk
  // all lead to the next header.
  for (;;) {
    LChunkReader child(list);
    if (child.Tag() == 0) break;
    tags.push_back(child.Tag());
    if (child.Tag() == FourCC("KNWN")) child.GetU32(first_known);  // the second field is left unread
  }
  EXPECT_EQ(tags, (std::vector<uint32_t>{FourCC("ODD "), FourCC("KNWN"), FourCC("LAST")}));
  EXPECT_EQ(first_known, 1234u);
}

TEST(ChunkWriter, StreamFailuresLandInTheStreamError) {
  uint8_t block[10] = {};
  // The header and the first field already need 8 + 4 = 12 bytes, more than the block holds.
  LMemStrm stream(block, sizeof block);
  {
    LChunkWriter chunk(stream, FourCC("FULL"));
    chunk.PutU32(1);
    chunk.PutU32(2);  // does not fit
  }
  // The error is looked at after the writer is gone, so it must also outlast the completion of the
  // chunk.
  EXPECT_EQ(stream.Error(), LStrm::kWriteFailed);
}

}  // namespace

}  // namespace chunk_format_test
