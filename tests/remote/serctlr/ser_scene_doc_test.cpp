// Serial controller scenes and their document: the edits and what listeners
// hear, the '.dsc' bytes, and what the readers make of short, foreign and
// legacy-encoded chunks.
#include "remote/serctlr/ser_scene_doc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ser_scene_doc_test {

namespace {

using Bytes = std::vector<uint8_t>;
using Heard = std::vector<std::pair<uint32_t, uint32_t>>;

// Listener callback for the documents below. The context is the test's own Heard vector, so it has
// to outlive the registration; the tests remove the same context and function pair before the
// vector goes. From the calls that trigger them, kind 0 is an insertion, 1 a removal, 2 a change
// of a scene's contents and 3 the port or the document's parameters.
void Record(void* context, uint32_t kind, uint32_t index) {
  static_cast<Heard*>(context)->emplace_back(kind, index);
}

// Cuts the result at the stream's length, so any room the buffer has beyond what was written never
// reaches a byte comparison.
Bytes Written(const CSerScnDoc& doc) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  doc.WriteDocFile(stream);
  EXPECT_EQ(stream.Error(), 0u);
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

bool Read(CSerScnDoc& doc, const Bytes& bytes) {
  LMemStrm stream{std::span<const uint8_t>(bytes)};
  return doc.ReadDocFile(stream);
}

CSerScene SceneOf(std::string_view name, std::string_view command, float hold, bool link) {
  CSerScene scene;
  scene.name = LStr(name);
  scene.command = LStr(command);
  scene.hold = hold;
  scene.link = link;
  return scene;
}

// InsertNew returns -1 for a full document, and the cast would turn that into row 4294967295,
// hence the check first. The ASSERT leaves only this helper; the calling test goes on, already
// marked as failed.
void Append(CSerScnDoc& doc, const CSerScene& scene) {
  const int32_t at = doc.InsertNew(doc.Count());
  ASSERT_GE(at, 0);
  doc.SetScene(static_cast<uint32_t>(at), scene);
}

// A document with one scene, as the writer makes it (hand-built from the
// format: every length counts the data only, odd data gets one pad byte).
const uint8_t kOneSceneDoc[] = {
    'Z', 'O', 'Z', 'O', 0x00, 0x00, 0x00, 0x54,  // top chunk, 84 data bytes
    'Q', 'V', 'S', 'C',                          // document type
    'P', 'A', 'R', 'M', 0x00, 0x00, 0x00, 0x08,  //
    0x00, 0x02,                                  // eol: CR LF
    'q', 'v', 'A', 0x00,                         // port
    0x00, 0x01,                                  // escapes on
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0x38,  //
    'S', 'C', 'S', 'S',                          // scene list
    'Z', 'O', 'Z', 'O', 0x00, 0x00, 0x00, 0x2C,  // one scene, 44 data bytes
    'S', 'C', 'S', 'N',                          //
    'N', 'A', 'M', 'E', 0x00, 0x00, 0x00, 0x03,  //
    'O', 'n', 0x00, 0x00,                        // "On", NUL, pad
    'C', 'M', 'N', 'D', 0x00, 0x00, 0x00, 0x05,  //
    'A', 'B', '\n', 'C', 0x00, 0x00,             // "AB\r\nC" written with LF, NUL, pad
    'P', 'A', 'R', 'M', 0x00, 0x00, 0x00, 0x06,  //
    0x3F, 0x00, 0x00, 0x00,                      // hold 0.5 s
    0x00, 0x01,                                  // link
};

// The golden lengths nest, and a pad byte counts in the enclosing chunks but not in its own. The
// scene's 44 is 4 for its type, 12 for the name (8 header, 3 data, 1 pad), 14 for the command and
// 14 for PARM. The list's 56 is 4 plus 52 for that scene with its header, and the top's 84 is 4
// plus 16 for PARM plus 64 for the list.
TEST(SerScnDoc, WritesTheDocumentByteForByte) {
  CSerScnDoc doc;
  doc.SetEol(kSerEolCrLf);
  doc.SetPort("qvA");
  doc.SetEscapes(true);
  Append(doc, SceneOf("On", "AB\r\nC", 0.5f, true));
  EXPECT_EQ(Written(doc), Bytes(std::begin(kOneSceneDoc), std::end(kOneSceneDoc)));

  CSerScnDoc back;
  ASSERT_TRUE(Read(back, Written(doc)));
  EXPECT_EQ(back.Eol(), kSerEolCrLf);
  EXPECT_EQ(back.Port().View(), "qvA");
  EXPECT_TRUE(back.Escapes());
  ASSERT_EQ(back.Count(), 1u);
  EXPECT_EQ(*back.Scene(0), SceneOf("On", "AB\nC", 0.5f, true));  // line ends stored as LF
}

// Holds are stored as the four bytes of the float, so even 0.1 comes back bit for bit and exact
// comparison works. The scene with no name and no command must survive too, without shifting the
// rows after it.
TEST(SerScnDoc, RoundTripKeepsEveryScene) {
  CSerScnDoc doc;
  doc.SetPort(kSerPortOsc);
  Append(doc, SceneOf("Projector on", "PWR ON\nINPUT 2", 3.0f, true));
  Append(doc, SceneOf("", "", 0.0f, false));
  Append(doc, SceneOf("Stück", "/light/1,if,3,0.5", 0.1f, false));
  CSerScnDoc back;
  ASSERT_TRUE(Read(back, Written(doc)));
  ASSERT_EQ(back.Count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(*back.Scene(i), *doc.Scene(i)) << i;
  EXPECT_EQ(back.Port().View(), "OSC");
  // Comparing the bytes as well covers what the loop above does not look at, such as the line end
  // and the escapes setting.
  EXPECT_EQ(Written(back), Written(doc));
}

// Bytes 0x8E and 0xA5 are continuation bytes in UTF-8, so after a plain "f" they cannot be valid
// there. The reader has to give é as C3 A9 and • as E2 80 A2: five characters, eight bytes.
TEST(SerScnDoc, LegacyNamesReadInMacRoman) {
  const Bytes legacy = {
      'Z', 'O', 'Z', 'O', 0, 0, 0, 44, 'Q', 'V', 'S', 'C',  //
      'L', 'I', 'S', 'T', 0, 0, 0, 32, 'S', 'C', 'S', 'S',  //
      'Z', 'O', 'Z', 'O', 0, 0, 0, 20, 'S', 'C', 'S', 'N',  //
      'N', 'A', 'M', 'E', 0, 0, 0, 6,                        //
      'c', 'a', 'f', 0x8E, 0xA5, 0x00,                       // "café•" in Mac OS Roman
  };
  CSerScnDoc doc;
  ASSERT_TRUE(Read(doc, legacy));
  ASSERT_EQ(doc.Count(), 1u);
  EXPECT_EQ(doc.Scene(0)->name.View(), "caf\xC3\xA9\xE2\x80\xA2");
}

TEST(SerScnDoc, AnotherTypeWordIsRefusedAndChangesNothing) {
  CSerScnDoc doc;
  Append(doc, SceneOf("keep", "x", 1.0f, false));
  // Append has just made the document dirty. Clearing that, and adding the listener only
  // afterwards, means anything seen below can come only from the refused reads.
  doc.SetDirty(false);
  Heard heard;
  doc.AddListener(&heard, &Record);
  Bytes other(std::begin(kOneSceneDoc), std::end(kOneSceneDoc));
  other[11] = 'X';  // 'QVSX'
  EXPECT_FALSE(Read(doc, other));
  EXPECT_FALSE(Read(doc, Bytes{}));
  // The header is whole here but only two of the type word's four bytes follow, so there is no
  // type to accept.
  EXPECT_FALSE(Read(doc, Bytes{'Z', 'O', 'Z', 'O', 0, 0, 0, 2, 'Q', 'V'}));
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(doc.IsDirty());
  ASSERT_EQ(doc.Count(), 1u);
  EXPECT_EQ(doc.Scene(0)->name.View(), "keep");
  doc.RemoveListener(&heard, &Record);
}

// Each case reads over a document that already has a port, escapes and one scene. Parameters the
// file lacks keep those old values, but the scenes are replaced in every case: "gone" disappears
// even when the file has no list at all. Text without its closing NUL does not count, so the port
// stays "old" where only "ne" arrives. A file cut off inside a command still reads as true and
// keeps the name that came before it.
TEST(SerScnDoc, ShortAndForeignChunksKeepWhatTheyLack) {
  struct Case {
    const char* what;
    Bytes body;  // after 'QVSC'
    uint32_t eol;
    const char* port;
    bool escapes;
    std::vector<CSerScene> scenes;
  };
  const CSerScene plain = SceneOf("", "", 0.0f, false);
  const Case cases[] = {
      {"parm ends after eol", {'P', 'A', 'R', 'M', 0, 0, 0, 2, 0, 1}, 1, "old", true, {}},
      {"parm ends in the port text", {'P', 'A', 'R', 'M', 0, 0, 0, 4, 0, 2, 'n', 'e'}, 2, "old", true, {}},
      {"second list ignored",
       {'L', 'I', 'S', 'T', 0, 0, 0, 24, 'S', 'C', 'S', 'S', 'Z', 'O', 'Z', 'O', 0, 0, 0, 8, 'S', 'C', 'S', 'N',
        'X', 'X', 'X', 'X', 0, 0, 0, 0,  //
        'L', 'I', 'S', 'T', 0, 0, 0, 16, 'S', 'C', 'S', 'S', 'Z', 'O', 'Z', 'O', 0, 0, 0, 4, 'S', 'C', 'S', 'N'},
       0, "old", true, {plain}},
      {"list of another type skipped, the next one counts",
       {'L', 'I', 'S', 'T', 0, 0, 0, 4, 'S', 'C', 'X', 'X',  //
        'L', 'I', 'S', 'T', 0, 0, 0, 16, 'S', 'C', 'S', 'S', 'Z', 'O', 'Z', 'O', 0, 0, 0, 4, 'S', 'C', 'S', 'N'},
       0, "old", true, {plain}},
      {"item of another type skipped",
       {'L', 'I', 'S', 'T', 0, 0, 0, 28, 'S', 'C', 'S', 'S', 'Z', 'O', 'Z', 'O', 0, 0, 0, 4, 'E', 'Q', 'S', 'N',
        'Z', 'O', 'Z', 'O', 0, 0, 0, 4, 'S', 'C', 'S', 'N'},
       0, "old", true, {plain}},
      {"scene parm with the hold only keeps link 0",
       {'L', 'I', 'S', 'T', 0, 0, 0, 28, 'S', 'C', 'S', 'S', 'Z', 'O', 'Z', 'O', 0, 0, 0, 16, 'S', 'C', 'S', 'N',
        'P', 'A', 'R', 'M', 0, 0, 0, 4, 0x3F, 0x80, 0, 0},
       0, "old", true, {SceneOf("", "", 1.0f, false)}},
      {"cut short inside a scene",
       {'L', 'I', 'S', 'T', 0, 0, 0, 40, 'S', 'C', 'S', 'S', 'Z', 'O', 'Z', 'O', 0, 0, 0, 30, 'S', 'C', 'S', 'N',
        'N', 'A', 'M', 'E', 0, 0, 0, 2, 'A', 0, 'C', 'M', 'N', 'D', 0, 0, 0, 9, 'n', 'o', ' ', 'e'},
       0, "old", true, {SceneOf("A", "", 0.0f, false)}},
  };
  for (const Case& c : cases) {
    CSerScnDoc doc;
    doc.SetPort("old");
    doc.SetEscapes(true);
    Append(doc, SceneOf("gone", "", 0.0f, false));
    Bytes file = {'Z', 'O', 'Z', 'O', 0, 0, 0, 0, 'Q', 'V', 'S', 'C'};
    file.insert(file.end(), c.body.begin(), c.body.end());
    // Only the low byte of the big-endian length is filled in, which is enough while type word and
    // body stay below 256 bytes. The longest body here has 56 bytes and gives 60. A longer case
    // would need the next byte too.
    file[7] = static_cast<uint8_t>(4 + c.body.size());
    ASSERT_TRUE(Read(doc, file)) << c.what;
    EXPECT_EQ(doc.Eol(), c.eol) << c.what;
    EXPECT_EQ(doc.Port().View(), c.port) << c.what;
    EXPECT_EQ(doc.Escapes(), c.escapes) << c.what;
    ASSERT_EQ(doc.Count(), c.scenes.size()) << c.what;
    for (uint32_t i = 0; i < doc.Count(); ++i) EXPECT_EQ(*doc.Scene(i), c.scenes[i]) << c.what;
  }
}

TEST(SerScnDoc, ReadingTellsListenersEveryRemovalAndInsertion) {
  CSerScnDoc doc;
  Append(doc, SceneOf("old", "", 0.0f, false));
  Heard heard;
  doc.AddListener(&heard, &Record);
  CSerScnDoc source;
  Append(source, SceneOf("a", "", 0.0f, false));
  Append(source, SceneOf("b", "", 0.0f, false));
  ASSERT_TRUE(Read(doc, Written(source)));
  // The old scene goes first, then the parameters are announced, then each new scene gives an
  // insertion followed by a change at the same row. A listener told of the insertion hears again
  // once the contents are in.
  EXPECT_EQ(heard, (Heard{{1, 0}, {3, 0}, {0, 0}, {2, 0}, {0, 1}, {2, 1}}));
  doc.RemoveListener(&heard, &Record);
}

TEST(SerScnDoc, EditsNotifyOnlyRealChanges) {
  CSerScnDoc doc;
  Heard heard;
  doc.AddListener(&heard, &Record);
  // LastHold is shared by all documents, and a new scene takes its hold from it. It is put back to
  // 0 straight after the insertion so that later tests do not start with 0.7.
  CSerScnDoc::LastHold() = 0.7f;
  EXPECT_EQ(doc.InsertNew(5), 0);  // clamped to the end
  CSerScnDoc::LastHold() = 0.0f;
  EXPECT_FLOAT_EQ(doc.Scene(0)->hold, 0.7f);
  doc.SetDirty(false);
  // These calls set what the document already holds, the last one names a row past the end, and
  // none may mark it dirty or reach the listener.
  doc.SetName(0, "");
  doc.SetHold(0, 0.7f);
  doc.SetLink(0, false);
  doc.SetEol(kSerEolCr);
  doc.SetEscapes(false);
  doc.Remove(1);
  EXPECT_FALSE(doc.IsDirty());
  doc.SetPort("");  // the same text still tells the engine to reopen
  doc.SetCommand(0, "x");
  // Unlike the single setters, SetScene does not compare first: storing the same scene again still
  // notifies, which is the second {2, 0} in the expected list.
  doc.SetScene(0, *doc.Scene(0));
  doc.SetEol(kSerEolLf);  // tells nobody
  EXPECT_TRUE(doc.IsDirty());
  EXPECT_EQ(heard, (Heard{{0, 0}, {3, 0}, {2, 0}, {2, 0}}));
  doc.RemoveListener(&heard, &Record);
}

// The target counts gaps between rows before anything moves. From 2 to 5 puts "c" in the gap
// before "f", so it ends at row 4. Gaps 1 and 2 both touch row 1, so moving it there changes
// nothing. A gap past the end means the end, and a source past the end does nothing.
TEST(SerScnDoc, MoveTakesAGapIndex) {
  struct Case {
    uint32_t from, to;
    const char* order;
  };
  for (const Case c : {Case{2, 5, "abdecf"}, Case{5, 2, "abfcde"}, Case{1, 2, "abcdef"}, Case{1, 1, "abcdef"},
                       Case{0, 99, "bcdefa"}, Case{9, 0, "abcdef"}}) {
    CSerScnDoc doc;
    for (char name : std::string_view("abcdef")) Append(doc, SceneOf(std::string_view(&name, 1), "", 0, false));
    doc.Move(c.from, c.to);
    std::string order;
    for (uint32_t i = 0; i < doc.Count(); ++i) order += doc.Scene(i)->name.View();
    EXPECT_EQ(order, c.order) << c.from << " to " << c.to;
  }
}

// A refusal returns -1 and leaves the count alone, even for an insertion at the front.
TEST(SerScnDoc, AFullDocumentRefusesAnotherScene) {
  CSerScnDoc doc;
  for (uint32_t i = 0; i < CSerScnDoc::kMaxScenes; ++i) ASSERT_GE(doc.InsertNew(i), 0);
  EXPECT_EQ(doc.InsertNew(0), -1);
  EXPECT_EQ(doc.Count(), CSerScnDoc::kMaxScenes);
}

// Offset 40 skips the top header and type (12 bytes), PARM (16) and the list's header and type
// (12). The 52 bytes left are the scene item alone, so the clipboard and the document share one
// form.
TEST(SerScnDoc, SceneItemIsTheClipboardForm) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm out(buffer);
  CSerScnDoc::WriteScene(out, SceneOf("On", "AB\r\nC", 0.5f, true));
  // The scene item inside the golden document, from its 'ZOZO' on.
  const Bytes expected(std::begin(kOneSceneDoc) + 40, std::end(kOneSceneDoc));
  EXPECT_EQ(Bytes(buffer.Data(), buffer.Data() + out.Length()), expected);

  CSerScene scene;
  LMemStrm in{std::span<const uint8_t>(expected)};
  ASSERT_TRUE(CSerScnDoc::ReadScene(in, scene));
  EXPECT_EQ(scene, SceneOf("On", "AB\nC", 0.5f, true));
  CSerScene untouched = SceneOf("x", "y", 1.0f, true);
  LMemStrm whole{std::span<const uint8_t>(kOneSceneDoc)};
  // Both items open with the same 'ZOZO', so only the type word after the length tells them apart.
  // The refusal must come before any field of the target is written.
  EXPECT_FALSE(CSerScnDoc::ReadScene(whole, untouched));  // a document is no scene
  EXPECT_EQ(untouched, SceneOf("x", "y", 1.0f, true));
}

TEST(SerScnDoc, LineEndBytes) {
  EXPECT_EQ(SerEolBytes(kSerEolCr), "\r");
  EXPECT_EQ(SerEolBytes(kSerEolLf), "\n");
  EXPECT_EQ(SerEolBytes(kSerEolCrLf), "\r\n");
  // A value outside the three known ones falls back to CR.
  EXPECT_EQ(SerEolBytes(7), "\r");
}

}  // namespace

}  // namespace ser_scene_doc_test
