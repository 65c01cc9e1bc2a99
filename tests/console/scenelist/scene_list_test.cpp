// The console's scene list: clipboard and drag payloads, drops (Shift onto a
// row, a new scene at a gap, a row moved inside the list), payloads from
// elsewhere read as untrusted, in-place edits and how they merge into undo
// steps, number entry with "order by number", recording a scene, and the
// selected row as the console's selected scene.
#include "console/scenelist/scene_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/window/dmx_line_state.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/records/chunk_payload.h"
#include "tests/support/scene_list_support.h"
#include "ui/dnd/dragger.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_list_test {

namespace {

using scene_list_test::SceneFrameTest;
using Bytes = std::vector<uint8_t>;

// The command texts of the 'CSOP' items of an entry, in order.
std::vector<std::string> CueCommands(const platform::ClipboardEntry& entry) {
  std::vector<std::string> commands;
  for (size_t k = 0; k < entry.Count(); ++k) {
    LFormStrm payload(*entry.Item(k));
    LRecPtr op = payload.IsValid() ? payload.GetRecord() : nullptr;
    commands.push_back(op ? op->GetString(kCueOpCommand).ToString() + "@" +
                                op->GetString(kCueOpTypeKey).ToString()
                          : "?");
  }
  return commands;
}

// The 'FDST' item of a new scene named `name` whose levels are `levels`
// (start code first); what the Monitor's drag of its drawn levels carries.
Bytes SceneItem(std::string_view name, const Bytes& levels, float up_fade = 2.0f) {
  CSceneHandle scene;
  EXPECT_TRUE(scene.CreateNew());
  LRecRef record(scene.Record());
  record.SetString(nullptr, kScnName, LStr(name));
  record.SetString(nullptr, kScnNumb, LStr("7"));
  record.SetFloat(nullptr, kScnUpFade, up_fade);
  record.SetFloat(nullptr, kScnUpDelay, 1.0f);
  record.SetI32(nullptr, kScnLink, 3);
  record->SetArray(kScnTurn, levels.data(), static_cast<uint32_t>(levels.size()));
  return SceneItemBytes(scene.Record());
}

Bytes Frame(uint8_t start, uint8_t level, size_t size = kSceneTurnSize) {
  Bytes levels(size, level);
  levels[0] = start;
  return levels;
}

TEST_F(SceneFrameTest, PastingThreeScenesAtRowTwoPlacesThemAtRowsTwoToFour) {
  for (const char* name : {"A", "B", "C", "D", "E"}) AddScene(name);
  scenes.SetNumber(nullptr, 1, "2");
  List().SetNumbersShown(true);
  List().SetCueTarget("Stage", 1);
  List().SetSelection(CLRegion::Create({0, 0, 1, 3}));
  ASSERT_TRUE(List().Copy());
  // Side by side per scene: the record and the cue-sheet operation naming
  // it by number when it has one, else by name.
  EXPECT_EQ(scrap.Count("FDST"), 3u);
  EXPECT_EQ(CueCommands(scrap.ReadEntry("CSOP")),
            (std::vector<std::string>{"A@Console", "2@Console", "C@Console"}));

  List().SelectCell({0, 2});
  EXPECT_EQ(List().Paste(), 3u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "A", "B", "C", "C", "D", "E"}));
  EXPECT_EQ(List().Rows(), 8);
  EXPECT_EQ(List().Selection().Bounds(), (CLRect{0, 2, 1, 5}));
  ASSERT_EQ(owner.undo.UndoCount(), 1u);
  EXPECT_EQ(owner.undo.NextName(false).View(), "Paste Scenes");
  owner.undo.Replay(false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(List().Rows(), 5);

  // Cut: copied, then gone, in one step.
  List().SetSelection(CLRegion::Create({0, 3, 1, 5}));
  List().Cut();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(scrap.Count("FDST"), 2u);
  EXPECT_EQ(owner.undo.NextName(false).View(), "Cut Scenes");
  owner.undo.Replay(false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

TEST_F(SceneFrameTest, ShiftDropReplacesOnlyTheLevelsOfTheRowUnderThePointer) {
  for (const char* name : {"A", "B", "C"}) AddScene(name, "", 10);
  scenes.SetNumber(nullptr, 1, "4");
  scenes.SetUpFade(nullptr, 1, 5.0f);
  ASSERT_TRUE(DropItem(SceneItem("Monitor", Frame(0, 200)), AtRow(1), platform::kEventShift));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Level(1, 1), 200);
  EXPECT_EQ(Level(1, 512), 200);
  EXPECT_EQ(Level(0, 1), 10);
  EXPECT_EQ(Level(2, 1), 10);
  EXPECT_EQ(Scene(1)->GetString(kScnNumb).ToString(), "4");
  EXPECT_EQ(Scene(1)->GetFloat(kScnUpFade), 5.0f);
  EXPECT_EQ(List().SelectedRow(), 1);
  ASSERT_EQ(owner.undo.UndoCount(), 1u);
  owner.undo.Replay(false);
  EXPECT_EQ(Level(1, 1), 10);
}

TEST_F(SceneFrameTest, ADropBetweenRowsInsertsANewSceneFittingTheList) {
  AddScene("A", "1");
  AddScene("B", "2");
  List().SetNumbersShown(true);
  List().SetSingleFade(true);
  ASSERT_TRUE(DropItem(SceneItem("Monitor", Frame(0, 99), 3.0f), AtGap(1)));
  ASSERT_EQ(Names(), (std::vector<std::string>{"A", "Monitor", "B"}));
  // Its own number 7 does not fit between 1 and 2; one fade; no link.
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1", "1.5", "2"}));
  const LRec* dropped = Scene(1);
  EXPECT_EQ(dropped->GetFloat(kScnDownFade), 3.0f);
  EXPECT_EQ(dropped->GetFloat(kScnUpDelay), 0.0f);
  EXPECT_EQ(dropped->GetI32(kScnLink), 0);
  EXPECT_EQ(Level(1, 300), 99);
  EXPECT_EQ(List().SelectedRow(), 1);
  EXPECT_EQ(owner.undo.UndoCount(), 1u);
}

// Payloads from another program: short level arrays read as zeros past
// their end; a frame whose start code is not 0, bytes that hold no record
// and records that are no scene are refused, and a refusal changes nothing
// and records nothing.
TEST_F(SceneFrameTest, PastesAndDropsReadTheirPayloadsAsUntrusted) {
  AddScene("A", "", 10);
  CSceneSet other;
  const Bytes not_a_scene = SceneItemBytes(other.Root());
  const struct {
    const char* what;
    Bytes item;
    bool taken;
    uint8_t slot9;  // a taken scene's level of slot 9
  } cases[] = {
      {"short levels", SceneItem("Short", Frame(0, 50, 10)), true, 50},
      {"no levels", SceneItem("Empty", {}), true, 0},
      {"start code", SceneItem("Alien", Frame(0xCC, 50)), false, 0},
      {"garbage", Bytes{'Z', 'O', 'Z', 'O', 0xFF, 0xFF, 0xFF, 0xFF}, false, 0},
      {"empty", Bytes{}, false, 0},
      {"scene set", not_a_scene, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool paste : {true, false}) {
      const size_t steps = owner.undo.UndoCount();
      const uint32_t count = scenes.Count();
      const uint8_t first_level = Level(0, 1);
      if (paste) {
        platform::ClipboardContent content;
        const std::span<const uint8_t> item(c.item);
        content.entries.emplace_back("application/x-quorvane-FDST",
                                     platform::FrameClipboardItems(std::span(&item, 1)));
        clipboard.SetContent(content);
        List().ClearSelection();
        EXPECT_EQ(List().Paste(), c.taken ? 1u : 0u);
      } else {
        DropItem(c.item, AtGap(0));
        // With Shift onto the first row, only its levels would change.
        DropItem(c.item, AtRow(0), platform::kEventShift);
      }
      if (!c.taken) {
        EXPECT_EQ(scenes.Count(), count);
        EXPECT_EQ(Level(0, 1), first_level);
        EXPECT_EQ(owner.undo.UndoCount(), steps) << "a refused payload recorded an undo step";
        continue;
      }
      const uint32_t added = paste ? scenes.Count() - 1 : 0;
      EXPECT_EQ(Scene(added)->ItemCount(kScnTurn), kSceneTurnSize);
      EXPECT_EQ(Level(added, 9), c.slot9);
      EXPECT_EQ(Level(added, 10), 0);
      EXPECT_EQ(Level(added, 512), 0);
    }
  }
}

// A row image of the channel list: the pointed row's levels, into the row
// under the pointer with Shift, else as a new scene with the default times.
TEST_F(SceneFrameTest, ARowImageDroppedGivesItsLevels) {
  AddScene("A", "", 10);
  AddScene("B", "", 10);
  last.up_fade = 4.0;
  const auto image = [](int32_t pointed, uint8_t start, uint8_t level) {
    const SDmxLineRow rows[] = {{0, Frame(start, 1)}, {3, Frame(start, level)}};
    return WriteDmxLineState(pointed, rows);
  };
  const std::string mime = DmxLineStateFlavor().MimeType();
  const auto drop = [&](const Bytes& item, LMousePoint where, uint32_t modifiers) {
    return DropEntry(mime, std::span<const Bytes>(&item, 1), where, modifiers);
  };
  ASSERT_TRUE(drop(image(3, 0, 90), AtRow(1), platform::kEventShift));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Level(1, 512), 90);
  EXPECT_EQ(Level(0, 512), 10);

  ASSERT_TRUE(drop(image(3, 0, 60), AtGap(1), 0));
  ASSERT_EQ(scenes.Count(), 3u);
  EXPECT_EQ(Level(1, 1), 60);
  EXPECT_EQ(Scene(1)->GetFloat(kScnUpFade), 4.0f);
  EXPECT_EQ(owner.undo.UndoCount(), 2u);

  // A pointed row that is not there, or a foreign start code: nothing.
  for (const Bytes& bad : {image(2, 0, 30), image(3, 0x55, 30)}) {
    drop(bad, AtGap(0), 0);
    drop(bad, AtRow(0), platform::kEventShift);
    EXPECT_EQ(scenes.Count(), 3u);
    EXPECT_EQ(Level(0, 1), 10);
    EXPECT_EQ(owner.undo.UndoCount(), 2u);
  }
}

