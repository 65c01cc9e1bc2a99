#include "cuesheet/document/cue_sheet_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/files/stream.h"
#include "tests/support/file_support.h"
#include "tests/support/rec_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_sheet_file_test {

namespace {

using Bytes = std::vector<uint8_t>;
using rec_test::Describe;

Bytes Written(const CCueSheetDoc& doc) {
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm stream(buffer);
    WriteCueSheet(stream, doc);
    EXPECT_EQ(stream.Error(), 0u);
    length = stream.Length();
  }
  return {buffer.Data(), buffer.Data() + length};
}

bool Read(const Bytes& bytes, CCueSheetDoc& doc) {
  LMemStrm stream(std::span<const uint8_t>(bytes.data(), bytes.size()));
  return ReadCueSheet(stream, doc, LStr());
}

LRecPtr Cue(int32_t time, const char* number, const char* name, const char* key, uint8_t mark) {
  LRecPtr cue = CCueSheetDoc::NewCue();
  cue->SetSlotRaw(kCueTime, static_cast<uint32_t>(time));
  cue->SetStringRaw(kCueNumber, number);
  cue->SetStringRaw(kCueName, name);
  cue->SetStringRaw(kCueKey, key);
  cue->SetSlotRaw(kCueNameColor, mark);
  return cue;
}

