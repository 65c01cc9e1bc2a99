/*
 * Checks how a recorder document is read and written: a four-byte 'DMXF' mark, settings in coded
 * chunks, then the recording as it is. Two hand-made byte arrays serve as the reference, and small
 * helpers run ReadRecDocument and WriteRecDocument on memory streams so that a test can compare
 * result, settings and bytes at once. The refusal tests preload the recording and the settings
 * with known values, because a refused read must leave both as they were. The later tests go
 * through failing streams, real files and a sample recording that is decoded and encoded again.
 */
#include "sequencing/recorder/rec_document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/file_temp.h"
#include "foundation/files/stream.h"
#include "foundation/records/read_faults.h"
#include "sequencing/recorder/rec_coding.h"
#include "sequencing/recorder/rec_file.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rec_document_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Two records and the final marker: a key frame at 0 ms, a delta at 1000 ms.
const Bytes kRecording = {
    0x00, 0x00, 0x01, 0x00, 0x06, 0x80, 0x80, 0x80, 0x80,  // key, L = 6, 0 ms
    0x02, 0x00, 0x0A, 0x81, 0x00,                          // 0, 10, 10, 10, 0, 0
    0x00, 0x00, 0x01, 0x20, 0x08, 0x80, 0x80, 0x87, 0xE8,  // delta, L = 8, 1000 ms
    0x00, 0x01, 0xFE, 0x00, 0x82,                          // slot 2 becomes 12
    0x00, 0x00, 0x01,                                      // end
};

// A document: loop on from 1000 ms to 5000 ms, sync offset 250 ms.
const Bytes kDocument = [] {
  // The settings use the same byte coding as the records: 04 announces four literal bytes, 00
  // stands for two zeros, and 80 repeats the last byte once more. So 00 80 01 FA decodes to 00 00
  // 00 FA, which is 250. The mark and the coded settings take 28 bytes here.
  Bytes doc = {
      'D', 'M', 'X', 'F',
      0x04, 0x00, 0x01, 0x00, 0x09,                    // tag 1, length 9
      0x01, 0x01, 0x00,                                // loop switch 1; 00 00 (pair)
      0x02, 0x03, 0xE8, 0x00,                          // 03 E8: start 1000; 00 00
      0x02, 0x13, 0x88,                                // 13 88: end 5000
      0x04, 0x00, 0x02, 0x00, 0x04,                    // tag 2, length 4
      0x00, 0x80, 0x01, 0xFA,                          // 00 00, 00 again, FA: 250
  };
  // Nothing but the recording's own 00 00 01 separates it from the settings, so it has to follow
  // them directly.
  doc.insert(doc.end(), kRecording.begin(), kRecording.end());
  return doc;
}();

// In the order of the fields: loop switch, loop start, loop end, sync offset, the last three in
// milliseconds.
const SRecSettings kSettings = {1, 1000, 5000, 250};

// A failed write is noted without stopping the test, so the caller may get back a partial
// document. The result is a copy and outlives the buffer.
Bytes Written(LStrm& recording, const SRecSettings& settings) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm out(buffer);
  EXPECT_TRUE(WriteRecDocument(out, recording, settings));
  return Bytes(buffer.Data(), buffer.Data() + out.Length());
}

struct SReadResult {
  ERecDocRead result;
  SRecSettings settings;
  Bytes recording;
};

// Reads `document` into a recording that held `before`, with settings that
// were `settings` before.
SReadResult Read(const Bytes& document, const Bytes& before = {0xAA}, SRecSettings settings = {3, 7, 8, 9}) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm recording(buffer);
  // The stream is left holding old bytes with its position behind them. A successful read
  // therefore has to start over at 0 and cut off what remains, or the comparison with the expected
  // bytes fails.
  recording.Write(before);
  LMemStrm in(document);
  // `settings` is this function's own copy, read and written in place. The defaults 3, 7, 8, 9 all
  // differ, so a field that was changed or mixed up shows.
  const ERecDocRead result = ReadRecDocument(in, recording, settings);
  recording.SetPos(0);
  Bytes bytes(recording.Length());
  recording.Read(bytes);
  return {result, settings, bytes};
}

