/*
 * Checks that a scene set survives the trip to chunk bytes and back. Small builders assemble
 * chunks from the inside out, so each length covers the finished data within it, while Read and
 * Written run the transfer code over memory streams. Input comes from a golden file, from chunks
 * put together in the tests and from sets written in record form. A read is judged by its result
 * of 1 or 0, by the fields of the scenes and, after a failure, by whether the caller still holds
 * the same set.
 */
#include "console/scenes/scene_xfer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/files/stream.h"
#include "foundation/records/chunk_dump.h"
#include "foundation/records/chunk_format.h"
#include "tests/support/chunk_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_xfer_test {

namespace {

// Without the environment variable the path starts at the working directory, so the tests then
// have to run from the top of the source tree.
std::string SourcePath(const std::string& relative) {
  const char* const root = std::getenv("QUORVANE_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + relative;
}

// two_scenes.dms was built by hand from the chunk rules with a few lines of
// Python's struct module (no code of ours involved):
//   scene 1: NUMB "1", NAME "Open", MISC 3, PARM 2.5 3.0 0.5 0.0 10.0 link 1,
//            FDRS 513 bytes with slot 1 = 255, slot 2 = 128, slot 512 = 1;
//   scene 2: no NUMB or NAME, MISC 0, PARM 0 0 0 0 10.0 link -1,
//            FDRS 513 bytes with slot 512 = 7.
// tests/support/chunk_dump.py prints its tag tree.
constexpr const char* kGolden = "tests/console/scenes/two_scenes.dms";

// EXPECT is used because ASSERT needs a function that returns void. After a failed open the code
// carries on and returns no bytes, so the caller's own checks have to stop the test.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path << " (QUORVANE_SOURCE_DIR names the source tree)";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Written(const CSceneSet& set) {
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    // The length is taken while the stream still exists; the bytes are copied out of the buffer
    // after the stream has gone, and the result owns them.
    LMemStrm out(buffer);
    CSceneXfer::WriteStream(out, set);
    length = out.Length();
  }
  return {buffer.Data(), buffer.Data() + length};
}

// The owning pointer is passed by reference, so a caller can compare set.get() before and after to
// see whether the object was replaced.
int Read(std::span<const uint8_t> bytes, std::unique_ptr<CSceneSet>& set) {
  LMemStrm in(bytes);
  return CSceneXfer::ReadStream(in, set);
}

// The bytes of a chunk: tag, big-endian length, data, pad.
std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out(tag, tag + 4);
  const auto n = static_cast<uint32_t>(data.size());
  // The length leaves out the pad: three data bytes give 00 00 00 03, the data and one zero, 12
  // bytes with the tag.
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(n >> shift));
  out.insert(out.end(), data.begin(), data.end());
  if (n & 1) out.push_back(0);
  return out;
}
// The code has no length of its own. Once Chunk wraps the result, its four bytes count towards the
// outer length.
std::vector<uint8_t> Code(const char* code, std::vector<uint8_t> rest = {}) {
  std::vector<uint8_t> out(code, code + 4);
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12  // false bounds warnings, as in file_save_test.cpp
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
  out.insert(out.end(), rest.begin(), rest.end());
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif
  return out;
}
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(SceneChunks, GoldenDocumentReadsAndWritesBackByteForByte) {
  const auto golden = ReadFile(SourcePath(kGolden));
  auto set = std::make_unique<CSceneSet>();
  ASSERT_EQ(Read(golden, set), 1);
  ASSERT_EQ(set->Count(), 2u);
  const LRec* one = set->Scene(0);
  EXPECT_EQ(one->GetString(kScnNumb).ToString(), "1");
  EXPECT_EQ(one->GetString(kScnName).ToString(), "Open");
  EXPECT_EQ(one->GetU8(kScnColor), 3);
  EXPECT_EQ(one->GetFloat(kScnUpFade), 2.5f);
  EXPECT_EQ(one->GetFloat(kScnDownFade), 3.0f);
  EXPECT_EQ(one->GetFloat(kScnUpDelay), 0.5f);
  EXPECT_EQ(one->GetFloat(kScnWait), 10.0f);
  EXPECT_EQ(one->GetI32(kScnLink), 1);
  EXPECT_EQ(one->U8Items(kScnTurn)[1], 255);
  EXPECT_EQ(one->U8Items(kScnTurn)[2], 128);
  const LRec* two = set->Scene(1);
  // Chunks missing from the file read as empty strings, and the byte comparison below holds only
  // if the writer leaves them out again.
  EXPECT_TRUE(two->GetString(kScnNumb).IsEmpty());
  EXPECT_TRUE(two->GetString(kScnName).IsEmpty());
  EXPECT_EQ(two->GetI32(kScnLink), -1);
  EXPECT_EQ(two->U8Items(kScnTurn)[512], 7);

  EXPECT_EQ(Written(*set), golden);
}

TEST(SceneChunks, IndependentDumperAndOurOutlineShowTheSameTagTree) {
  const std::string theirs = chunk_test::ScriptOutline(SourcePath(kGolden));
  ASSERT_FALSE(theirs.empty());
  std::string ours;
  DumpChunks(ReadFile(SourcePath(kGolden)), ours);
  EXPECT_EQ(chunk_test::OutlineTags(ours), chunk_test::OutlineTags(theirs));
  // One document chunk, one list, a scene with five chunks inside and a scene with three: 1 + 1 +
  // 6 + 4 = 12.
  EXPECT_EQ(chunk_test::OutlineTags(theirs).size(), 12u);
}

