#include "foundation/records/read_faults.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/files/stream.h"
#include "foundation/four_cc.h"
#include "foundation/records/chunk_format.h"
#include "tests/support/file_support.h"

// A refusal as a failed check shows it.
void PrintTo(const LReadRefusal& refusal, std::ostream* out) {
  *out << "kind " << static_cast<int>(refusal.kind) << " at " << refusal.offset;
}

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace read_faults_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Reads a 'ZOZO' form of type 'TEST' as the document readers do: the head,
// then every child, the text of a 'NAME', the u32 list of a 'NUMS' to its
// end, skipping anything else. False when the head is not this kind's.
bool ReadTestForm(LStrm& stream) {
  LChunkReader top(stream);
  uint32_t type = 0;
  if (top.Tag() != FourCC("ZOZO") || !top.GetU32(type) || type != FourCC("TEST")) return false;
  for (;;) {
    LChunkReader child(top);
    if (child.Tag() == 0) break;
    if (child.Tag() == FourCC("NAME")) {
      LStr text;
      (void)child.GetText(text);
    } else if (child.Tag() == FourCC("NUMS")) {
      uint32_t value = 0;
      while (child.GetU32(value)) {
      }
    }
  }
  return true;
}

LReadRefusal RefusalOf(const Bytes& bytes) {
  LReadFaults faults;
  LMemStrm stream{std::span<const uint8_t>(bytes)};
  (void)ReadTestForm(stream);
  return faults.Refusal();
}

const LReadRefusal kNoFault = LReadRefusal::Foreign();

// Where the chunk reader finds a form cut short or malformed; a whole form,
// lists read to their end and heads of other kinds are no fault.
TEST(ReadFaults, TheChunkReaderNotesWhereAFormIsCutShortOrMalformed) {
  struct Case {
    const char* label;
    Bytes bytes;
    LReadRefusal expected;
  };
  const Case cases[] = {
      {"a whole form",
       {
           'Z', 'O', 'Z', 'O', 0, 0, 0, 32,  // form, length 32
           'T', 'E', 'S', 'T',
           'N', 'A', 'M', 'E', 0, 0, 0, 4, 'a', 'b', 'c', 0,
           'N', 'U', 'M', 'S', 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 2,  // read until the data ends
       },
       kNoFault},
      {"an empty file", {}, kNoFault},
      {"a top header cut short: any kind's first bytes", {'Z', 'O', 'Z'}, kNoFault},
      {"another kind's form", {'Z', 'O', 'Z', 'O', 0, 0, 0, 4, 'D', 'M', 'X', 'C'}, kNoFault},
      {"the type cut by the end of the file",
       {
           'Z', 'O', 'Z', 'O', 0, 0, 0, 4,
           'T', 'E',  // the file ends here
       },
       LReadRefusal::Damaged(10)},
      {"the type longer than its form",
       {'Z', 'O', 'Z', 'O', 0, 0, 0, 2, 'T', 'E'},
       LReadRefusal::Damaged(8)},
      {"a child header cut by the end of the file",
       {
           'Z', 'O', 'Z', 'O', 0, 0, 0, 40,
           'T', 'E', 'S', 'T',
           'N', 'A', 'M',  // the file ends here
       },
       LReadRefusal::Damaged(15)},
      {"a child longer than its parent",
       {
           'Z', 'O', 'Z', 'O', 0, 0, 0, 16,
           'T', 'E', 'S', 'T',
           'N', 'A', 'M', 'E', 0, 0, 0, 100,  // at 12: 100 bytes in a parent with 4 left
           'a', 'b', 0, 0,
       },
       LReadRefusal::Damaged(12)},
      {"bytes too few for a header at the end of the parent",
       {
           'Z', 'O', 'Z', 'O', 0, 0, 0, 7,
           'T', 'E', 'S', 'T',
           'x', 'y', 'z', 0,  // at 12, and the pad
       },
       LReadRefusal::Damaged(12)},
      {"a text without its NUL",
       {
           'Z', 'O', 'Z', 'O', 0, 0, 0, 16,
           'T', 'E', 'S', 'T',
           'N', 'A', 'M', 'E', 0, 0, 0, 3,
           'a', 'b', 'c', 0,  // the text at 20, then the pad
       },
       LReadRefusal::Damaged(20)},
      {"a list item longer than what is left of its chunk",
       {
           'Z', 'O', 'Z', 'O', 0, 0, 0, 18,
           'T', 'E', 'S', 'T',
           'N', 'U', 'M', 'S', 0, 0, 0, 6,
           0, 0, 0, 1,
           0, 2,  // at 24: half an item
       },
       LReadRefusal::Damaged(24)},
      {"a text cut by the end of the file",
       {
           'Z', 'O', 'Z', 'O', 0, 0, 0, 100,
           'T', 'E', 'S', 'T',
           'N', 'A', 'M', 'E', 0, 0, 0, 20,
           'a', 'b', 'c',  // the file ends at 23
       },
       LReadRefusal::Damaged(23)},
      {"a chunk skipped whole that runs past the end",
       {
           'Z', 'O', 'Z', 'O', 0, 0, 0, 100,
           'T', 'E', 'S', 'T',
           'B', 'L', 'O', 'B', 0, 0, 0, 50,  // its data, from 20, is never read
           '1', '2', '3', '4', '5',
       },
       LReadRefusal::Damaged(20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const LReadRefusal found = RefusalOf(c.bytes);
    EXPECT_EQ(found.kind, c.expected.kind);
    EXPECT_EQ(found.offset, c.expected.offset);
  }
}

// A stream that fails says nothing about the content: the refusal stays
// unknown rather than foreign or damaged.
TEST(ReadFaults, AStreamThatFailsLeavesTheRefusalUnknown) {
  const file_test::TempFile file(std::string("ZOZO\0\0\0\x04TEST", 12));
  const int descriptor = open(file.Path().c_str(), O_WRONLY);  // reads fail
  ASSERT_GE(descriptor, 0);
  {
    LReadFaults faults;
    LForkStrm stream(descriptor, 0);
    EXPECT_FALSE(ReadTestForm(stream));
    EXPECT_NE(stream.Error(), 0u);
    EXPECT_EQ(faults.Refusal(), LReadRefusal{});
  }
  close(descriptor);
}

// Scopes see the faults of their own thread while they live, an outer scope
// those of the scopes inside it, and the first fault stays.
TEST(ReadFaults, AScopeKeepsTheFirstFaultOfItsThreadWhileItLives) {
  const Bytes cut = {'Z', 'O', 'Z', 'O', 0, 0, 0, 4, 'T', 'E'};
  const Bytes overrun = {'Z', 'O', 'Z', 'O', 0, 0, 0, 2, 'T', 'E'};
  const auto read = [](const Bytes& bytes) {
    LMemStrm stream{std::span<const uint8_t>(bytes)};
    (void)ReadTestForm(stream);
  };
  read(cut);  // before any scope: kept by none
  LReadFaults outer;
  EXPECT_FALSE(outer.HasDamage());
  std::thread([&] { read(cut); }).join();
  EXPECT_FALSE(outer.HasDamage()) << "another thread's read";
  {
    LReadFaults inner;
    read(overrun);
    EXPECT_EQ(inner.Refusal(), LReadRefusal::Damaged(8));
  }
  read(cut);
  EXPECT_EQ(outer.Refusal(), LReadRefusal::Damaged(8)) << "the first fault stays";
  LReadFaults later;
  EXPECT_EQ(later.Refusal(LReadRefusal{}), LReadRefusal{}) << "a fresh scope gives what the caller says";
}

}  // namespace

}  // namespace read_faults_test