// Builds a document around raw chunk bytes, so that a test can feed the reader chunks of its own
// making, not just those WriteRecDocument produces.
Bytes DocumentWithSettingBytes(const Bytes& decoded) {
  Bytes doc = {'D', 'M', 'X', 'F'};
  Bytes coded(RecCodedDataBound(decoded.size()));
  // The inner call runs first and sees the buffer at its full upper bound; only then is it cut to
  // the length really used.
  coded.resize(RecCodeData(decoded, coded));
  doc.insert(doc.end(), coded.begin(), coded.end());
  doc.insert(doc.end(), kRecording.begin(), kRecording.end());
  return doc;
}

// A stream whose every operation fails.
class FailingStrm final : public LStrm {
 public:
  FailingStrm() : LStrm(kReadWrite) {}
  // Seeking does nothing and sets no error, so a failure first appears at a read, a write or
  // SetEOF.
  void SetPos(uint64_t) override {}
  void SetEOF() override { SetError(kWriteFailed); }
  void Write(std::span<const uint8_t>) override { SetError(kWriteFailed); }
  // Returning 0 looks just like the end of a stream; the error set beforehand is the only thing
  // that tells the two apart.
  uint64_t Read(std::span<uint8_t>) override {
    SetError(kReadFailed);
    return 0;
  }
};

TEST(RecDocument, DocumentReadsAndWritesBackByteForByte) {
  const SReadResult read = Read(kDocument);
  EXPECT_EQ(read.result, ERecDocRead::kRead);
  EXPECT_EQ(read.settings, kSettings);
  EXPECT_EQ(read.recording, kRecording);

  // Comparing with fixed bytes in both directions catches a mistake that reader and writer share,
  // which a round trip would hide.
  LMemStrm recording(kRecording);
  EXPECT_EQ(Written(recording, kSettings), kDocument);
}

TEST(RecDocument, SettingsOfAnyValueRoundTrip) {
  // Values whose bytes hold zeros and ones next to the recording's marker.
  const uint32_t values[] = {0, 1, 0x100, 0x500, 0x10000, 0x1000000, 0x01000001, 0xFFFFFFFF, 0x00010100};
  // The fixed seed gives the same values on each run, so the round number in a failure message is
  // enough to find the case again.
  std::mt19937 random(61);
  for (uint32_t round = 0; round < 400; ++round) {
    auto pick = [&] { return random() % 2 ? values[random() % std::size(values)] : static_cast<uint32_t>(random()); };
    // The loop switch is drawn from 0 to 3 because only its low two bits survive; a larger value
    // would not compare equal.
    const SRecSettings settings = {static_cast<uint8_t>(random() % 4), pick(), pick(), pick()};
    LMemStrm recording(kRecording);
    const Bytes document = Written(recording, settings);
    const SReadResult read = Read(document);
    ASSERT_EQ(read.result, ERecDocRead::kRead) << round;
    ASSERT_EQ(read.settings, settings) << round;
    ASSERT_EQ(read.recording, kRecording) << round;
  }
}

TEST(RecDocument, LoopSwitchKeepsItsLowTwoBits) {
  LMemStrm recording(kRecording);
  // 0xFE ends in the bits 10, so 2 comes back. This goes through writer and reader together; a
  // case in the next test gives the same byte to the reader alone.
  EXPECT_EQ(Read(Written(recording, {0xFE, 1, 2, 3})).settings, (SRecSettings{2, 1, 2, 3}));
}

TEST(RecDocument, SettingsChunksReadAsTheirTagsAndLengthsSay) {
  struct Case {
    const char* what;
    Bytes decoded;
    SRecSettings settings;
  };
  const SRecSettings old = {3, 7, 8, 9};
  // Each chunk is a two-byte tag, a two-byte length and its value, high bytes first. For example
  // 0, 2, 0, 4, 0, 0, 1, 0 is tag 2 with length 4 and sets the sync offset to 256. Fields without
  // a usable chunk keep the value from `old`.
  const Case cases[] = {
      {"an unknown tag is skipped", {0, 9, 0, 2, 0xAB, 0xCD, 0, 2, 0, 4, 0, 0, 0, 42}, {3, 7, 8, 42}},
      {"a loop chunk shorter than 9 is skipped",
       {0, 1, 0, 8, 1, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 4, 0, 0, 0, 42}, {3, 7, 8, 42}},
      {"a longer loop chunk counts and its extra bytes are skipped",
       {0, 1, 0, 11, 2, 0, 0, 0, 5, 0, 0, 0, 6, 0xEE, 0xEE, 0, 2, 0, 4, 0, 0, 0, 42}, {2, 5, 6, 42}},
      {"the loop switch keeps its low two bits", {0, 1, 0, 9, 0xFE, 0, 0, 0, 5, 0, 0, 0, 6}, {2, 5, 6, 9}},
      {"an empty chunk is skipped", {0, 5, 0, 0, 0, 2, 0, 4, 0, 0, 1, 0}, {3, 7, 8, 256}},
      {"a length past the decoded bytes ends the settings", {0, 2, 0xFF, 0xFF, 0, 0, 0, 1}, {3, 7, 8, 1}},
      {"a sync chunk cut short by the recording changes nothing", {0, 2, 0, 4, 0, 0, 1}, old},
      {"no settings at all", {}, old},
  };
  for (const Case& c : cases) {
    const SReadResult read = Read(DocumentWithSettingBytes(c.decoded), {}, old);
    EXPECT_EQ(read.result, ERecDocRead::kRead) << c.what;
    EXPECT_EQ(read.settings, c.settings) << c.what;
    EXPECT_EQ(read.recording, kRecording) << c.what;
  }
}

