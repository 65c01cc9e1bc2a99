/*
 * Builds small PNG byte sequences by hand and walks them with LPngChunkReader, or reads the hot
 * spot from them with ReadPngHotSpot. Most inputs are cut short or carry false lengths, to check
 * that neither reads beyond the bytes given. One real picture from the source tree confirms the
 * walk on a complete file.
 */
#include "foundation/graphics/png_chunks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace png_chunks_test {

namespace {

// PNG bytes: the signature, then each chunk as given (length, type, data
// and a zero CRC; nothing here checks the CRC).
struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
  uint32_t length_field = UINT32_MAX;  // the data's length unless set
};

std::vector<uint8_t> Png(const std::vector<Chunk>& chunks) {
  std::vector<uint8_t> bytes = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  for (const Chunk& chunk : chunks) {
    // UINT32_MAX means "use the real size", so a test that wants a false length has to pick
    // another value.
    const uint32_t length =
        chunk.length_field == UINT32_MAX ? static_cast<uint32_t>(chunk.data.size()) : chunk.length_field;
    // PNG lengths are big-endian: 13 becomes 0, 0, 0, 13.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(length >> shift));
    bytes.insert(bytes.end(), chunk.type.begin(), chunk.type.end());
    bytes.insert(bytes.end(), chunk.data.begin(), chunk.data.end());
    bytes.insert(bytes.end(), 4, 0);
  }
  return bytes;
}

std::vector<std::string> ChunkTypes(const std::vector<uint8_t>& bytes) {
  LMemStrm stream(bytes);
  LPngChunkReader chunks(stream);
  std::vector<std::string> types;
  while (chunks.Next()) types.push_back(FourCCToText(chunks.Type()).ToString());
  return types;
}

TEST(PngChunks, ARealPictureListsItsChunksFromIhdrToIend) {
  const char* source_dir = std::getenv("QUORVANE_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr);
  std::ifstream file(std::string(source_dir) + "/tests/foundation/res/res_tree/TPNG/DOT.png", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  // A file that failed to open also yields no bytes, so this catches a missing picture.
  ASSERT_FALSE(bytes.empty());
  const std::vector<std::string> types = ChunkTypes(bytes);
  // The smallest valid PNG has three chunks: IHDR, one IDAT and IEND.
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(types.front(), "IHDR");
  EXPECT_EQ(types.back(), "IEND");
}

TEST(PngChunks, DataThatIsNotPngHasNoChunks) {
  // No bytes at all, a signature that breaks off after three bytes, and a wrong signature with
  // enough bytes behind it.
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x89, 0x50, 0x4E},
                                            std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}}) {
    LMemStrm stream(bytes);
    LPngChunkReader chunks(stream);
    EXPECT_TRUE(chunks.Failed());
    EXPECT_FALSE(chunks.Next());
  }
}

TEST(PngChunks, HotSpotIsReadOnlyFromFourBytesThatAreThere) {
  struct Case {
    const char* what;
    std::vector<uint8_t> png;
    LPngHotSpot expected;
  };
  std::vector<uint8_t> cut = Png({{"IHDR", std::vector<uint8_t>(13)}, {"hsPT", {0, 5, 0, 10}}});
  // Six bytes are the four of the CRC and the last two of the data, so only 0, 5 remain of the hot
  // spot.
  cut.erase(cut.end() - 6, cut.end());  // the data ends inside the hot spot
  std::vector<uint8_t> long_chunk = Png({{"hsPT", {0, 7}, 4000000000u}});
  long_chunk.erase(long_chunk.end() - 4, long_chunk.end());  // two bytes after the type, no CRC
  // The chunk holds two big-endian 16-bit numbers: 0, 5, 0, 10 reads as 5 and 10. They are
  // unsigned, so 0x80, 0x00 is 32768.
  const Case cases[] = {
      {"hot spot", Png({{"IHDR", std::vector<uint8_t>(13)}, {"hsPT", {0, 5, 0, 10}}, {"IEND", {}}}), {5, 10}},
      {"none", Png({{"IHDR", std::vector<uint8_t>(13)}, {"IEND", {}}}), {0, 0}},
      {"short chunk", Png({{"hsPT", {0, 5}}, {"IEND", {}}}), {0, 0}},
      {"length past the end", long_chunk, {0, 0}},
      {"data cut short", cut, {0, 0}},
      {"large values", Png({{"hsPT", {0xFF, 0xFF, 0x80, 0x00}}}), {65535, 32768}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadPngHotSpot(c.png), c.expected);
  }
}

TEST(PngChunks, AChunkLengthRunningPastTheEndEndsTheWalk) {
  // The tEXt data starts at byte 41. A 32-bit sum of 41 and 0xFFFFFFF0 would wrap to 25 and lead
  // the walk back into IHDR.
  const std::vector<uint8_t> bytes = Png({{"IHDR", std::vector<uint8_t>(13)}, {"tEXt", {1, 2}, 0xFFFFFFF0u}, {"IEND", {}}});
  EXPECT_EQ(ChunkTypes(bytes), (std::vector<std::string>{"IHDR", "tEXt"}));
}

}  // namespace

}  // namespace png_chunks_test