TEST_F(SceneFrameTest, EnteringANumberMovesTheRowOnlyWithOrderByNumber) {
  for (const char* number : {"1", "1.2", "2", "3"}) AddScene(std::string("S") + number, number);
  List().SetNumbersShown(true);
  List().EnterNumber(1, "2.5");
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1", "2.5", "2", "3"}));

  SetSetting(kSetObyn, 1);
  List().EnterNumber(1, "2.5");
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1", "2", "2.5", "3"}));
  EXPECT_EQ(List().SelectedRow(), 2);
  // Backwards past larger numbers, over an unnumbered scene.
  scenes.SetNumber(nullptr, 1, "");
  List().EnterNumber(3, "0.5");
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"0.5", "1", "", "2.5"}));
  owner.undo.Replay(false);
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1", "", "2.5", "3"}))
      << "one undo step per entry";
}

TEST_F(SceneFrameTest, EditsOfOneRowMergeIntoOneUndoStepUntilAnotherRowIsEdited) {
  for (const char* name : {"A", "B"}) AddScene(name);
  List().SelectCell({0, 0});
  // The name field of row 0 reports its text as it is typed.
  CCellListPane::CellRef ref(List(), {0, 0}, false);
  auto& cell = static_cast<CSceneCell&>(*ref.Frame());
  for (const char* typed : {"Ax", "Axy"}) {
    cell.Name().SetText(typed);
    LMessage(LEditText_Change, &cell.Name(), &List()).Send();
  }
  List().FixTime(0, SceneTime::kWait, 4.0f);
  List().EditName(1, "Bz");
  List().EditName(0, "Aq");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Aq", "Bz"}));
  ASSERT_EQ(owner.undo.UndoCount(), 3u);
  EXPECT_EQ(owner.undo.NextName(false).View(), "Rename Scene");
  owner.undo.Replay(false);
  owner.undo.Replay(false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Axy", "B"}));
  owner.undo.Replay(false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Scene(0)->GetFloat(kScnWait), 10.0f);
}

TEST_F(SceneFrameTest, TimeEditsSetTheSceneAndTheLastTimes) {
  AddScene("A");
  last = SLastUsedValues{};
  const struct {
    SceneTime control;
    bool single;
    float seconds;
    uint8_t field;
    double SLastUsedValues::*remembered;
  } cases[] = {
      {SceneTime::kUpDelay, false, 1.2f, kScnUpDelay, &SLastUsedValues::up_delay},
      {SceneTime::kDownDelay, false, 0.5f, kScnDownDelay, &SLastUsedValues::down_delay},
      {SceneTime::kUpFade, false, 3.0f, kScnUpFade, &SLastUsedValues::up_fade},
      {SceneTime::kDownFade, false, 4.5f, kScnDownFade, &SLastUsedValues::down_fade},
      {SceneTime::kWait, false, 12.0f, kScnWait, &SLastUsedValues::wait},
      // One fade: the up fade is the down fade too.
      {SceneTime::kUpFade, true, 6.5f, kScnDownFade, &SLastUsedValues::down_fade},
  };
  for (const auto& c : cases) {
    List().SetSingleFade(c.single);
    List().FixTime(0, c.control, c.seconds);
    EXPECT_FLOAT_EQ(Scene(0)->GetFloat(c.field), c.seconds)
        << static_cast<int>(c.control) << c.single;
    EXPECT_FLOAT_EQ(static_cast<float>(last.*c.remembered), c.seconds)
        << static_cast<int>(c.control) << c.single;
  }
  EXPECT_EQ(Scene(0)->GetFloat(kScnUpFade), 6.5f);
  List().FixLink(0, -3.7f);
  EXPECT_EQ(Scene(0)->GetI32(kScnLink), -3);
}

TEST_F(SceneFrameTest, DraggingARowCarriesItsRecordAndCueOperationAndMovesIt) {
  for (const char* name : {"A", "B", "C", "D"}) AddScene(name);
  std::vector<platform::ClipboardContent> dragged;
  LMousePoint drop_at = AtGap(1);
  platform::headless::SystemHeadlessDragDrop().SetHook([&](const auto& drag) -> uint32_t {
    dragged.push_back(drag.content.data);
    platform::DropListener* listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
    const platform::MemoryDropData data(drag.content.data);
    const platform::DropEvent event{{drop_at.x, drop_at.y}, platform::kDragOpsLocal, 0, &data};
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    return listener->OnDrop(event) ? platform::kDragOpMove : platform::kDragOpNone;
  });
  const auto drag_row = [&](int32_t row) {
    const LMousePoint press = AtRow(row);
    Mouse(LMouse_Click, press);
    Pass(CListDragDropHelper::kHoldMs + CMainLoopBase::kMinWakeMs);
    ASSERT_NE(List().DragHelper().Request(), nullptr);
    Mouse(LMouse_Move, {press.x, press.y + 5});
    Mouse(LMouse_Release, {press.x, press.y + 5});
  };
  drag_row(3);
  ASSERT_EQ(dragged.size(), 1u);
  std::vector<std::string> types;
  for (const auto& [type, bytes] : dragged[0].entries) types.push_back(type);
  EXPECT_EQ(types, (std::vector<std::string>{"application/x-quorvane-FDST",
                                             "application/x-quorvane-CSOP"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "D", "B", "C"}));
  EXPECT_EQ(List().SelectedRow(), 1);
  ASSERT_EQ(owner.undo.UndoCount(), 1u);

  // Onto its own place (the gap above the row below it): nothing.
  drop_at = AtGap(2);
  drag_row(1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "D", "B", "C"}));
  EXPECT_EQ(owner.undo.UndoCount(), 1u);

  // Downwards it lands above the row it was dropped over.
  drop_at = AtGap(3);
  drag_row(0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"D", "B", "A", "C"}));
  EXPECT_EQ(List().SelectedRow(), 2);
}