TEST(RecDocument, BareRecordingReadsAndKeepsTheSettings) {
  const SReadResult read = Read(kRecording);
  EXPECT_EQ(read.result, ERecDocRead::kRead);
  EXPECT_EQ(read.settings, (SRecSettings{3, 7, 8, 9}));
  EXPECT_EQ(read.recording, kRecording);
  // A lone marker is an empty recording, and a recording all the same.
  EXPECT_EQ(Read({0x00, 0x00, 0x01}).result, ERecDocRead::kRead);
}

TEST(RecDocument, StreamsThatAreNoRecordingChangeNothing) {
  const Bytes refused[] = {
      {},
      {'D', 'M', 'X'},
      {0x00, 0x00},
      {0x00, 0x00, 0x02, 0x00, 0x01, 0x80, 0x80, 0x80, 0x80, 0x01, 0x05, 0x00, 0x00, 0x01},
      {0x00, 0x00, 0x00, 0x01},  // a marker, but not at the start
      {'D', 'M', 'X', 'G', 0x00, 0x00, 0x01},
      {'<', '?', 'x', 'm', 'l'},
  };
  for (const Bytes& document : refused) {
    // The old recording begins with a marker itself, so it would pass for a valid one; only the
    // unchanged bytes prove that it was left alone.
    const SReadResult read = Read(document, {0x00, 0x00, 0x01, 0x42});
    // The refused streams all differ in length, so the size names the one that failed.
    EXPECT_EQ(read.result, ERecDocRead::kNotARecording) << document.size();
    EXPECT_EQ(read.settings, (SRecSettings{3, 7, 8, 9}));
    EXPECT_EQ(read.recording, (Bytes{0x00, 0x00, 0x01, 0x42}));
  }
}

