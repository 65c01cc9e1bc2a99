/*
 * Checks the chunk form of a console's channel modes, fader levels, settings and scenes by writing
 * a known model, reading it back and comparing bytes, values and host calls. Fill() builds the
 * model the golden file holds. Write() puts the chunks into a parent chunk and cuts the parent's
 * header off again; Read() builds such a parent around given bytes and returns the steps a
 * RecordingHost saw. Chunk() packs single chunks by hand for data that is short, too long or out
 * of range. Records and controls travel separately, so a byte comparison needs both filled first.
 */
#include "console/persist/console_chunks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/persist/console_controls.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/four_cc.h"
#include "foundation/records/chunk_dump.h"
#include "foundation/records/chunk_format.h"
#include "tests/support/chunk_support.h"
#include "tests/support/console_support.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace console_chunks_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Without the environment variable the path starts at the current directory, so the tests then
// have to run from the top of the source tree.
std::string SourcePath(const std::string& relative) {
  const char* const root = std::getenv("QUORVANE_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + relative;
}

// console_chunks.bin was written by hand from the chunk layout with a few
// lines of Python's struct module (no code of ours involved): channel 1 in
// mode 1 and channel 3 in mode 2; group 0 levels 255, 128 on channels 1, 2;
// group 1 level 7 on channel 512; the settings of Controls() and State()
// below with the scene file "file:///Root/tmp/show.dms"; one scene "1"
// "Open" (fades 2.5, wait 10, channel 1 at 255); an empty 'SELS'; and the
// window's 'DMUI' 10, 20, 300, 400. tests/support/chunk_dump.py prints its
// tags: EXCL 512, FDRP 1024, FDRS 1024, CNSL 116, ZOZO [DMXS], SELS 0, DMUI 8.
constexpr const char* kGolden = "tests/console/persist/console_chunks.bin";
// A chunk header takes 8 bytes, a four-letter tag and a 32-bit size, and 'DMUI' holds four
// two-byte numbers: 8 + 8 = 16.
constexpr size_t kDmuiSize = 16;  // the window's chunk at the end

// These values are part of the golden file. Changing one here without changing the file breaks the
// byte comparisons below.
SCslControls Controls() {
  SCslControls c;
  c.master_slider = 200;
  c.bypass = true;
  c.auto_load = true;
  c.auto_fade = true;
  c.xfade_slider = 128;
  c.up_delay = 0.5f;
  c.up_fade = 2.5f;
  c.down_delay = 0.0f;
  c.down_fade = 3.0f;
  c.link = true;
  c.number_mode = true;
  c.auto_step = true;
  c.master_type = 2;
  c.dual_crossfader = true;
  c.sub_xfade_slider = 64;
  c.master_slot = 1;
  c.main_xfade_slot = 2;
  c.sub_xfade_slot = 3;
  c.scene_mix_slot = 4;
  c.command_input_shown = true;
  c.scene_file = LStr("file:///Root/tmp/show.dms");
  c.wait = 10.0f;
  c.automatic_slot = 5;
  c.automatic_toggle = true;
  return c;
}

struct Console : console_test::ConsoleRecords {

  // The golden file's model.
  void Fill() {
    // The state counts channels from 0, so index 0 is the channel 1 of the golden file's
    // description and index 511 is channel 512.
    state.SetChannelMode(nullptr, 0, 1);
    state.SetChannelMode(nullptr, 2, 2);
    state.SetGroupLevel(nullptr, 0, 0, 255);
    state.SetGroupLevel(nullptr, 0, 1, 128);
    state.SetGroupLevel(nullptr, 1, 511, 7);
    LRecRef root(state.Root());
    root.SetI32(nullptr, kCslSliderHeight, 3);
    root.SetU8(nullptr, kCslShowNames, 1);
    root.SetU8(nullptr, kCslUseWait, 1);
    root.SetI32(nullptr, kCslChannelCount, 24);
    const auto n = static_cast<uint32_t>(scenes.AppendNew(nullptr));
    scenes.SetNumber(nullptr, n, "1");
    scenes.SetName(nullptr, n, "Open");
    scenes.SetUpFade(nullptr, n, 2.5f);
    scenes.SetDownFade(nullptr, n, 2.5f);
    scenes.SetUpDelay(nullptr, n, 0.0f);
    scenes.SetDownDelay(nullptr, n, 0.0f);
    scenes.SetWait(nullptr, n, 10.0f);
    scenes.SetLink(nullptr, n, 0);
    // Scene levels count channels from 1, unlike the group levels above: this is channel 1, not
    // channel 2.
    scenes.SetLevel(nullptr, n, 1, 255);
    controls = Controls();
  }

  // The chunks as the window writes them, without its 'DMUI'.
  Bytes Write() {
    // The buffer is declared outside the stream's scope because the bytes are copied out of it
    // after the stream has gone.
    LGrowBuffer<uint8_t> buffer;
    uint64_t length = 0;
    {
      LMemStrm out(buffer);
      {
        // The writer has its own scope so that the parent chunk is finished before the stream's
        // length is taken.
        LChunkWriter parent(out, FourCC("MDUI"));
        WriteConsoleChunks(parent, context, controls, nullptr);
      }
      length = out.Length();
    }
    // Skips the 8 bytes of the parent's tag and size, which leaves the inner chunks alone, the
    // form that Read() takes and the golden file has.
    return Bytes(buffer.Data() + 8, buffer.Data() + length);
  }

  // Belongs to the test rather than to the shared records, and is handed to the reader and the
  // writer beside the context.
  SCslControls controls;
};

// Turns each callback into a line of text, so one vector comparison checks which calls came, in
// what order and with what data.
class RecordingHost final : public CConsoleChunkHost {
 public:
  explicit RecordingHost(const SCslControls& controls) : m_controls(controls) {}
  // Notes the master slider as it stands during the call. This shows that the settings were
  // already in the controls when the host was told, which a check after the read could not tell.
  void AfterSettings() override { steps.push_back("settings master " + std::to_string(m_controls.master_slider)); }
  void OtherChunk(LChunkReader& chunk) override {
    steps.push_back("other " + std::to_string(chunk.Tag()) + " " + std::to_string(chunk.Remaining()));
  }
  void AfterChunks() override { steps.push_back("end"); }
  std::vector<std::string> steps;

 private:
  // A reference, not a copy: the reader changes these controls while the host is in use, and a
  // copy would keep showing the values from before the read.
  const SCslControls& m_controls;
};

// Reads `inner` as the chunks of a console inside its module chunk.
std::vector<std::string> Read(Console& console, const Bytes& inner, const LStr& document = LStr()) {
  Bytes parent = {'M', 'D', 'U', 'I'};
  const auto n = static_cast<uint32_t>(inner.size());
  // Sizes are stored with the high byte first: 616 bytes give 00 00 02 68.
  for (const int shift : {24, 16, 8, 0}) parent.push_back(static_cast<uint8_t>(n >> shift));
  parent.insert(parent.end(), inner.begin(), inner.end());
  LMemStrm in(std::span<const uint8_t>(parent.data(), parent.size()));
  LChunkReader chunk(in);
  RecordingHost host(console.controls);
  ReadConsoleChunks(chunk, console.context, console.controls, nullptr, host, document);
  return host.steps;
}

// The size field counts the data only. Data of odd length gets one zero byte after it, so three
// bytes of data take 8 + 3 + 1 = 12 bytes and the next chunk starts at an even offset.
Bytes Chunk(const char* tag, const Bytes& data) {
  Bytes out(tag, tag + 4);
  const auto n = static_cast<uint32_t>(data.size());
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(n >> shift));
  out.insert(out.end(), data.begin(), data.end());
  if (n % 2) out.push_back(0);
  return out;
}