TEST_F(SceneFrameTest, AClickThatIsNoDragSelectsTheSceneForTheWindow) {
  for (const char* name : {"A", "B", "C"}) AddScene(name);
  EXPECT_EQ(state.Root()->GetI32(kCslSelectedScene), -1);
  Mouse(LMouse_Click, AtRow(2));
  Mouse(LMouse_Release, AtRow(2));
  Pass(CMainLoopBase::kMinWakeMs);
  EXPECT_EQ(List().SelectedRow(), 2);
  EXPECT_EQ(state.Root()->GetI32(kCslSelectedScene), 2);
  EXPECT_EQ(owner.selects, 1);
  List().ClearSelection();
  EXPECT_EQ(state.Root()->GetI32(kCslSelectedScene), -1);
}

TEST_F(SceneFrameTest, CreateRecordsAFaderGroupAfterTheSelectedRow) {
  for (const char* name : {"A", "B"}) AddScene(name);
  state.SetGroupLevel(nullptr, 1, 0, 40);
  state.SetGroupLevel(nullptr, 1, 511, 255);
  last.up_fade = 1.5;
  List().SelectCell({0, 0});
  EXPECT_EQ(frame->CreateScene(1), 1);
  EXPECT_EQ(scenes.Count(), 3u);
  EXPECT_EQ(Level(1, 0), 0);
  EXPECT_EQ(Level(1, 1), 40);
  EXPECT_EQ(Level(1, 512), 255);
  EXPECT_EQ(Scene(1)->GetFloat(kScnUpFade), 1.5f);
  EXPECT_EQ(List().SelectedRow(), 1);
  ASSERT_EQ(owner.undo.UndoCount(), 1u);
  EXPECT_EQ(owner.undo.NextName(false).View(), "Record Scene");
}

}  // namespace

