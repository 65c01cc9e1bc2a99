// The equipment document: its bytes against a golden file made by hand,
// write/read round trips, how saved tracks land on a changed fixture
// definition, and what damaged or foreign input does to the scene set.
#include "equipment/document/eq_document.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "equipment/definitions/eq_ctl_channel_map.h"
#include "equipment/document/eq_record_forms.h"
#include "equipment/effects/eq_effect_ref.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_merge_records.h"
#include "equipment/model/eq_scn_set.h"
#include "engine/selsets/sel_set_list.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_dump.h"
#include "foundation/records/chunk_format.h"
#include "tests/support/chunk_support.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_document_test {
namespace {

using Bytes = std::vector<uint8_t>;

// The scene set is constructed with a work lock; the tests here start no threads, so taking and
// releasing it can do nothing.
class FreeLock final : public CEqWorkLock {
 public:
  void Lock() override {}
  void Unlock() override {}
};

// A scene set with its own lock.
struct Set {
  explicit Set(CEqCtlChannelMap map) : set(lock, std::move(map)) {}
  // Members are initialized in the order they are declared, so the lock exists before the set is
  // built with it, and it is destroyed after the set. Swapping these two lines would hand the set
  // an unconstructed lock.
  FreeLock lock;
  CEqScnSet set;
};

// Pan on channels 1 and 2 (16 bits), dimmer on channel 3 (8 bits).
CEqCtlChannelMap SpotMap() { return {{1, 2, 1}, {3, 1, 1}}; }

std::string SourcePath(const std::string& relative) {
  // Without the variable the path is taken from the working directory: kGolden becomes
  // "./tests/equipment/document/two_spots.dme.hex".
  const char* const root = std::getenv("QUORVANE_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + relative;
}

// The bytes of a hex text file: hexadecimal digits, '#' starting a comment.
Bytes FromHexText(const std::string& text) {
  Bytes bytes;
  std::string digits;
  bool comment = false;
  for (const char c : text) {
    // A comment ends with its line. The flag has to be cleared here, or the first '#' would
    // swallow the rest of the file.
    if (c == '\n') comment = false;
    if (c == '#') comment = true;
    // Letters a to f inside comment words would pass as digits, hence the test of the flag.
    // Outside comments, spaces and other characters are dropped, so digits may be grouped freely.
    if (!comment && std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  // Two digits make a byte, high digit first: "0a ff" gives 10 and 255. A lone digit left at the
  // end is dropped without an error; the size check in the golden test would notice a lost byte.
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

Bytes Write(const CEqDocHeader& header, const CEqScnSet& set, const CSelSetList* sets = nullptr) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  WriteEquipmentDoc(stream, header, set, sets);
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
  // Bytes does not allow.
  EXPECT_EQ(stream.Error(), 0u);
  // The end of the document comes from the stream's length, not from the size of the buffer.
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

bool Read(const Bytes& bytes, CEqDocHeader& header, CEqScnSet& set) {
  // The braces matter: with parentheses this line would declare a function taking a parameter
  // called `bytes`.
  LMemStrm stream{std::span<const uint8_t>(bytes)};
  return ReadEquipmentDoc(stream, header, set);
}

// The document of the golden file, built through the model's edits.
void BuildTwoSpots(CEqDocHeader& header, CEqScnSet& set) {
  // The assertions below return from this helper and not from the calling test, so a failed step
  // shows up again later as differing bytes.
  header.equipment_id = "Spot";
  header.template_name = "spot-2";
  // The length counts the start code at index 0, so 4 means the start code and three slots.
  header.frame.SetLength(4);
  header.frame[1] = 0xff;
  header.frame[2] = 0x80;
  header.frame[3] = 0x00;
  set.SetCommon(true);
  // Index -1 appends, and the returned value is the new instrument's index. The last argument is
  // its start address.
  ASSERT_EQ(set.AddInstrument(nullptr, -1, 1), 0);
  ASSERT_EQ(set.AddInstrument(nullptr, -1, 10), 1);
  set.SetInstrumentName(nullptr, 0, "Left");
  // The steps below are addressed by scene, instrument, control and step index. Instrument 1 gets
  // none, so the file also carries empty tracks.
  ASSERT_EQ(set.InsertScene(nullptr, 0, set.NewScene()), 0);
  set.SetSceneName(nullptr, 0, "Intro");
  set.SetSceneLoop(nullptr, 0, true);
  set.SetSceneMark(nullptr, 0, 2);
  // Control 0 is the 16-bit pan, so 32768 needs both of its bytes. A step value holds level, delay
  // and fade, the times in tenths of a second: no delay and a fade of 2.0 s.
  ASSERT_TRUE(set.SetStep(nullptr, 0, 0, 0, 0, CEqStepValue{32768, 0, 20}));
  // Control 1 is the 8-bit dimmer. Its 200 is stored widened to 16 bits, 200 * 257 = 51400, which
  // is 0xc8 twice in the file.
  ASSERT_TRUE(set.SetStep(nullptr, 0, 0, 1, 0, CEqStepValue{200, 1, 0}));
  // The three floats are delay, transition and frequency; 90 is the phase, 30 the depth and the
  // last 1 the form.
  set.SetLfo(nullptr, 0, 0, 0, CEqLfoValue{0.5f, 1.0f, 2.0f, 90, 30, 50, 1});
}

// The golden file two_spots.dme.hex was written by hand from the field tables
// of the document, its chunk lengths added up by hand: one fixture of a
// 16-bit pan and an 8-bit dimmer, two instruments, one scene.
constexpr const char* kGolden = "tests/equipment/document/two_spots.dme.hex";

TEST(EqDocument, WritesTheGoldenFileAndReadsItBackToTheSameBytes) {
  const Bytes golden = FromHexText(file_test::ReadFile(SourcePath(kGolden)));
  // A golden file that is missing, cut or badly edited stops the test here, before two unequal
  // byte lists are compared.
  ASSERT_EQ(golden.size(), 544u);
  Set built(SpotMap());
  CEqDocHeader header;
  BuildTwoSpots(header, built.set);
  // Comparing with bytes made by hand tests the writer without the reader. A fault that both
  // shared would pass a plain round trip.
  EXPECT_EQ(Write(header, built.set), golden);

  Set read(SpotMap());
  CEqDocHeader read_header;
  // The input is the hand-made file and not the output of Write, so the reader is tested on its
  // own too.
  ASSERT_TRUE(Read(golden, read_header, read.set));
  EXPECT_EQ(read_header.equipment_id.View(), "Spot");
  EXPECT_EQ(read_header.template_name.View(), "spot-2");
  EXPECT_EQ(read_header.frame.Length(), 4u);
  EXPECT_EQ(read_header.frame[2], 0x80);
  ASSERT_EQ(read.set.InstrumentCount(), 2u);
  EXPECT_EQ(read.set.Instrument(1)->Base(), 10);
  EXPECT_EQ(read.set.Instrument(0)->Name().View(), "Left");
  EXPECT_TRUE(read.set.Common());
  ASSERT_EQ(read.set.SceneCount(), 1u);
  const CEqScene& scene = *read.set.Scene(0);
  EXPECT_EQ(scene.Name().View(), "Intro");
  EXPECT_TRUE(scene.Loop());
  EXPECT_EQ(scene.Mark(), 2u);
  ASSERT_EQ(scene.Track(0, 1)->StepCount(), 1u);
  EXPECT_EQ(scene.Track(0, 1)->Step(0)->Value(), (CEqStepValue{200, 1, 0})) << "the 8-bit level narrowed back";
  EXPECT_EQ(scene.Track(0, 0)->Step(0)->Value(), (CEqStepValue{32768, 0, 20}));
  EXPECT_EQ(scene.Track(0, 0)->Lfo().Value(), (CEqLfoValue{0.5f, 1.0f, 2.0f, 90, 30, 50, 1}));
  // Nothing was set on instrument 1, yet its tracks exist and are empty.
  EXPECT_EQ(scene.Track(1, 1)->StepCount(), 0u);
  // Writing again what was read catches a field the reader drops and the checks above do not look
  // at.
  EXPECT_EQ(Write(read_header, read.set), golden);
}

TEST(EqDocument, TheGoldenFileShowsTheSameTagTreeToTheScriptAndToTheDumper) {
  const Bytes golden = FromHexText(file_test::ReadFile(SourcePath(kGolden)));
  file_test::TempTree folder;
  // The script works on a file given by its path while DumpChunks takes bytes, so the same golden
  // bytes are put on disk for it.
  folder.WriteFile("two_spots.dme", std::string(golden.begin(), golden.end()));
  const std::string path = folder.Path("two_spots.dme");
  std::string ours;
  DumpChunks(golden, ours);
  const std::string theirs = chunk_test::ScriptOutline(path);
  // Without output from the script there is nothing to compare, so the test stops here.
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(chunk_test::OutlineTags(ours), chunk_test::OutlineTags(theirs));
  // The fixed count rules out that the outlines agree merely because both lost the same tags.
  EXPECT_EQ(chunk_test::OutlineTags(theirs).size(), 36u);
}


// An effect text with two numeric parameters (defaults 1 and 2).
constexpr const char* kChase =
    "effect: { calc: \"OUT[0]=IN[0];\"; controls: DIMMER };\n"
    "controls: { name: Speed; arg: 0; ini: 1 }, { name: Size; arg: 1; ini: 2 };\n";

TEST(EqDocument, ARoundTripOfInstrumentsScenesAnEffectAndLfosIsByteIdentical) {
  RegisterSelSetSchemas();
  Set built(SpotMap());
  CEqScnSet& set = built.set;
  CEqDocHeader header;
  header.equipment_id = "Wash";
  header.template_name = "wash";
  // The longest frame: the start code and 512 slots.
  header.frame.SetLength(513);
  // The loop leaves the start code alone. The cast wraps the index, so slot 255 holds 255, slot
  // 256 holds 0 and slot 300 holds 44.
  for (uint32_t i = 1; i < 513; ++i) header.frame[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(set.AddInstrument(nullptr, -1, 1), 0);
  ASSERT_EQ(set.AddInstrument(nullptr, -1, 20), 1);
  set.SetInstrumentName(nullptr, 1, "Right");
  std::unique_ptr<CEqEffect> chase = ParseEffect("Wave Test", kChase);
  ASSERT_NE(chase, nullptr);
  ASSERT_EQ(set.InsertEffect(nullptr, 0, std::move(chase)), 0);
  // The instruments are given out of order on purpose: a reader or writer that sorted them would
  // give {0, 1} and fail below.
  const uint16_t both[] = {1, 0};
  set.SetEffectInstruments(nullptr, 0, both);
  // An effect read without this setting comes back active, as the placeholder test shows, so only
  // the inactive state proves that the field travels.
  set.SetEffectActive(nullptr, 0, false);
  for (size_t s = 0; s < 3; ++s) {
    ASSERT_EQ(set.InsertScene(nullptr, s, set.NewScene()), static_cast<int32_t>(s));
    set.SetSceneName(nullptr, s, "Scene " + std::to_string(s));
    set.SetSceneMark(nullptr, s, static_cast<uint32_t>(s));
    // Parameter 1 of effect 0 gets 0, 0.25 and 0.5 in the three scenes. These fractions are exact
    // in binary, so scene 2 can be compared with == below.
    set.SetEffectValue(nullptr, s, 0, 1, 0.25f * static_cast<float>(s));
    for (size_t u = 0; u < 2; ++u) {
      for (size_t k = 0; k < 2; ++k) {
        // The number of steps runs from none, in scene 0 on instrument 0, to three, in scene 2 on
        // instrument 1. With i rising from 0, a step is set just past the last one, which appends
        // it.
        for (size_t i = 0; i < s + u; ++i) {
          // Levels differ by scene, instrument or step, so mixed-up tracks show. Pan goes up to
          // 1000 * 3 + 1 = 3001 and needs 16 bits; the dimmer goes up to 50 * 2 + 2 = 102 and
          // stays within 8.
          const auto level = static_cast<uint16_t>(k == 0 ? 1000 * (i + 1) + u : 50 * i + s);
          // 9999 tenths is the longest time the step reader lets through, so the fade must come
          // back unclamped.
          ASSERT_TRUE(set.SetStep(nullptr, s, u, k, i, CEqStepValue{level, static_cast<uint16_t>(i), 9999}));
        }
        // Phase depends on the control, depth on the instrument, delay and form on the scene, so
        // an LFO that lands on the wrong track changes the bytes. The values stay inside the
        // reader's limits: phase up to 359, depth up to 100, form up to 2.
        set.SetLfo(nullptr, s, u, k, CEqLfoValue{0.1f * static_cast<float>(s), 2.0f, 0.5f, static_cast<uint16_t>(45 * k),
                                               static_cast<uint8_t>(10 * u), 25, static_cast<uint16_t>(s % 3)});
      }
    }
  }
  CSelSetList sets(nullptr);
  ASSERT_EQ(sets.InsertNew(-1), 0);
  sets.SetName(0, "Front");

  const Bytes once = Write(header, set, &sets);
  Set read(SpotMap());
  CEqDocHeader read_header;
  CSelSetList read_sets(nullptr);
  // Read() passes no selection set list, so this test opens the stream itself.
  LMemStrm stream{std::span<const uint8_t>(once)};
  ASSERT_TRUE(ReadEquipmentDoc(stream, read_header, read.set, &read_sets));
  ASSERT_EQ(read.set.EffectCount(), 1u);
  EXPECT_EQ(read.set.Effect(0)->Instruments(), (std::vector<uint16_t>{1, 0}));
  EXPECT_EQ(read.set.Effect(0)->Active(), 0);
  EXPECT_EQ(read.set.Scene(2)->Values(0)->Get(1), 0.5f);
  // The last dimmer step of the longest track: level 50 * 2 + 2 = 102, delay 2 from its index.
  EXPECT_EQ(read.set.Scene(2)->Track(1, 1)->Step(2)->Value(), (CEqStepValue{102, 2, 9999}));
  EXPECT_EQ(read_sets.Count(), 1);
  EXPECT_EQ(read_header.frame.Length(), 513u);
  // The byte comparison covers what was not checked singly, such as the selection set's name, the
  // LFOs and the remaining steps.
  EXPECT_EQ(Write(read_header, read.set, &read_sets), once);
}

// A document of one instrument and one scene written with `saved`, its
// tracks holding one step each of the given levels, read with `current`.
std::unique_ptr<Set> ReadWithAnotherMap(const CEqCtlChannelMap& saved, const std::vector<uint16_t>& levels,
                                        const CEqCtlChannelMap& current) {
  Set before(saved);
  CEqDocHeader header;
  EXPECT_EQ(before.set.AddInstrument(nullptr, -1, 1), 0);
  EXPECT_EQ(before.set.InsertScene(nullptr, 0, before.set.NewScene()), 0);
  for (size_t k = 0; k < levels.size(); ++k) {
    // The index k runs over the controls of the saved map, so `levels` must not be longer than
    // that map.
    EXPECT_TRUE(before.set.SetStep(nullptr, 0, 0, k, 0, CEqStepValue{levels[k], 0, 0}));
    // The phases 1, 2, 3 mark which saved track an LFO came from. An LFO that no track reached
    // keeps the default phase 0.
    before.set.SetLfoPhase(nullptr, 0, 0, k, static_cast<int32_t>(k + 1));
  }
  // The set is built in place on the heap and handed out by pointer, so it and the lock it was
  // built with keep their addresses.
  auto after = std::make_unique<Set>(current);
  // The same header serves as source and target. That works because Write has returned its bytes
  // before Read starts to fill it.
  EXPECT_TRUE(Read(Write(header, before.set), header, after->set));
  return after;
}

// Each current control's step level and LFO phase; -1 for a control without steps.
std::vector<int> LevelsOf(const Set& read) {
  // Two entries are added for a control, level and then phase, in the order of the current map and
  // not of the saved one.
  std::vector<int> levels;
  const CEqScene& scene = *read.set.Scene(0);
  for (size_t k = 0; k < read.set.ControlCount(); ++k) {
    const CEqParamTrack* track = scene.Track(0, k);
    // Step(0) is asked for only when there is a step. -1 cannot be mistaken for a level, as levels
    // are 16 bits without a sign.
    levels.push_back(track->StepCount() == 0 ? -1 : track->Step(0)->Level());
    levels.push_back(track->Lfo().Phase());
  }
  return levels;
}

TEST(EqDocument, TracksLandOnTheControlThatNowHasTheirChannel) {
  // Saved: 16-bit pan at 1, 8-bit dimmer at 3, 8-bit strobe at 5.
  const CEqCtlChannelMap saved{{1, 2, 1}, {3, 1, 1}, {5, 1, 1}};
  // The pan level has different coarse and fine bytes, 0x12 and 0x34, so a result of 0x12 tells
  // that the coarse one was kept.
  const std::vector<uint16_t> levels{0x1234, 200, 100};
  // Tracks are matched by the first channel of their control, not by position. With the map {5, 1,
  // 7} the saved track of channel 5 comes first, that of channel 1 second, that of channel 3 finds
  // no control and is dropped, and channel 7 stays empty. An 8-bit 200 stored as 51400 is read as
  // that whole number by a control that is now 16 bits wide.
  const struct {
    const char* name;
    CEqCtlChannelMap current;
    std::vector<int> levels_and_phases;
  } kCases[] = {
      {"the same definition", saved, {0x1234, 1, 200, 2, 100, 3}},
      {"moved controls; the dimmer's channel is gone; a new control is empty",
       {{5, 1, 1}, {1, 2, 1}, {7, 1, 1}}, {100, 3, 0x1234, 1, -1, 0}},
      {"a 16-bit control that became 8-bit keeps its coarse byte", {{1, 1, 1}}, {0x12, 1}},
      {"an 8-bit control that became 16-bit keeps the stored level", {{3, 2, 1}}, {200 * 257, 2}},
      {"two controls on one channel: the last one takes the track", {{3, 1, 1}, {3, 1, 1}}, {-1, 0, 200, 2}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Set> read = ReadWithAnotherMap(saved, levels, c.current);
    // LevelsOf dereferences scene 0, so its presence has to be certain first.
    ASSERT_EQ(read->set.SceneCount(), 1u);
    EXPECT_EQ(LevelsOf(*read), c.levels_and_phases);
  }
}

TEST(EqDocument, EffectValuesAreTakenOnlyWhenTheirCountsMatch) {
  Set built(SpotMap());
  // kChase has two parameters with defaults 1 and 2, which new scenes start from. Those defaults
  // are what a refused import leaves behind.
  ASSERT_EQ(built.set.InsertEffect(nullptr, 0, ParseEffect("Wave Test", kChase)), 0);
  const struct {
    // The outer list has one entry per effect, the inner ones a value per parameter. Both counts
    // must fit: in the fourth case {7, 8} alone would suit the effect, but a second list for an
    // effect that does not exist makes the import refuse both.
    std::vector<std::vector<float>> saved;
    std::vector<float> expected;
  } kCases[] = {
      {{{7.0f, 8.0f}}, {7.0f, 8.0f}},
      {{{7.0f, 8.0f, 9.0f}}, {1.0f, 2.0f}},
      {{{7.0f}}, {1.0f, 2.0f}},
      {{{7.0f, 8.0f}, {1.0f}}, {1.0f, 2.0f}},
      {{}, {1.0f, 2.0f}},
  };
  for (const auto& c : kCases) {
    CEqSceneImport import;
    import.effect_values = c.saved;
    // A new scene for each case, so values taken in one case cannot pass for the result of the
    // next.
    std::unique_ptr<CEqScene> scene = built.set.NewScene();
    ApplySceneImport(import, built.set.ChannelMap(), *scene);
    EXPECT_EQ(scene->Values(0)->Values(), c.expected);
  }
}

// A document written by hand: the top form's chunks as given.
template <class Body>
Bytes HandMade(Body body, uint32_t type = kEqDocType) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  {
    // The block ends the writer's life before the bytes are copied. A chunk's length stands ahead
    // of its contents and is complete only once the writer is done.
    LChunkWriter top(stream, kEqTagForm);
    // The form type is the first four bytes of the contents, so it goes in before the body adds
    // its chunks.
    top.PutU32(type);
    body(top);
  }
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

TEST(EqDocument, AStreamThatIsNoEquipmentDocumentChangesNothing) {
  Set built(SpotMap());
  CEqDocHeader header;
  BuildTwoSpots(header, built.set);
  // The state is remembered as the bytes it writes, which covers header and scene set in one
  // comparison.
  const Bytes before = Write(header, built.set);
  // In order: no bytes at all, a tag without a length, a proper form of another type, a list where
  // a form is expected, and a form whose two bytes are too few to hold a type.
  const Bytes kNotOurs[] = {
      {},
      {'Z', 'O', 'Z', 'O'},
      HandMade([](LChunkWriter&) {}, FourCC("DMXS")),
      {'L', 'I', 'S', 'T', 0, 0, 0, 4, 'D', 'M', 'X', 'E'},
      {'Z', 'O', 'Z', 'O', 0, 0, 0, 2, 'D', 'M'},
  };
  for (const Bytes& bytes : kNotOurs) {
    EXPECT_FALSE(Read(bytes, header, built.set));
    // The same set and header go through all the cases, so the slightest change left by a refused
    // stream shows here.
    EXPECT_EQ(Write(header, built.set), before);
  }
}

TEST(EqDocument, StartAddressesAndEffectInstrumentsThatNameNothingAreNotTaken) {
  const Bytes bytes = HandMade([](LChunkWriter& top) {
    {
      // Effects first: their instruments are checked once all are known.
      LChunkWriter list(top, kEqTagList);
      // A list, like a form, begins with its type.
      list.PutU32(FourCC("EFXS"));
      LChunkWriter form(list, kEqTagForm);
      form.PutU32(kEqEffectForm);
      {
        // The name and text chunks sit in blocks of their own so that one is closed before its
        // neighbour starts. The writers left open to the end of the block close in reverse order,
        // children before parents.
        LChunkWriter name(form, FourCC("FXNM"));
        name.PutText("Wave Test");
      }
      {
        LChunkWriter text(form, FourCC("FXDF"));
        text.PutText(kChase);
      }
      LChunkWriter units(form, FourCC("UNIT"));
      // Five instruments follow below, so the valid indexes are 0 to 4. Of these six, 7, 5 and
      // 0xffff are dropped and 2, 0, 3 stay in their order.
      for (const uint16_t unit : {2, 7, 0, 5, 3, 0xffff}) units.PutU16(unit);
    }
    LChunkWriter bases(top, FourCC("BASE"));
    // Addresses 0, 600 and 511 are refused, the last because three channels from 511 would end at
    // 513. Their instruments are still made and get 1, 4 and 7, three channels apart. 510 is kept,
    // and so is the final 1, although it overlaps the first instrument.
    for (const uint16_t base : {0, 600, 511, 510, 1}) bases.PutU16(base);
  });
  Set read(SpotMap());  // F = 3: the last start address that fits is 510
  CEqDocHeader header;
  ASSERT_TRUE(Read(bytes, header, read.set));
  std::vector<uint16_t> bases;
  for (size_t i = 0; i < read.set.InstrumentCount(); ++i) bases.push_back(read.set.Instrument(i)->Base());
  EXPECT_EQ(bases, (std::vector<uint16_t>{1, 4, 7, 510, 1}));
  ASSERT_EQ(read.set.EffectCount(), 1u);
  EXPECT_EQ(read.set.Effect(0)->Instruments(), (std::vector<uint16_t>{2, 0, 3}));
}

TEST(EqDocument, UnknownChunksAreSkippedAndLegacyNamesAreConverted) {
  const auto junk = [](LChunkWriter& parent) {
    // The single byte gives the chunk an odd length, which is padded to an even one. A reader that
    // skipped one byte and not two would lose its place in whatever follows.
    LChunkWriter chunk(parent, FourCC("JUNK"));
    chunk.PutU8(1);
  };
  const Bytes bytes = HandMade([&](LChunkWriter& top) {
    junk(top);
    {
      LChunkWriter bases(top, FourCC("BASE"));
      bases.PutU16(5);
    }
    {
      LChunkWriter list(top, kEqTagList);
      list.PutU32(FourCC("EINS"));
      junk(list);
      LChunkWriter form(list, kEqTagForm);
      form.PutU32(FourCC("EINT"));
      // An instrument's name follows the form type directly, with no chunk of its own. The count
      // of 5 includes the written terminator. Byte 0x8e is "é" in Mac Roman and must come out as
      // the UTF-8 pair c3 a9.
      form.PutBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("Caf\x8e\0"), 5));
    }
    LChunkWriter list(top, kEqTagList);
    list.PutU32(FourCC("ESCS"));
    LChunkWriter scene(list, kEqTagForm);
    scene.PutU32(kEqSceneForm);
    junk(scene);
    {
      LChunkWriter name(scene, kEqTagName);
      // A scene's name does have its own chunk. Byte 0xa5 is the bullet in Mac Roman, three bytes
      // in UTF-8; the count of 8 again includes the terminator.
      name.PutBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("\xa5 Intro\0"), 8));
    }
    {
      LChunkWriter channels(scene, kEqTagChannels8);
      // The list names channel 3 alone, so the single track below belongs to the dimmer, control 1
      // of the current map, and the pan stays empty. It has to precede the units, because a
      // channel list discards units read before it.
      channels.PutU8(3);
    }
    LChunkWriter units(scene, kEqTagList);
    units.PutU32(kEqUnitsList);
    LChunkWriter unit(units, kEqTagForm);
    unit.PutU32(kEqUnitForm);
    junk(unit);
    LChunkWriter tracks(unit, kEqTagList);
    tracks.PutU32(kEqTracksList);
    junk(tracks);
    LChunkWriter track(tracks, kEqTagForm);
    track.PutU32(kEqTrackForm);
    junk(track);
    LChunkWriter steps(track, kEqTagList);
    steps.PutU32(kEqStepsList);
    junk(steps);
    // A control of one channel: 77 goes into the file as 77 * 257 = 19789 and comes back as 77
    // after narrowing.
    WriteStepChunk(steps, CEqStepValue{77, 3, 4}, 1);
  });
  Set read(SpotMap());
  CEqDocHeader header;
  ASSERT_TRUE(Read(bytes, header, read.set));
  ASSERT_EQ(read.set.InstrumentCount(), 1u);
  EXPECT_EQ(read.set.Instrument(0)->Name().View(), "Caf\xc3\xa9");
  ASSERT_EQ(read.set.SceneCount(), 1u);
  EXPECT_EQ(read.set.Scene(0)->Name().View(), "\xe2\x80\xa2 Intro");
  ASSERT_EQ(read.set.Scene(0)->Track(0, 1)->StepCount(), 1u);
  EXPECT_EQ(read.set.Scene(0)->Track(0, 1)->Step(0)->Value(), (CEqStepValue{77, 3, 4}));
  EXPECT_EQ(read.set.Scene(0)->Track(0, 0)->StepCount(), 0u);
}

TEST(EqDocument, AThousandScenesReadWithinAGenerousBound) {
  Set built(SpotMap());
  CEqDocHeader header;
  // Start addresses three apart, so the three-channel fixtures lie side by side without
  // overlapping.
  for (uint16_t base : {1, 4, 7, 10}) ASSERT_GE(built.set.AddInstrument(nullptr, -1, base), 0);
  for (size_t s = 0; s < 999; ++s) {
    ASSERT_GE(built.set.InsertScene(nullptr, s, built.set.NewScene()), 0);
    for (size_t u = 0; u < 4; ++u) {
      // In total 999 * 4 * 2 = 7992 tracks with a step in each.
      for (size_t k = 0; k < 2; ++k) ASSERT_TRUE(built.set.SetStep(nullptr, s, u, k, 0, CEqStepValue{100, 1, 2}));
    }
  }
  const Bytes bytes = Write(header, built.set);
  Set read(SpotMap());
  // Building and writing stay outside the measured time. The steady clock is not moved by changes
  // to the system time.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Read(bytes, header, read.set));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(read.set.SceneCount(), 999u);
  // Linear reading takes milliseconds; a reader quadratic in the scenes takes
  // far longer, even under the sanitizers.
  EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(EqSceneChunk, TheStandaloneSceneCarriesItsChannelsAndRefusesOtherForms) {
  Set built(SpotMap());
  CEqDocHeader header;
  BuildTwoSpots(header, built.set);
  LGrowBuffer<uint8_t> buffer;
  LMemStrm out(buffer);
  WriteSceneChunk(out, "Spot", built.set.ChannelMap(), *built.set.Scene(0));
  const Bytes bytes(buffer.Data(), buffer.Data() + out.Length());

  CEqSceneImport import;
  LMemStrm in{std::span<const uint8_t>(bytes)};
  ASSERT_TRUE(ReadSceneChunk(in, import));
  EXPECT_EQ(import.equipment_id.View(), "Spot");
  // The list has the first channel of each control: the pan covers 1 and 2 but is listed as 1.
  EXPECT_EQ(import.channels, (std::vector<uint16_t>{1, 3}));
  ASSERT_EQ(import.units.size(), 2u);
  // The import keeps levels as stored, here 51400, since the width of the receiving control is not
  // known until the scene is applied.
  EXPECT_EQ(import.units[0][1].steps, (std::vector<CEqStepValue>{{200 * 257, 1, 0}}));

  // Onto a definition whose dimmer moved to the front.
  Set moved(CEqCtlChannelMap{{3, 1, 1}, {1, 2, 1}});
  ASSERT_EQ(moved.set.AddInstrument(nullptr, -1, 1), 0);
  std::unique_ptr<CEqScene> scene = moved.set.NewScene();
  ApplySceneImport(import, moved.set.ChannelMap(), *scene);
  EXPECT_EQ(scene->Name().View(), "Intro");
  // The dimmer track was second in the file and is now first. Its level is narrowed for the 8-bit
  // control, 51400 back to 200, while the pan below keeps its 16 bits.
  EXPECT_EQ(scene->Track(0, 0)->Step(0)->Value(), (CEqStepValue{200, 1, 0}));
  EXPECT_EQ(scene->Track(0, 1)->Step(0)->Value(), (CEqStepValue{32768, 0, 20}));

  CEqSceneImport untouched;
  // An LFO form has the same outer tag as a scene but another type, so the refusal must come from
  // checking the type.
  const Bytes lfo = [] {
    LGrowBuffer<uint8_t> b;
    LMemStrm s(b);
    WriteLfoChunk(s, CEqLfoValue{});
    return Bytes(b.Data(), b.Data() + s.Length());
  }();
  LMemStrm other{std::span<const uint8_t>(lfo)};
  EXPECT_FALSE(ReadSceneChunk(other, untouched));
  EXPECT_TRUE(untouched.units.empty());
}

TEST(EqDocument, TheMergeRecordTravelsAsATypedRecord) {
  RegisterEqMergeSchemas();
  Set built(SpotMap());
  CEqDocHeader header;
  header.merge_record = LRec::Create(&EqMergeSetSchema());
  const LStr names[] = {"Pan", "Dimmer"};
  SyncControlRecords(*header.merge_record, names);
  // Item 1 is the record of the second name, "Dimmer". Pan's record is left alone, so the 1
  // expected for it below is its default.
  header.merge_record->Item(kEqmsControls, 1)->SetSlotRaw(kEqmcMode, 2);
  const Bytes bytes = Write(header, built.set);

  Set read(SpotMap());
  CEqDocHeader read_header;
  ASSERT_TRUE(Read(bytes, read_header, read.set));
  // The record is dereferenced in the next lines, so a null pointer must end the test.
  ASSERT_NE(read_header.merge_record, nullptr);
  EXPECT_EQ(ControlMergeMode(*read_header.merge_record, "Dimmer"), 2);
  EXPECT_EQ(ControlMergeMode(*read_header.merge_record, "Pan"), 1);
  EXPECT_EQ(Write(read_header, read.set), bytes);
}

TEST(EqSceneChunk, AChannelListDropsTheUnitsReadBeforeIt) {
  Set built(SpotMap());
  CEqDocHeader header;
  BuildTwoSpots(header, built.set);
  LGrowBuffer<uint8_t> buffer;
  LMemStrm out(buffer);
  {
    LChunkWriter form(out, kEqTagForm);
    form.PutU32(kEqSceneForm);
    WriteSceneBody(form, built.set.ChannelMap(), *built.set.Scene(0));
    LChunkWriter channels(form, kEqTagChannels16);
    // Tracks are tied to channels by their position in the list, so a new list makes tracks read
    // earlier meaningless. The reader replaces {1, 3} with {3} and drops the units but keeps the
    // scene's name.
    channels.PutU16(3);
  }
  const Bytes bytes(buffer.Data(), buffer.Data() + out.Length());
  CEqSceneImport import;
  import.channels = {1, 3};
  LMemStrm in{std::span<const uint8_t>(bytes)};
  ASSERT_TRUE(ReadSceneChunk(in, import));
  EXPECT_EQ(import.channels, (std::vector<uint16_t>{3}));
  EXPECT_TRUE(import.units.empty()) << "they were saved for other channels";
  EXPECT_EQ(import.name.View(), "Intro");
}

TEST(EqEffectChunk, AnEffectThatDoesNotParseComesBackAsAPlaceholderOfItsName) {
  std::unique_ptr<CEqEffect> chase = ParseEffect("Wave Test", kChase);
  ASSERT_NE(chase, nullptr);
  // No instruments exist here, yet the indexes come back unchanged: ReadEffectChunk does not check
  // them. That happens when a whole document is read and the instrument count is known.
  chase->SetInstruments({3, 1});
  chase->SetActive(0);
  LGrowBuffer<uint8_t> buffer;
  LMemStrm out(buffer);
  WriteEffectChunk(out, *chase);
  const Bytes bytes(buffer.Data(), buffer.Data() + out.Length());
  LMemStrm in{std::span<const uint8_t>(bytes)};
  const std::unique_ptr<CEqEffect> read = ReadEffectChunk(in);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Text(), chase->Text());
  EXPECT_EQ(read->ParamCount(), 2u);
  EXPECT_EQ(read->Instruments(), (std::vector<uint16_t>{3, 1}));
  EXPECT_EQ(read->Active(), 0);

  const Bytes broken = HandMade(
      [](LChunkWriter& form) {
        LChunkWriter name(form, FourCC("FXNM"));
        name.PutText("No Such Effect Anywhere");
        LChunkWriter text(form, FourCC("FXDF"));
      },
      kEqEffectForm);
  // A stored effect of a library name is resolved with the library: the
  // library's Chase has parameters, the stored one none.
  std::unique_ptr<CEqEffect> bare = ParseEffect("Chase", "effect: { calc: \"OUT[0]=IN[0];\"; controls: DIMMER };\n");
  ASSERT_NE(bare, nullptr);
  // With no parameters in the stored text, the parameters found after reading can only come from
  // the library's effect.
  ASSERT_EQ(bare->ParamCount(), 0u);
  LGrowBuffer<uint8_t> bare_buffer;
  LMemStrm bare_out(bare_buffer);
  WriteEffectChunk(bare_out, *bare);
  LMemStrm bare_in{std::span<const uint8_t>(bare_buffer.Data(), bare_out.Length())};
  const std::unique_ptr<CEqEffect> resolved = ReadEffectChunk(bare_in);
  ASSERT_NE(resolved, nullptr);
  EXPECT_GT(resolved->ParamCount(), 0u);
  EXPECT_NE(resolved->Text(), bare->Text());

  LMemStrm in_broken{std::span<const uint8_t>(broken)};
  const std::unique_ptr<CEqEffect> placeholder = ReadEffectChunk(in_broken);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->Name().View(), "No Such Effect Anywhere");
  EXPECT_EQ(placeholder->ParamCount(), 0u);
  // The hand-made chunk says nothing about activity, so the placeholder is active. A failed text
  // costs the effect its parameters, not its place or its name.
  EXPECT_EQ(placeholder->Active(), 1);
}

}  // namespace
}  // namespace eq_document_test