TEST(ConsoleChunks, WritesTheGoldenChunksInOrder) {
  const std::string text = file_test::ReadFile(SourcePath(kGolden));
  const Bytes golden(text.begin(), text.end());
  ASSERT_GT(golden.size(), kDmuiSize);
  Console console;
  console.Fill();
  // Write() makes no 'DMUI', so the golden file's last 16 bytes are left out of the comparison.
  EXPECT_EQ(console.Write(), Bytes(golden.begin(), golden.end() - kDmuiSize));

  // The independent dumper sees the tags in the order a reader expects.
  std::string ours;
  // Both outlines describe the golden file itself: one comes from DumpChunks, the other from the
  // script. The written bytes were compared just above.
  DumpChunks(golden, ours);
  EXPECT_EQ(chunk_test::OutlineTags(ours), chunk_test::OutlineTags(chunk_test::ScriptOutline(SourcePath(kGolden))));
  // Cutting at the first indented LIST line keeps the top-level chunks, whose sizes are checked
  // along with their order.
  EXPECT_EQ(ours.substr(0, ours.find("  LIST")), "EXCL 512\nFDRP 1024\nFDRS 1024\nCNSL 116\nZOZO 616 [DMXS]\n");
}

TEST(ConsoleChunks, ReadsEverythingBackAndWritesTheSameBytes) {
  const std::string text = file_test::ReadFile(SourcePath(kGolden));
  Console console;
  // A value that differs from the stored 4, so the check below fails if the reader leaves the slot
  // alone.
  console.controls.scene_mix_slot = 9;
  const auto steps = Read(console, Bytes(text.begin(), text.end()));
  // 'DMUI' is not read with the console's own chunks but handed to the host, with its 8 data bytes
  // still unread. It comes after the settings and before the end.
  EXPECT_EQ(steps, (std::vector<std::string>{"settings master 200",
                                             "other " + std::to_string(FourCC("DMUI")) + " 8", "end"}));
  EXPECT_EQ(console.state.GetChannelMode(2), 2);
  EXPECT_EQ(console.state.GetGroupLevel(1, 511), 7);
  EXPECT_EQ(console.state.ChannelCount(), 24u);
  EXPECT_EQ(console.controls.scene_mix_slot, 4u);
  EXPECT_FLOAT_EQ(console.controls.down_fade, 3.0f);
  ASSERT_EQ(console.scenes.Count(), 1u);
  EXPECT_EQ(console.scenes.Scene(0)->GetString(kScnName).View(), "Open");
  // The stored scene file names nothing on this machine: the console has none.
  EXPECT_TRUE(console.controls.scene_file.IsEmpty());
  // Reading emptied the scene file, and its text is part of 'CNSL'. It has to be put back or the
  // rewritten chunk would be shorter than the golden one.
  console.controls.scene_file = Controls().scene_file;
  EXPECT_EQ(console.Write(), Bytes(text.begin(), text.end() - kDmuiSize));
}