// A show with parameters, cues with operations (one module named, one by
// its kind), an extra target no cue uses, and two sequences.
void BuildShow(CCueSheetDoc& doc) {
  doc.SetParam(nullptr, kCsDelay, 1500);
  doc.SetParam(nullptr, kCsLoopFrom, 1000);
  doc.SetParam(nullptr, kCsLoopTo, 60'000);
  doc.SetParam(nullptr, kCsLoopMode, 1);
  doc.SetParam(nullptr, kCsUseNumbers, 1);
  doc.SetParam(nullptr, kCsSeqWinOpen, 1);
  doc.AddTarget(nullptr, CCueSheetDoc::NewOperation("OSC", "", 0, ""));
  doc.InsertCue(nullptr, 0, Cue(1000, "1", "Preset", "Q", 2), false);
  doc.InsertCue(nullptr, 1, Cue(2000, "2", "Blackout\nend", "", 0), false);
  doc.InsertCue(nullptr, 2, Cue(5000, "2.5", "Café", "F1", 7), false);
  doc.InsertOperation(nullptr, doc.CueAt(0), 0, CCueSheetDoc::NewOperation("Console", "", 0, "1"));
  doc.InsertOperation(nullptr, doc.CueAt(0), 1, CCueSheetDoc::NewOperation("Chaser", "Front", 2, "GO"));
  doc.InsertOperation(nullptr, doc.CueAt(1), 0, CCueSheetDoc::NewOperation("Console", "", 0, "2"));
  for (const char* name : {"Act 1", "Act 2"}) {
    LRecPtr sequence = LRec::Create(&CueSequenceSchema());
    sequence->SetStringRaw(kCsqName, name);
    LRecRef(doc.Sequences()).InsertItem(nullptr, kCsqsSequences, doc.SequenceCount(), std::move(sequence));
  }
  doc.SetSequencesOn(true);
  doc.InsertCue(nullptr, 0, Cue(300, "", "in act 1", "", 0), false);
  doc.InsertOperation(nullptr, doc.CueAt(0), 0, CCueSheetDoc::NewOperation("Recorder", "", 1, "play"));
  doc.SetSequencesOn(false);
}

Bytes FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(CueSheetFile, WriteReadWriteIsByteIdenticalAndMatchesTheFixture) {
  CCueSheetDoc doc;
  BuildShow(doc);
  const Bytes first = Written(doc);
  CCueSheetDoc back;
  ASSERT_TRUE(Read(first, back));
  EXPECT_EQ(Written(back), first);
  EXPECT_EQ(back.CueCount(), 3u);
  EXPECT_EQ(back.TargetCount(), 4u);
  EXPECT_EQ(back.SequenceCount(), 2u);
  EXPECT_EQ(back.SequenceAt(0)->Item(kCsqCues, 0)->Item(kCueOperations, 0)->GetString(kCueOpLabel).ToString(),
            "Recorder #2");
  EXPECT_EQ(back.CueAt(1)->GetString(kCueName).ToString(), "Blackout\nend");
  EXPECT_FALSE(back.Modified());
  // show.dmq: BuildShow's sheet as WriteCueSheet wrote it (made by running
  // this test with QUORVANE_WRITE_FIXTURE=1 once, in the source tree).
  const std::string fixture = file_test::SourcePath("tests/cuesheet/document/show.dmq");
  if (std::getenv("QUORVANE_WRITE_FIXTURE")) std::ofstream(fixture, std::ios::binary).write(
      reinterpret_cast<const char*>(first.data()), static_cast<std::streamsize>(first.size()));
  EXPECT_EQ(FileBytes(fixture), first);
}

// Made by hand: an unknown chunk first, the targets before the cues, a cue
// whose 'PARM' comes before its 'NAME' (a Mac OS Roman name), an operation
// whose 'CMDS' comes before its 'TRGT', and a 'PARM' of two values only.
// reordered.dmq beside this test holds the same bytes (for `quorvane-tool
// chunks dump` and the fuzz corpus).
const uint8_t kReordered[] = {
    'Z', 'O', 'Z', 'O', 0x00, 0x00, 0x00, 0xb8, 'D', 'M', 'X', 'Q',
    'X', 'T', 'R', 'A', 0x00, 0x00, 0x00, 0x03, 'a', 'b', 'c', 0x00,  // unknown, padded
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0x20, 'T', 'G', 'T', 'S',
    'Z', 'O', 'Z', 'O', 0x00, 0x00, 0x00, 0x14, 'T', 'G', 'T', ' ',
    'T', 'R', 'G', 'T', 0x00, 0x00, 0x00, 0x07,
    'O', 'S', 'C', 0x00,  // type key
    0x00,                 // no module name
    0x00, 0x01, 0x00,     // module number 1, pad
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0x68, 'C', 'U', 'E', 'S',
    'Z', 'O', 'Z', 'O', 0x00, 0x00, 0x00, 0x5c, 'C', 'U', 'E', ' ',
    'P', 'A', 'R', 'M', 0x00, 0x00, 0x00, 0x09,
    0x00, 0x00, 0x07, 0xd0,  // time 2000
    '3', 0x00,               // number
    'Q', 0x00,               // key
    0x05, 0x00,              // colour mark 5, pad
    'N', 'A', 'M', 'E', 0x00, 0x00, 0x00, 0x05, 'C', 'a', 'f', 0x8e, 0x00, 0x00,  // "Café" in Mac OS Roman
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0x30, 'O', 'P', 'R', 'S',
    'Z', 'O', 'Z', 'O', 0x00, 0x00, 0x00, 0x24, 'O', 'P', 'R', 'T',
    'C', 'M', 'D', 'S', 0x00, 0x00, 0x00, 0x03, 'G', 'O', 0x00, 0x00,
    'T', 'R', 'G', 'T', 0x00, 0x00, 0x00, 0x0b, 'C', 'o', 'n', 's', 'o', 'l', 'e', 0x00, 0x00, 0x00, 0x00, 0x00,
    'P', 'A', 'R', 'M', 0x00, 0x00, 0x00, 0x08,
    0x00, 0x00, 0x00, 0xfa,  // delay 250
    0x00, 0x00, 0x03, 0xe8,  // loop start 1000; the rest is missing
};

TEST(CueSheetFile, ReorderedAndUnknownChunksAndAShortParmReadWithDefaults) {
  CCueSheetDoc doc;
  doc.SetParam(nullptr, kCsLoopTo, 777);
  const Bytes bytes(std::begin(kReordered), std::end(kReordered));
  EXPECT_EQ(FileBytes(file_test::SourcePath("tests/cuesheet/document/reordered.dmq")), bytes);
  ASSERT_TRUE(Read(bytes, doc));
  EXPECT_EQ(doc.Param(kCsDelay), 250);
  EXPECT_EQ(doc.Param(kCsLoopFrom), 1000);
  EXPECT_EQ(doc.Param(kCsLoopTo), 0);
  EXPECT_EQ(doc.Param(kCsLoopMode), 0);
  ASSERT_EQ(doc.CueCount(), 1u);
  const LRec* cue = doc.CueAt(0);
  EXPECT_EQ(cue->GetI32(kCueTime), 2000);
  EXPECT_EQ(cue->GetString(kCueName).ToString(), "Café");
  EXPECT_EQ(cue->GetString(kCueNumber).ToString(), "3");
  EXPECT_EQ(cue->GetString(kCueKey).ToString(), "Q");
  EXPECT_EQ(cue->GetU8(kCueNameColor), 5);
  ASSERT_EQ(cue->ItemCount(kCueOperations), 1u);
  EXPECT_EQ(cue->Item(kCueOperations, 0)->GetString(kCueOpCommand).ToString(), "GO");
  // The file's target first, then the one the operation needed.
  ASSERT_EQ(doc.TargetCount(), 2u);
  EXPECT_EQ(doc.TargetAt(0)->GetString(kCueOpLabel).ToString(), "OSC #2");
  EXPECT_EQ(doc.TargetAt(1)->GetString(kCueOpLabel).ToString(), "Console #1");
  EXPECT_FALSE(doc.Modified());
}

TEST(CueSheetFile, BadInputIsBoundedAndKeptWithinADay) {
  // A cue whose 'PARM' has a time past one day and a key without its NUL.
  const uint8_t kCue[] = {
      'Z', 'O', 'Z', 'O', 0x00, 0x00, 0x00, 0x2a, 'D', 'M', 'X', 'Q',
      'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0x1e, 'C', 'U', 'E', 'S',
      'Z', 'O', 'Z', 'O', 0x00, 0x00, 0x00, 0x12, 'C', 'U', 'E', ' ',
      'P', 'A', 'R', 'M', 0x00, 0x00, 0x00, 0x06,
      0x7f, 0x00, 0x00, 0x00,  // time far past one day
      '4', 0x00,               // number; the key's text is missing
  };
  CCueSheetDoc doc;
  ASSERT_TRUE(Read(Bytes(std::begin(kCue), std::end(kCue)), doc));
  ASSERT_EQ(doc.CueCount(), 1u);
  EXPECT_EQ(doc.CueAt(0)->GetI32(kCueTime), kCueDayMs - 1);
  EXPECT_EQ(doc.CueAt(0)->GetString(kCueNumber).ToString(), "4");
  // A text without its NUL ends at its chunk.
  const uint8_t kName[] = {
      'Z', 'O', 'Z', 'O', 0x00, 0x00, 0x00, 0x26, 'D', 'M', 'X', 'Q',
      'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0x1a, 'C', 'U', 'E', 'S',
      'Z', 'O', 'Z', 'O', 0x00, 0x00, 0x00, 0x0e, 'C', 'U', 'E', ' ',
      'N', 'A', 'M', 'E', 0x00, 0x00, 0x00, 0x02, 'G', 'o',
  };
  ASSERT_TRUE(Read(Bytes(std::begin(kName), std::end(kName)), doc));
  ASSERT_EQ(doc.CueCount(), 1u);
  EXPECT_EQ(doc.CueAt(0)->GetString(kCueName).ToString(), "Go");
  // A sequence's cue, stored as a typed record, past one day too.
  CCueSheetDoc show;
  BuildShow(show);
  show.SequenceAt(0)->Item(kCsqCues, 0)->SetSlotRaw(kCueTime, 0x7f000000);
  ASSERT_TRUE(Read(Written(show), doc));
  EXPECT_EQ(doc.SequenceAt(0)->Item(kCsqCues, 0)->GetI32(kCueTime), kCueDayMs - 1);
  // Two sheet 'PARM's: the later one holds, and nothing is read past six values.
  const uint8_t kTwoParms[] = {
      'Z', 'O', 'Z', 'O', 0x00, 0x00, 0x00, 0x38, 'D', 'M', 'X', 'Q',
      'P', 'A', 'R', 'M', 0x00, 0x00, 0x00, 0x12, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 1, 0, 1, 0, 1,
      'P', 'A', 'R', 'M', 0x00, 0x00, 0x00, 0x12, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0,
  };
  ASSERT_TRUE(Read(Bytes(std::begin(kTwoParms), std::end(kTwoParms)), doc));
  EXPECT_EQ(doc.Param(kCsDelay), 7);
  EXPECT_EQ(doc.Param(kCsLoopTo), 9);
  EXPECT_EQ(doc.Param(kCsLoopMode), 0);
}

TEST(CueSheetFile, AFileThatIsNoCueSheetLeavesTheDocumentUntouched) {
  CCueSheetDoc doc;
  BuildShow(doc);
  const std::string before = Describe(doc.Root());
  Bytes other = Written(doc);
  other[8] = 'X';  // 'XMXQ'
  EXPECT_FALSE(Read(other, doc));
  EXPECT_FALSE(Read({}, doc));
  EXPECT_FALSE(Read({'Z', 'O', 'Z', 'O', 0, 0, 0, 2, 'D', 'M'}, doc));
  EXPECT_EQ(Describe(doc.Root()), before);
}

// Writes the first half of a good sheet, then fails as a full disk would.
void WriteHalfThenFail(LStrm& stream, const CCueSheetDoc& doc) {
  const Bytes whole = Written(doc);
  stream.Write(std::span<const uint8_t>(whole.data(), whole.size() / 2));
  stream.SetError(LStrm::kWriteFailed);
}

TEST(CueSheetFile, AFailedSaveKeepsTheOldFileAndTheModifiedState) {
  file_test::TempTree tree;
  const LStr location = tree.Location("show.dmq");
  CCueSheetDoc doc;
  BuildShow(doc);
  ASSERT_EQ(SaveCueSheet(location, doc), 0u);
  EXPECT_FALSE(doc.Modified());
  const Bytes saved = FileBytes(tree.Path("show.dmq"));
  EXPECT_EQ(saved, Written(doc));

  doc.SetCueName(nullptr, 0, "changed");
  EXPECT_EQ(SaveCueSheet(location, doc, &WriteHalfThenFail), LStrm::kWriteFailed);
  EXPECT_TRUE(doc.Modified());
  EXPECT_EQ(FileBytes(tree.Path("show.dmq")), saved);
  EXPECT_EQ(file_test::Listing(tree.Root()), (std::set<std::string>{"show.dmq"}));

  CCueSheetDoc loaded;
  ASSERT_TRUE(LoadCueSheet(location, loaded));
  EXPECT_EQ(loaded.CueAt(0)->GetString(kCueName).ToString(), "Preset");
  EXPECT_FALSE(LoadCueSheet(tree.Location("missing.dmq"), loaded));
}

}  // namespace

}  // namespace cue_sheet_file_test