// 'DMXF' followed by bytes that hold no document (random bytes, say) is
// damaged where the reading found it, and nothing is taken: settings that
// run to the end without ending at the end of a chunk, or a first record
// that is cut short or lacks its time bytes.
TEST(RecDocument, ADmxfWhoseBytesHoldNoDocumentIsDamagedAndChangesNothing) {
  struct Case {
    const char* what;
    Bytes rest;
    uint64_t at;
  };
  // `at` counts from the 'D' of the mark, so `rest` begins at 4. A broken run is reported at its
  // own first byte, 4, but a bad chunk at the first byte of its header, 5, just behind the run's
  // count. Time bytes carry their high bit, which is why the 05 among them spoils the record.
  const Case cases[] = {
      {"a literal run without its bytes", {0x03}, 4},
      {"a chunk header cut short", {0x02, 0x00, 0x02}, 5},
      {"a length past the end", {0x04, 0x00, 0x02, 0xFF, 0xFF, 0x04, 0x01, 0x02, 0x03, 0x04}, 5},
      {"a zero past the end", {0x00}, 4},
      {"a first record without time bytes", {0x00, 0x00, 0x01, 0x00, 0x06, 0x80, 0x80, 0x05, 0x80}, 4},
      {"a first record cut short", {0x00, 0x00, 0x01, 0x00, 0x06, 0x80}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes document = {'D', 'M', 'X', 'F'};
    document.insert(document.end(), c.rest.begin(), c.rest.end());
    // Nothing passes this to Read, so it must exist before the reading starts in order to hold the
    // refusal afterwards. A new one for each case keeps an earlier refusal out.
    LReadFaults faults;
    const SReadResult read = Read(document);
    EXPECT_EQ(read.result, ERecDocRead::kDamaged);
    EXPECT_EQ(faults.Refusal(), LReadRefusal::Damaged(c.at));
    EXPECT_EQ(read.settings, (SRecSettings{3, 7, 8, 9}));
    EXPECT_EQ(read.recording, (Bytes{0xAA}));
  }
}

TEST(RecDocument, DocumentWithoutRecordingReadsEmpty) {
  // The second ends its settings in a zero, with no marker after it.
  for (const SRecSettings& settings : {kSettings, SRecSettings{0, 0, 0, 0x100}}) {
    LMemStrm nothing(std::span<const uint8_t>{});
    const Bytes document = Written(nothing, settings);
    const SReadResult read = Read(document);
    // Settings with nothing after them give kEmpty, unlike a lone marker, which gives kRead. The
    // settings are still taken and the old recording is emptied.
    EXPECT_EQ(read.result, ERecDocRead::kEmpty);
    EXPECT_EQ(read.settings, settings);
    EXPECT_TRUE(read.recording.empty());
  }
}

TEST(RecDocument, ReadsFromWhereTheStreamStands) {
  Bytes stream = {'x', 'y'};
  stream.insert(stream.end(), kDocument.begin(), kDocument.end());
  LGrowBuffer<uint8_t> buffer;
  LMemStrm recording(buffer);
  LMemStrm in(stream);
  in.SetPos(2);
  SRecSettings settings;
  EXPECT_EQ(ReadRecDocument(in, recording, settings), ERecDocRead::kRead);
  EXPECT_EQ(settings, kSettings);
  EXPECT_EQ(Bytes(buffer.Data(), buffer.Data() + recording.Length()), kRecording);
}

TEST(RecDocument, FailedStreamsAreReportedAndNotTakenForSuccess) {
  SRecSettings settings = {3, 7, 8, 9};
  {
    FailingStrm in;
    LGrowBuffer<uint8_t> buffer;
    LMemStrm recording(buffer);
    // The stream delivers 0 bytes, as an empty one would, but an empty one gives kNotARecording;
    // the stream's error must decide.
    EXPECT_EQ(ReadRecDocument(in, recording, settings), ERecDocRead::kFailed);
  }
  {
    LMemStrm in(kDocument);
    uint8_t small[8] = {};
    LMemStrm recording(small, sizeof small);  // no room for the recording
    // The document itself is good and its settings decode, so the failure comes from copying 31
    // bytes into 8. The check below shows that the settings are not handed over in that case
    // either.
    EXPECT_EQ(ReadRecDocument(in, recording, settings), ERecDocRead::kFailed);
  }
  EXPECT_EQ(settings, (SRecSettings{3, 7, 8, 9}));
  {
    LMemStrm recording(kRecording);
    // 20 bytes do not even hold the 28 of mark and settings, so this write fails before the
    // recording's turn.
    uint8_t small[20] = {};
    LMemStrm out(small, sizeof small);
    EXPECT_FALSE(WriteRecDocument(out, recording, kSettings));
  }
  {
    FailingStrm recording;
    LGrowBuffer<uint8_t> buffer;
    LMemStrm out(buffer);
    // The output has room enough; the failing source alone must make this false, although an empty
    // source is written successfully.
    EXPECT_FALSE(WriteRecDocument(out, recording, kSettings));
  }
}

TEST(RecDocument, SaveReplacesTheFileOnlyWhenWrittenWhole) {
  file_test::TempTree tree;
  tree.WriteFile("show.dmx", "old contents");
  {
    FailingStrm recording;
    // The result is an error number, with 0 for success.
    EXPECT_NE(SaveRecDocument(tree.Location("show.dmx"), recording, kSettings), 0u);
    EXPECT_EQ(file_test::ReadFile(tree.Path("show.dmx")), "old contents");
  }
  {
    LMemStrm recording(kRecording);
    EXPECT_EQ(SaveRecDocument(tree.Location("show.dmx"), recording, kSettings), 0u);
    EXPECT_EQ(file_test::ReadFile(tree.Path("show.dmx")), std::string(kDocument.begin(), kDocument.end()));
  }
  // Counts the entries of the folder after one failed and one successful save; show.dmx must be
  // the only one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.Root()), {}), 1) << "no temporary file is left";
}

TEST(RecDocument, LongRecordingSavesAndOpensByteForByteThroughFiles) {
  // About 700 kB of records from the recorder's own writer: many copy
  // blocks, none of them ending on a 512-byte boundary of the file.
  std::mt19937 random(7);
  LGrowBuffer<uint8_t> recording_buffer;
  LMemStrm recording_stream(recording_buffer);
  CRecFileWriter writer(recording_stream);
  Bytes frame(kRecMaxFrameLength, 0);
  for (uint32_t i = 0; i < 1400; ++i) {
    // The frame is carried over from one pass to the next and only some slots get new levels, so
    // the records vary in length. Slot 0 is skipped and stays 0.
    for (uint32_t slot = 1 + i % 3; slot < frame.size(); slot += 1 + random() % 4) frame[slot] = random() % 256;
    writer.Add(frame, i * 23);
  }
  ASSERT_TRUE(writer.Finish());
  const Bytes recording(recording_buffer.Data(), recording_buffer.Data() + recording_stream.Length());
  // Guards the point of the test: a recording that came out short would no longer need many copy
  // blocks.
  ASSERT_GT(recording.size(), 600'000u);
  // The document as the settings' bytes above, then the recording as it is.
  Bytes document(kDocument.begin(), kDocument.end() - static_cast<std::ptrdiff_t>(kRecording.size()));
  document.insert(document.end(), recording.begin(), recording.end());

  file_test::TempTree tree;
  {
    LMemStrm source(recording);
    ASSERT_EQ(SaveRecDocument(tree.Location("long.dmx"), source, kSettings), 0u);
  }
  const std::string saved = file_test::ReadFile(tree.Path("long.dmx"));
  ASSERT_EQ(saved.size(), document.size());
  EXPECT_TRUE(Bytes(saved.begin(), saved.end()) == document) << "the saved file differs";

  // Opened into a scratch file that held more: the recording, ending there.
  LScratchFile scratch("rec document test", tree.Root());
  LForkStrm into(scratch.Descriptor(), LStrm::kReadWrite);
  // Written twice, the old contents are longer than the recording to come and the position stands
  // at their end.
  into.Write(document);
  into.Write(document);
  LForkStrm in(tree.Location("long.dmx"), 0, 0);
  SRecSettings settings;
  ASSERT_EQ(ReadRecDocument(in, into, settings), ERecDocRead::kRead);
  EXPECT_EQ(settings, kSettings);
  // One byte more than expected: if the file was not cut at the recording's end, the read returns
  // that extra byte and the comparison fails.
  Bytes opened(recording.size() + 1);
  into.SetPos(0);
  opened.resize(into.Read(opened));
  EXPECT_TRUE(opened == recording) << "the opened recording differs";
}

// The sample recording was written by make_sample_dmx.py beside this test,
// from the format rules alone (not through our encoder).
TEST(RecDocument, SampleRecordingReencodesByteForByte) {
  const std::string file = file_test::ReadSourceFile("tests/sequencing/recorder/chase_10s.dmx");
  const Bytes document(file.begin(), file.end());
  const SReadResult read = Read(document);
  ASSERT_EQ(read.result, ERecDocRead::kRead);
  EXPECT_EQ(read.settings, (SRecSettings{1, 2000, 8000, 0}));

  CRecDecoder decoder;
  CRecEncoder encoder;
  Bytes again;
  uint32_t frames = 0;
  uint32_t last_time = 0;
  std::span<const uint8_t> rest(read.recording);
  while (!rest.empty()) {
    // Feed returns how many bytes it took, and it may stop without a finished frame, so the loop
    // goes on from there until the bytes are used up.
    rest = rest.subspan(decoder.Feed(rest));
    if (decoder.Event() != CRecDecoder::EEvent::kFrame) continue;
    ++frames;
    EXPECT_GE(decoder.FrameTime(), last_time);
    last_time = decoder.FrameTime();
    // Decoder and encoder live across the whole loop because a delta record builds on the frame
    // before it.
    const std::span<const uint8_t> record = encoder.Encode(decoder.Frame(), decoder.FrameTime());
    again.insert(again.end(), record.begin(), record.end());
  }
  // The encoder yields records only, so the final marker is added by hand.
  again.insert(again.end(), kRecSyncMarker.begin(), kRecSyncMarker.end());
  EXPECT_EQ(frames, 250u);
  // Fits 250 frames spaced 40 ms apart from 0: 249 * 40 = 9960.
  EXPECT_EQ(last_time, 9960u);
  EXPECT_EQ(again, read.recording);
}

}  // namespace

}  // namespace rec_document_test