TEST_F(SceneFrameTest, TheSceneInTheCrossfaderIsHighlightedUnlessTheSceneMixIsOn) {
  for (const char* name : {"A", "B", "C"}) AddScene(name);
  const float pink[] = {1.0f, 0.0f, 0.5f};
  LRecRef(settings.Root()).SetArrayUndo(nullptr, kSetDisplayColor, pink, 3);
  SetSetting(kSetChrs, 1);
  const auto row_color = [&](int32_t row) {
    CCellListPane::CellRef ref(List(), {0, row}, false);
    return static_cast<CSceneCell*>(ref.Frame())->Background();
  };
  const LHandle<LColorSpec> plain = LColorSpec::FromIndex(1);
  const LHandle<LColorSpec> highlight = LColorSpec::FromRGB(255, 0, 127);
  EXPECT_TRUE(LColorSpec::Equals(row_color(1), plain));
  LRecRef(state.Root()).SetI32(nullptr, kCslXfadeScene, 1);
  EXPECT_TRUE(LColorSpec::Equals(row_color(1), highlight));
  LRecRef(state.Root()).SetI32(nullptr, kCslXfadeScene, 2);
  EXPECT_TRUE(LColorSpec::Equals(row_color(1), plain));
  EXPECT_TRUE(LColorSpec::Equals(row_color(2), highlight));
  SetSetting(kSetChrs, 0);
  EXPECT_TRUE(LColorSpec::Equals(row_color(2), plain))
      << "without its own colour the live row is plain";
  SetSetting(kSetChrs, 1);
  List().SetMixSlot(5);
  EXPECT_TRUE(LColorSpec::Equals(row_color(2), plain));
  // A selected row in a list without the focus: standard colour 1 inside a ring.
  List().SelectCell({0, 0});
  CCellListPane::CellRef selected(List(), {0, 0}, false);
  EXPECT_EQ(static_cast<CSceneCell*>(selected.Frame())->Mode(), 1);
}