// Each case starts from a new console, so the expected values that a chunk does not hold are the
// ones a console starts with, such as master 256 and 512 channels.
TEST(ConsoleChunks, ShortOrOddChunksSetWhatTheyHoldWithinBounds) {
  struct Case {
    const char* what;
    Bytes chunks;
    uint32_t master;
    uint32_t master_type;
    uint32_t master_slot;
    uint32_t channels;
    uint8_t separate_fade;
  };
  const Bytes kSettingsTo = {0x00, 0x64, 0x00, 0x01};  // master 100, bypass
  // Built item by item in the order of the settings chunk: 0x03E7 is 999 and 0x0258 is 600. The
  // master slider is held to its top, 256, while master type 7 and slot 600 both read as 0 rather
  // than as the nearest allowed value. The separate fade ends at 2.
  Bytes full_but_bad = {0x03, 0xE7};                   // master 999
  for (int i = 0; i < 7; ++i) full_but_bad.insert(full_but_bad.end(), {0, 0});
  for (int i = 0; i < 4; ++i) full_but_bad.insert(full_but_bad.end(), {0, 0, 0, 0});
  for (int i = 0; i < 12; ++i) full_but_bad.insert(full_but_bad.end(), {0, 0});
  full_but_bad.insert(full_but_bad.end(), {0x00, 0x07, 0, 0, 0, 0});  // master type 7, dual, sub slider
  full_but_bad.insert(full_but_bad.end(), {0x02, 0x58, 0, 1, 0, 1, 0, 1, 0, 0});  // master slot 600
  full_but_bad.insert(full_but_bad.end(), {'x', 0});                              // scene file "x"
  full_but_bad.insert(full_but_bad.end(), {0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x27, 0x0F, 0, 5});
  const Case cases[] = {
      {"master only", Chunk("CNSL", {0x00, 0x64}), 100, 0, 0, 512, 0},
      {"cut inside an item", Chunk("CNSL", {0x00, 0x64, 0x00}), 100, 0, 0, 512, 0},
      {"cut before the scene file", Chunk("CNSL", kSettingsTo), 100, 0, 0, 512, 0},
      {"out of range", Chunk("CNSL", full_but_bad), 256, 0, 0, 512, 2},
      {"empty", Chunk("CNSL", {}), 256, 0, 0, 512, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Console console;
    const auto steps = Read(console, c.chunks);
    // The first step is the settings call even for an empty chunk, so a host may count on it
    // whenever a settings chunk is present.
    EXPECT_EQ(steps.front(), "settings master " + std::to_string(c.master));  // the steps follow a short chunk too
    EXPECT_EQ(console.controls.master_type, c.master_type);
    EXPECT_EQ(console.controls.master_slot, c.master_slot);
    EXPECT_EQ(console.state.ChannelCount(), c.channels);
    EXPECT_EQ(console.state.Root()->GetU8(kCslSeparateFade), c.separate_fade);
  }

  // Arrays: entries past 512 are ignored, a short one leaves the rest.
  Console console;
  // Channel index 2 lies just past the two levels stored below, so its 99 shows whether a short
  // array clears the rest.
  console.state.SetGroupLevel(nullptr, 0, 2, 99);
  const Bytes modes(600, 3);
  // Each level takes two bytes and only the low one counts: 0x0110 gives 0x10, not a level held to
  // 255.
  const Bytes levels = {0x01, 0x10, 0x00, 0x20};  // low bytes 0x10, 0x20
  // The lambda runs at once and joins both chunks, so that a single read meets the overlong array
  // first and the short one after it.
  Read(console, [&] {
    Bytes all = Chunk("EXCL", modes);
    const Bytes main = Chunk("FDRP", levels);
    all.insert(all.end(), main.begin(), main.end());
    return all;
  }());
  EXPECT_EQ(console.state.GetChannelMode(511), 3);
  EXPECT_EQ(console.state.GetGroupLevel(0, 0), 0x10);
  EXPECT_EQ(console.state.GetGroupLevel(0, 1), 0x20);
  EXPECT_EQ(console.state.GetGroupLevel(0, 2), 99);
}

// The stored location wins while its file exists. Otherwise the file's last name is tried in the
// document's folder, and if that fails too, or there is no document, the scene file ends up empty.
TEST(ConsoleChunks, ASceneFileThatMovedIsFoundBesideTheDocument) {
  file_test::TempTree tree;
  tree.WriteFile("shows/show.dms", "x");
  tree.WriteFile("elsewhere/other.dms", "x");
  const LStr document = tree.Location("shows/list.dml");
  struct Case {
    const char* what;
    LStr stored;
    LStr document;
    LStr expected;
  };
  // In the last case %2E%2E stands for two dots. Joined to the document's folder it would name the
  // folder above, which does exist, so the name has to be refused and not merely looked up.
  const Case cases[] = {
      {"still there", tree.Location("elsewhere/other.dms"), document, tree.Location("elsewhere/other.dms")},
      {"moved beside the document", LStr("file:///Root/gone/show.dms"), document, tree.Location("shows/show.dms")},
      {"nowhere", LStr("file:///Root/gone/nothing.dms"), document, LStr()},
      {"no document", LStr("file:///Root/gone/show.dms"), LStr(), LStr()},
      {"climbing name", LStr("file:///Root/gone/%2E%2E"), document, LStr()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The writer stores the location as it is, even when nothing is there; the search happens on
    // reading. A second console reads, so the result can only come from the chunks.
    Console writer;
    writer.controls.scene_file = c.stored;
    const Bytes chunks = writer.Write();
    Console reader;
    Read(reader, chunks, c.document);
    EXPECT_EQ(reader.controls.scene_file, c.expected);
  }
}

TEST(ConsoleChunks, SeparateFadeWritesTheWholeSceneRecord) {
  Console console;
  console.Fill();
  LRecRef(console.state.Root()).SetU8(nullptr, kCslSeparateFade, 1);
  // Gives channel 6 a fade time of its own, data that has to survive the trip through the chunks
  // below.
  LRecRef(CSceneHandle(console.scenes.Scene(0)).GetOrAddChanTiming(nullptr, 6)).SetFloat(nullptr, kSctUpFade, 4.5f);
  const Bytes chunks = console.Write();
  std::string outline;
  DumpChunks(chunks, outline);
  std::vector<std::string> top;
  for (const std::string& tag : chunk_test::OutlineTags(outline)) {
    // Nested tags are indented in the outline, so a tag without a leading space is a top-level
    // chunk.
    if (tag[0] != ' ') top.push_back(tag);
  }
  EXPECT_EQ(top, (std::vector<std::string>{"EXCL", "FDRP", "FDRS", "CNSL", "ZOZO"}));
  // The fuller record sits inside the usual chunks: the top-level list stays as it was, and the
  // new form type shows up only deeper in the outline.
  EXPECT_NE(outline.find("[CSNS]"), std::string::npos) << outline;

  Console reader;
  Read(reader, chunks);
  ASSERT_EQ(reader.scenes.Count(), 1u);
  const LRec* times = CSceneHandle(reader.scenes.Scene(0)).FindChanTiming(6);
  // Has to stop the test here, because the next line reads through the pointer.
  ASSERT_NE(times, nullptr);
  EXPECT_FLOAT_EQ(times->GetFloat(kSctUpFade), 4.5f);
  EXPECT_EQ(reader.state.Root()->GetU8(kCslSeparateFade), 1);
}

}  // namespace

}  // namespace console_chunks_test