// A PARM of four bytes holds a single time, which becomes both fades; the other times and the link
// stay 0. JUNK and XTRA are unknown tags with odd lengths, so the reader has to step over their
// pads to find what follows.
TEST(SceneChunks, LegacyOneFloatParmAndOnlyTheFirstList) {
  const auto scene = [](const char* number, std::vector<uint8_t> parm) {
    return Chunk("ZOZO", Cat({Code("SCNE"), Chunk("NUMB", {uint8_t(number[0]), 0}), Chunk("PARM", parm),
                              Chunk("XTRA", {1, 2, 3})}));
  };
  const std::vector<uint8_t> three = {0x40, 0x40, 0x00, 0x00};  // 3.0f
  const auto doc = Chunk("ZOZO", Cat({Code("DMXS"),
                                      Chunk("JUNK", {9}),
                                      Chunk("LIST", Cat({Code("SCNS"), scene("1", three)})),
                                      Chunk("LIST", Cat({Code("SCNS"), scene("2", three)}))}));
  auto set = std::make_unique<CSceneSet>();
  ASSERT_EQ(Read(doc, set), 1);
  ASSERT_EQ(set->Count(), 1u);
  const LRec* one = set->Scene(0);
  EXPECT_EQ(one->GetString(kScnNumb).ToString(), "1");
  EXPECT_EQ(one->GetFloat(kScnUpFade), 3.0f);
  EXPECT_EQ(one->GetFloat(kScnDownFade), 3.0f);
  EXPECT_EQ(one->GetFloat(kScnUpDelay), 0.0f);
  EXPECT_EQ(one->GetFloat(kScnDownDelay), 0.0f);
  EXPECT_EQ(one->GetFloat(kScnWait), 0.0f);
  EXPECT_EQ(one->GetI32(kScnLink), 0);
  EXPECT_EQ(one->ItemCount(kScnTurn), kSceneTurnSize);  // no FDRS: still a whole frame
}

TEST(SceneChunks, FailedReadLeavesTheScenesAsTheyWere) {
  const auto golden = ReadFile(SourcePath(kGolden));
  auto set = std::make_unique<CSceneSet>();
  ASSERT_EQ(set->AppendNew(nullptr), 0);
  set->SetName(nullptr, 0, "kept");
  CSceneSet* const before = set.get();
  // Nothing at all, an end inside the first chunk's length field, an end further in, and a
  // document short of just its last byte.
  for (const size_t cut : {size_t{0}, size_t{5}, size_t{40}, golden.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(Read(std::span<const uint8_t>(golden.data(), cut), set), 0);
    EXPECT_EQ(set.get(), before);
    ASSERT_EQ(set->Count(), 1u);
    EXPECT_EQ(set->Scene(0)->GetString(kScnName).ToString(), "kept");
  }
  // Complete and well formed, but the document's code is not DMXS, so it is the type that gets it
  // refused and not its length.
  const auto other = Chunk("ZOZO", Cat({Code("ABCD"), Chunk("LIST", Code("SCNS"))}));
  EXPECT_EQ(Read(other, set), 0);
  EXPECT_EQ(set.get(), before);
}

TEST(SceneChunks, RecordFormRoundTripsAndClipsChannelTables) {
  CSceneSet source;
  ASSERT_EQ(source.AppendNew(nullptr), 0);
  source.SetNumber(nullptr, 0, "4.5");
  source.SetChanName(nullptr, 0, "Front");
  // A table longer than the frame, as a hostile file may carry.
  std::vector<uint8_t> marks(70000, 2);
  // Written straight into the record, since the aim is a table longer than kSceneChannels; reading
  // has to cut it down to that count.
  source.Root()->SetArray(kCsnChanColors, marks.data(), static_cast<uint32_t>(marks.size()));
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm out(buffer);
    LRec::WriteChunkTop(out, source.Root());
    length = out.Length();
  }
  auto set = std::make_unique<CSceneSet>();
  ASSERT_EQ(Read(std::span<const uint8_t>(buffer.Data(), static_cast<size_t>(length)), set), 1);
  ASSERT_EQ(set->Count(), 1u);
  EXPECT_EQ(set->Scene(0)->GetString(kScnNumb).ToString(), "4.5");
  EXPECT_EQ(set->GetChanName(0).ToString(), "Front");
  EXPECT_EQ(set->Root()->ItemCount(kCsnChanColors), kSceneChannels);

  // The same record inside a document chunk, through ReadChunk.
  LMemStrm in(std::span<const uint8_t>(buffer.Data(), static_cast<size_t>(length)));
  LChunkReader top(in);
  uint32_t type = 0;
  // ReadChunk expects the four-byte type to have been consumed already and handed over. It fills
  // the given set in place, unlike ReadStream, which takes the owning pointer.
  ASSERT_TRUE(top.GetU32(type));
  CSceneSet target;
  ASSERT_TRUE(CSceneXfer::ReadChunk(top, type, target));
  EXPECT_EQ(target.Count(), 1u);
  EXPECT_EQ(target.Root()->ItemCount(kCsnChanColors), kSceneChannels);
}

}  // namespace

}  // namespace scene_xfer_test