TEST_F(SceneFrameTest, ChoosingASceneByNumberKeepsTheSelectionNearItsPlaceOnScreen) {
  for (int n = 0; n < 40; ++n) AddScene("S" + std::to_string(n));
  const int32_t visible = List().FullRows();
  ASSERT_GT(visible, 6);
  const struct {
    int32_t top, selected, chosen, new_top;
  } cases[] = {
      {10, 11, 20, 18},           // one below the top, going down: one more
      {10, 14, 5, 2},             // four below the top, going up: one less
      {10, 13, 30, 27},           // three below the top, going down: as it was
      {10, -1, 20, 18},           // nothing selected: two below the top
      {0, 35, 20, 18},            // the selection out of view: two below the top
      {0, -1, 1, 0},              // held at the top
      {0, -1, 39, 40 - visible},  // and at the bottom
  };
  for (const auto& c : cases) {
    List().ScrollTo(0, c.top);
    if (c.selected < 0) {
      List().ClearSelection();
    } else {
      List().SelectCell({0, c.selected});
    }
    List().ScrollTo(0, c.top);
    List().SelectSceneRow(c.chosen);
    EXPECT_EQ(List().FirstRow(), c.new_top) << c.top << " " << c.selected << " " << c.chosen;
    EXPECT_EQ(List().SelectedRow(), c.chosen);
  }
}

}  // namespace scene_list_test
