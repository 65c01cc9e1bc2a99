// The Equipment window's frames on the headless backend: what the strips
// show while a scene plays, the side headers beside the strips' rows, the
// scene frames of scene mode and the panes that follow the scene, the
// control and the view options.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_effect_desc.h"
#include "equipment/model/eq_effect.h"
#include "equipment/window/equipment_win.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "platform/headless/native_control_headless.h"
#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/pref_support.h"
#include "tests/support/timer_support.h"
#include "tests/support/window_support.h"
#include "ui/menus/menu.h"
#include "ui/panes/text_pane.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace equipment_win_frames_test {

namespace {

// A control without a channel first (so profile controls and channel-map
// entries are numbered differently), then 16-bit pan (slots 1-2) and tilt
// (3-4) and an 8-bit dimmer (slot 5).
constexpr char kHead[] =
    "name: Test Head;\n"
    "controls: {\n name: Note\n}, {\n name: Pan; channel: 1; channels: 2; lsb: 1\n}, {\n"
    " name: Tilt; channel: 3; channels: 2; lsb: 1\n}, {\n name: Dimmer; channel: 5\n};\n";
constexpr size_t kPan = 1;
constexpr size_t kDimmer = 3;
constexpr size_t kDimmerSlot = 5;

class EquipmentWinFrames : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    CEquipmentWin::LastSettings() = SEqpLastSettings{};
    Open(kHead, {100, 100, 1100, 600});
  }
  // The window (again) for the definition `text`, at `bounds`.
  void Open(const std::string& text, const CLRect& bounds) {
    win.reset();
    LNodeTree definition;
    ASSERT_TRUE(ParseDefinitionText(text, definition));
    driver = std::make_unique<CEqDriver>(nullptr, &host);
    win = std::make_unique<CEquipmentWin>(&owner, nullptr, host, *driver, definition, "head.qvdef");
    win->SetModuleName("Equipment #1", "Equipment", "head.qvdef", 0);
    win->SetBounds(bounds);
    win->SelectWindow();
    Settle();
  }
  void TearDown() override {
    win.reset();
    driver.reset();
    window_support::WindowTest::TearDown();
  }
  // Three instruments, and one effect (a circle) on the first and the last.
  void AddCircleOnTheOuterOfThreeInstruments() {
    CEqScnSet& set = win->Scenes();
    set.AddInstrument(nullptr, -1, 10);
    set.AddInstrument(nullptr, -1, 20);
    LNodeTree tree;
    const char kEffect[] = "effect: { calc: \"OUT[0] = IN[0];\"; controls: PAN }; controls: { name: Size; ini: 10 };";
    ASSERT_TRUE(ParseDefinitionText(kEffect, tree));
    set.InsertEffect(nullptr, 0, std::make_unique<CEqEffect>(LStr("Circle"), LStr(kEffect),
                                                             std::make_unique<CEqEffectDesc>(tree)));
    set.SetEffectInstruments(nullptr, 0, std::vector<uint16_t>{0, 2});
  }
  // The instruments the instrument row shows selected.
  std::vector<uint16_t> UnitRowSelection() {
    std::vector<uint16_t> units;
    for (int32_t u = 0; u < win->UnitRow().Columns(); ++u) {
      if (win->UnitRow().Selection().Contains({u, 0})) units.push_back(static_cast<uint16_t>(u));
    }
    return units;
  }
  // The main thread catches up: noted driver events and due timers.
  void Settle() {
    host.DeliverEvents();
    timer_support::RunDueTimers();
  }
  // `ms` of worker turns, the main thread keeping up every millisecond.
  void Play(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      Settle();
    }
  }
  uint8_t Generated(size_t slot) {
    CDmxFrame frame;
    driver->GetGenerated(frame);
    return frame.LevelAt(static_cast<uint32_t>(slot));
  }
  // The pane and every frame around it are visible.
  static bool Showing(const LPane& pane) {
    for (const LPane* p = &pane; p; p = p->ParentPane()) {
      if (!p->IsVisible()) return false;
    }
    return true;
  }
  int32_t DimmerEntry() { return win->InstrumentList().EntryOfControl(kDimmer); }
  // Scene 0 with one dimmer step of instrument 0.
  void DimmerScene(CEqStepValue step) {
    CEqScnSet& set = win->Scenes();
    set.InsertScene(nullptr, 0, set.NewScene());
    set.SetStep(nullptr, 0, 0, static_cast<size_t>(DimmerEntry()), 0, step);
  }

  engine_test::ManualHost host;
  window_support::WindowOwner owner;
  std::unique_ptr<CEqDriver> driver;  // outlives the window
  std::unique_ptr<CEquipmentWin> win;
};

// A scene's delay and fade run on the driver; the strips show the levels the
// module generates as they change.
TEST_F(EquipmentWinFrames, APlayingScenesFadeShowsInTheStripsAndTheOutput) {
  DimmerScene({200, 10, 20});  // delay 1 s, fade 2 s
  win->SetSceneMode(true);
  win->PlayScene(0);
  struct Moment {
    uint32_t at_ms;
    int expected;
  };
  const Moment moments[] = {{1000, 0}, {2000, 100}, {3000, 200}, {3500, 200}};
  uint32_t now = 0;
  for (const Moment& moment : moments) {
    Play(moment.at_ms - now);
    now = moment.at_ms;
    EXPECT_NEAR(Generated(kDimmerSlot), moment.expected, 3) << moment.at_ms << " ms: generated";
    EXPECT_NEAR(win->Levels().LevelAt(kDimmerSlot), moment.expected, 3) << moment.at_ms << " ms: strips";
    EXPECT_NEAR(win->InstrumentList().ControlValue(static_cast<size_t>(DimmerEntry()), 0), moment.expected, 3)
        << moment.at_ms << " ms: the strip's value";
  }
}

// The strips never push their own frame over levels a scene generated while
// the main thread was behind: a merge change then rebuilds only the table.
TEST_F(EquipmentWinFrames, AMergeChangeWhileTheStripsLagKeepsTheScenesLevels) {
  DimmerScene({200, 0, 0});
  win->SetSceneMode(true);
  win->PlayScene(0);
  host.Advance(100);  // the worker played the step; nothing noted yet
  ASSERT_EQ(Generated(kDimmerSlot), 200);
  LRec* merge = win->MergeSettings().Root();
  ASSERT_NE(merge, nullptr);
  LRecRef(merge->Item(kEqmsControls, 0)).SetU8(nullptr, kEqmcMode, 2);  // Pan: the higher level
  timer_support::RunDueTimers();  // the strips' deferred set-up runs first
  EXPECT_EQ(Generated(kDimmerSlot), 200);
  Play(100);
  EXPECT_EQ(Generated(kDimmerSlot), 200);
  EXPECT_EQ(win->Levels().LevelAt(kDimmerSlot), 200);
}

// With "monitor" on the strips show the input; off again, what the module
// generates.
TEST_F(EquipmentWinFrames, TheMonitorBoxChoosesBetweenInputAndGeneratedLevels) {
  engine_test::Chain chain(host, *driver);
  win->SetControlValue(0, kDimmer, 40);
  const auto send = [&](uint8_t level) {
    {
      LHostLock lock(host);
      chain.source.Send({0, 0, 0, 0, level});
    }
    Settle();
  };
  send(90);
  EXPECT_EQ(win->Levels().LevelAt(kDimmerSlot), 40) << "monitor off: generated levels";
  win->MonitorCheck().SetChecked(true);
  win->Handle(LMessage(LStdCheck_Change, &win->MonitorCheck(), win.get()));
  EXPECT_TRUE(win->Monitor());
  send(91);
  EXPECT_EQ(win->Levels().LevelAt(kDimmerSlot), 91) << "monitor on: the input";
  win->MonitorCheck().SetChecked(false);
  win->Handle(LMessage(LStdCheck_Change, &win->MonitorCheck(), win.get()));
  EXPECT_EQ(win->Levels().LevelAt(kDimmerSlot), 40) << "back to what the module generates";
}

// Each name in the control header stands level with its control's pane in
// the strips; a control without a pane shows no name.
TEST_F(EquipmentWinFrames, ControlNamesStandBesideTheirStripsRows) {
  win->Scenes().AddInstrument(nullptr, -1, 10);
  Settle();
  CPlomEqList& list = win->InstrumentList();
  CSideHeaderFrame& header = win->ControlHeader();
  ASSERT_EQ(header.ItemCount(), 4u);
  auto* cell = dynamic_cast<CEqUnitCell*>(list.PrepareCellAt({1, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(header.Frame().right, win->InstrumentList().ParentPane()->Frame().left)
      << "the header stands left of the strips";
  for (size_t k = 0; k < 4; ++k) {
    LPane* pane = cell->ControlPane(k);
    LPane* item = header.Item(static_cast<int32_t>(k));
    ASSERT_NE(item, nullptr);
    if (!pane) {
      EXPECT_FALSE(item->IsVisible()) << k;
      continue;
    }
    // Both middles in the window's coordinates.
    const int32_t pane_middle = pane->OriginIn(nullptr).y + static_cast<int32_t>(pane->Frame().Height()) / 2;
    const int32_t item_middle = item->OriginIn(nullptr).y + static_cast<int32_t>(item->Frame().Height()) / 2;
    EXPECT_NEAR(item_middle, pane_middle, 1) << k;
  }
  // The base header labels the address row, above the first control.
  EXPECT_LE(win->BaseHeader().Frame().bottom, header.Frame().top);
}

// Forty controls in a 700 x 420 window, more than a strip shows: the strips'
// scroll frame has a vertical bar over the control columns, and the bar and
// a control taking the focus reach the last control, the names following.
TEST_F(EquipmentWinFrames, ControlsBeyondTheStripScrollIntoViewByBarAndFocus) {
  std::string text = "name: Long Head;\ncontrols: ";
  for (int k = 1; k <= 40; ++k) {
    text += "{\n name: C" + std::to_string(k) + "; channel: " + std::to_string(k) + "\n}";
    text += k < 40 ? ", " : ";\n";
  }
  Open(text, {100, 100, 800, 520});
  CPlomEqList& list = win->InstrumentList();
  auto* area = dynamic_cast<LScrollFrame*>(list.ParentPane());
  ASSERT_NE(area, nullptr);
  LScrollBar* bar = area->VerticalBar();
  ASSERT_NE(bar, nullptr) << "the strips have a vertical bar";
  const int32_t max = list.MaxScrollOffsetY();
  ASSERT_GT(max, 0) << "forty controls do not fit";
  EXPECT_EQ(bar->GetValue(), 0);
  EXPECT_EQ(bar->Native()->Maximum(), max);
  auto* cell = dynamic_cast<CEqUnitCell*>(list.PrepareCellAt({0, 0}));
  ASSERT_NE(cell, nullptr);
  const CLRect strip = cell->Viewport().Frame();
  LPane* const last = cell->ControlPane(39);
  ASSERT_NE(last, nullptr);
  // Control 40's pane inside the strip's shown part, and its name level
  // with it, in the window's coordinates.
  const auto last_shows = [&] {
    auto* shown = dynamic_cast<CEqUnitCell*>(list.PrepareCellAt({0, 0}));
    LPane* const pane = shown->ControlPane(39);
    const int32_t top = pane->OriginIn(nullptr).y;
    const int32_t strip_top = shown->Viewport().OriginIn(nullptr).y;
    LPane* const name = win->ControlHeader().Item(39);
    const int32_t name_middle = name->OriginIn(nullptr).y + static_cast<int32_t>(name->Frame().Height()) / 2;
    return top >= strip_top && top + static_cast<int32_t>(pane->Frame().Height()) <= strip_top + strip.Height() &&
           std::abs(name_middle - (top + static_cast<int32_t>(pane->Frame().Height()) / 2)) <= 1;
  };
  EXPECT_FALSE(last_shows());
  auto* native = static_cast<platform::headless::HeadlessNativeControl*>(bar->Native());

  // The bar: a line, a page, the thumb at the end.
  ASSERT_TRUE(native->Scroll(platform::ScrollPart::kLineDown));
  EXPECT_EQ(list.ScrollOffsetY(), LScrollFrame::kOffsetLine);
  ASSERT_TRUE(native->Scroll(platform::ScrollPart::kPageDown));
  EXPECT_EQ(list.ScrollOffsetY(), std::min(max, static_cast<int32_t>(strip.Height())));
  EXPECT_EQ(bar->GetValue(), list.ScrollOffsetY());
  ASSERT_TRUE(native->Scroll(platform::ScrollPart::kThumb, max));
  EXPECT_EQ(list.ScrollOffsetY(), max);
  EXPECT_TRUE(last_shows()) << "the bar reaches control 40";
  ASSERT_TRUE(native->Scroll(platform::ScrollPart::kThumb, 0));
  EXPECT_EQ(list.ScrollOffsetY(), 0);

  ASSERT_TRUE(native->Scroll(platform::ScrollPart::kThumb, max));
  ASSERT_EQ(list.ScrollOffsetY(), max);

  // Control 1 taking the focus (Tab from the address) scrolls back to it;
  // control 40 scrolls down again.
  list.ClickCellAt({0, 0}, {1, 1});
  CCellListPane::CellRef live(list, {0, 0}, false);
  auto* focus_cell = dynamic_cast<CEqUnitCell*>(live.Frame());
  ASSERT_TRUE(focus_cell && live.IsLive());
  focus_cell->ControlPane(0)->ChangeState(LPaneState::kFocus);
  EXPECT_EQ(list.ScrollOffsetY(), 0);
  focus_cell->ControlPane(0)->ChangeState(LPaneState::kUnfocus);
  focus_cell->ControlPane(39)->ChangeState(LPaneState::kFocus);
  EXPECT_EQ(list.ScrollOffsetY(), max);
  EXPECT_EQ(bar->GetValue(), max);
}

// Instruments whose channels overlap show their addresses in bold, until
// one moves away.
TEST_F(EquipmentWinFrames, OverlappingInstrumentsShowTheirAddressesInBold) {
  CEqScnSet& set = win->Scenes();
  set.AddInstrument(nullptr, -1, 3);  // slots 3-7 meet the first's 1-5
  set.AddInstrument(nullptr, -1, 20);
  Settle();
  LFont bold(platform::FontKind::kUserFixedPitch);
  bold.WithTrait(LFont::kBold);
  const auto bold_addresses = [&] {
    std::vector<bool> out;
    for (int32_t u = 0; u < 3; ++u) {
      auto* cell = dynamic_cast<CEqUnitCell*>(win->InstrumentList().PrepareCellAt({u, 0}));
      out.push_back(cell && cell->Address().TextFont() == bold);
    }
    return out;
  };
  EXPECT_EQ(bold_addresses(), (std::vector<bool>{true, true, false}));
  win->InstrumentList().EditAddress(1, 10);
  Settle();
  EXPECT_EQ(bold_addresses(), (std::vector<bool>{false, false, false}));
}

// A click that no pane takes drops the strips' selection.
TEST_F(EquipmentWinFrames, AClickNoPaneTookDropsTheStripsSelection) {
  win->InstrumentList().SelectCell({0, 0});
  ASSERT_EQ(win->InstrumentList().SelectedUnits().size(), 1u);
  win->Handle(LMessage(LMouse_Click, win.get(), win.get()));
  EXPECT_TRUE(win->InstrumentList().SelectedUnits().empty());
}

// Merge modes show in the control header at once.
TEST_F(EquipmentWinFrames, TheControlHeaderShowsEachControlsMergeMode) {
  LRec* merge = win->MergeSettings().Root();
  ASSERT_NE(merge, nullptr);
  const auto label = [&](size_t k) { return win->ControlHeader().TextItem(static_cast<int32_t>(k))->Text(); };
  const std::string replacing = label(kDimmer);
  for (const uint8_t mode : {uint8_t{2}, uint8_t{0}, uint8_t{1}}) {
    LRecRef(merge->Item(kEqmsControls, 2)).SetU8(nullptr, kEqmcMode, mode);
    EXPECT_EQ(label(kDimmer), std::string(ChannelRowLabel("Dimmer", mode).View())) << int(mode);
  }
  EXPECT_EQ(label(kDimmer), replacing);
  EXPECT_NE(std::string(ChannelRowLabel("Dimmer", 2).View()), replacing);
}

// Scene mode shows the scene list and the step area beside the strips; the
// grid, the LFO row and the effect frame follow the scene chosen in the
// list and the control chosen in the header.
TEST_F(EquipmentWinFrames, SceneModeShowsTheSceneFramesThatFollowSceneAndControl) {
  DimmerScene({100, 0, 0});
  win->Scenes().SetStep(nullptr, 0, 0, static_cast<size_t>(DimmerEntry()), 1, {150, 0, 0});
  EXPECT_FALSE(Showing(win->SceneList()));
  EXPECT_FALSE(Showing(win->StepList()));
  EXPECT_TRUE(Showing(win->InstrumentList()));
  win->SetSceneMode(true);
  for (const LPane* pane : {static_cast<const LPane*>(&win->SceneList()), static_cast<const LPane*>(&win->StepList()),
                            static_cast<const LPane*>(&win->UnitRow())}) {
    EXPECT_TRUE(Showing(*pane));
    EXPECT_GT(pane->Frame().Width(), 0);
    EXPECT_GT(pane->Frame().Height(), 0);
  }
  EXPECT_EQ(win->StepList().Control(), win->InstrumentList().EntryOfControl(kPan)) << "the first control at start";

  win->SceneList().SelectSceneRow(0);
  win->Handle(LMessage(LListPane_SelChange, &win->SceneList(), win.get()));
  EXPECT_EQ(win->StepList().Scene(), 0);
  EXPECT_EQ(win->LfoList().Scene(), 0);
  EXPECT_EQ(win->FxFrame().Scene(), 0);

  win->ControlHeader().Select(static_cast<int32_t>(kDimmer));
  win->Handle(LMessage(CHeaderFrame_Selected, &win->ControlHeader(), win.get()));
  EXPECT_EQ(win->StepList().Control(), DimmerEntry());
  EXPECT_EQ(win->LfoList().Control(), DimmerEntry());
  EXPECT_EQ(win->StepList().Rows(), 2);
  EXPECT_EQ(win->StepHeader().Rows(), 2) << "a step number per row";

  // The base header drops the control and toggles the numbering.
  win->BaseHeader().Select(0);
  win->Handle(LMessage(CHeaderFrame_Selected, &win->BaseHeader(), win.get()));
  EXPECT_EQ(win->StepList().Control(), -1);
  EXPECT_EQ(win->ControlHeader().Selected(), -1);
  EXPECT_TRUE(win->ShowUnitNumbers());
  EXPECT_EQ(win->BaseHeader().TextItem(0)->Text(), "Unit");
  EXPECT_TRUE(win->InstrumentList().ShowNumbers());
  win->BaseHeader().Select(0);
  win->Handle(LMessage(CHeaderFrame_Selected, &win->BaseHeader(), win.get()));
  EXPECT_FALSE(win->ShowUnitNumbers());
  EXPECT_EQ(win->BaseHeader().TextItem(0)->Text(), "Base");
}

// Edit commands act on the list that holds the focus, not on the scene list
// whose scene is chosen.
TEST_F(EquipmentWinFrames, EditCommandsGoToTheFocusedList) {
  DimmerScene({100, 0, 0});
  win->Scenes().SetStep(nullptr, 0, 0, static_cast<size_t>(DimmerEntry()), 1, {150, 0, 0});
  win->SetSceneMode(true);
  win->SceneList().SelectSceneRow(0);
  win->Handle(LMessage(LListPane_SelChange, &win->SceneList(), win.get()));
  win->SelectControl(static_cast<int32_t>(kDimmer));
  win->StepList().SelectCell({0, 1});
  LMessage(LPane_ReqFocus, &win->StepList(), &win->StepArea()).Send();
  LMenu menu(nullptr, "Edit");
  LMenuItem item(&menu, "Delete", LStdCmd_Delete);
  win->Handle(LMessage(LMenuItem_Selected, &item, win.get()));
  EXPECT_EQ(win->Scenes().SceneCount(), 1u) << "the chosen scene stays";
  EXPECT_NE(win->Scenes().GetStep(0, 0, static_cast<size_t>(DimmerEntry()), 0), nullptr);
  EXPECT_EQ(win->Scenes().GetStep(0, 0, static_cast<size_t>(DimmerEntry()), 1), nullptr) << "the focused grid's step goes";
}

// The edit-mode buttons switch the step area between the grid, the LFO row
// and the effect frame; the instrument row stays on top in every mode.
TEST_F(EquipmentWinFrames, EditModesSwitchBetweenGridLfoRowAndEffects) {
  win->SetSceneMode(true);
  struct Case {
    int32_t mode;
    const LPane* content;
    const LPane* side;
    bool effects;
  };
  const Case cases[] = {{1, &win->LfoList(), &win->LfoHeader(), false},
                        {2, nullptr, nullptr, true},
                        {0, &win->StepList(), &win->StepHeader(), false}};
  for (const Case& c : cases) {
    win->Handle(LMessage(LStdCtl_Selected, &win->EditModeButton(c.mode), win.get()));
    EXPECT_EQ(win->LfoEditMode(), c.mode);
    EXPECT_EQ(win->StepArea().Content(), c.content) << c.mode;
    EXPECT_EQ(win->StepArea().SideHeader(), c.side) << c.mode;
    EXPECT_EQ(Showing(win->FxFrame()), c.effects) << c.mode;
    EXPECT_TRUE(Showing(win->UnitRow())) << c.mode;
    EXPECT_GT(win->StepArea().Frame().Height(), win->UnitRow().CellHeight()) << c.mode << ": room for the row";
    for (int32_t b = 0; b < 3; ++b) EXPECT_EQ(win->EditModeButton(b).IsOn(), b == c.mode) << c.mode << " " << b;
  }
  EXPECT_FALSE(Showing(win->LfoList()));
  // Beside the LFO row the captions take one cell as high as the row's, in a
  // column narrower than the instruments' cells together.
  win->Handle(LMessage(LStdCtl_Selected, &win->EditModeButton(1), win.get()));
  EXPECT_EQ(win->LfoHeader().CellHeight(), win->LfoList().CellHeight());
  EXPECT_LT(win->LfoHeader().Frame().Width(), win->StepArea().Frame().Width() / 2);
}

// In the effects view the instrument row shows the selected effect's
// instruments, and choosing instruments there gives them to the effect.
TEST_F(EquipmentWinFrames, InTheEffectsViewTheInstrumentRowEditsTheEffectsInstruments) {
  CEqScnSet& set = win->Scenes();
  ASSERT_NO_FATAL_FAILURE(AddCircleOnTheOuterOfThreeInstruments());
  const std::vector<uint16_t> outer{0, 2};
  win->SetSceneMode(true);
  win->Handle(LMessage(LStdCtl_Selected, &win->EditModeButton(2), win.get()));
  EXPECT_TRUE(UnitRowSelection().empty()) << "no effect chosen";
  win->FxFrame().List().SelectCell({0, 0});
  ASSERT_EQ(win->FxFrame().Effect(), 0);
  EXPECT_EQ(UnitRowSelection(), outer);
  EXPECT_EQ(set.Effect(0)->Instruments(), outer) << "showing them changes nothing";

  win->UnitRow().ApplySelection(CLRegion::Create(CLRect{1, 0, 2, 1}));  // as a click on it
  EXPECT_EQ(set.Effect(0)->Instruments(), (std::vector<uint16_t>{1}));
  // Outside the effects view the row's selection is the row's own.
  win->Handle(LMessage(LStdCtl_Selected, &win->EditModeButton(0), win.get()));
  win->UnitRow().ApplySelection(CLRegion::Create(CLRect{2, 0, 3, 1}));
  EXPECT_EQ(set.Effect(0)->Instruments(), (std::vector<uint16_t>{1}));
}

// Leaving the effects view for the steps or the LFOs, with instruments
// selected in the strips, lights none of the effect's instruments in the
// instrument row, and the effect keeps them.
TEST_F(EquipmentWinFrames, LeavingTheEffectsViewLeavesNoEffectInstrumentLitInTheInstrumentRow) {
  CEqScnSet& set = win->Scenes();
  ASSERT_NO_FATAL_FAILURE(AddCircleOnTheOuterOfThreeInstruments());
  const std::vector<uint16_t> outer{0, 2};
  win->SetSceneMode(true);
  win->InstrumentList().SetSelection(CLRegion::Create(CLRect{1, 0, 2, 1}));
  const auto show_view = [&](int32_t mode) {
    win->Handle(LMessage(LStdCtl_Selected, &win->EditModeButton(mode), win.get()));
  };
  for (const int32_t view : {0, 1}) {
    SCOPED_TRACE(view == 0 ? "steps" : "LFOs");
    show_view(2);
    win->FxFrame().List().SelectCell({0, 0});
    ASSERT_EQ(UnitRowSelection(), outer);
    show_view(view);
    EXPECT_TRUE(UnitRowSelection().empty()) << "the effect's instruments stay lit";
    EXPECT_EQ(set.Effect(0)->Instruments(), outer);
    show_view(2);
    EXPECT_EQ(UnitRowSelection(), outer) << "the effects view shows them again";
    win->FxFrame().List().ClearSelection();
  }
}

// The value format, relative modify and entry mode reach the strips and the
// grid, and the process-wide values that new windows start from.
TEST_F(EquipmentWinFrames, ViewOptionsReachTheListsAndTheLastSettings) {
  win->FormatPopup().Select(1);
  win->Handle(LMessage(LPopupList_Changed, &win->FormatPopup(), win.get()));
  EXPECT_EQ(win->InstrumentList().DisplayMode(), 1u);
  EXPECT_EQ(win->StepList().LevelUnit(), EqLevelUnit::kPercent);
  EXPECT_EQ(CEquipmentWin::LastSettings().percent, 1);

  EXPECT_EQ(win->RelativeButton().GetTitle().View(), "=");
  win->Handle(LMessage(LStdCtl_Selected, &win->RelativeButton(), win.get()));
  EXPECT_EQ(win->RelativeButton().GetTitle().View(), "+");
  EXPECT_TRUE(win->InstrumentList().Relative());
  EXPECT_TRUE(win->StepList().RelativeLevels());
  EXPECT_EQ(CEquipmentWin::LastSettings().relative, 1);

  win->EntryPopup().Select(5);
  win->Handle(LMessage(LPopupList_Changed, &win->EntryPopup(), win.get()));
  EXPECT_EQ(win->StepList().GangMode(), 5);
  EXPECT_EQ(win->LfoList().GangMode(), 5);
  EXPECT_EQ(CEquipmentWin::LastSettings().entry_mode, 0) << "the pop-up does not change what new windows get";
}

// The divider positions are kept with the window's keys and read back only
// in scene mode.
TEST_F(EquipmentWinFrames, DividerPositionsRoundTripInSceneModeOnly) {
  win->SetBounds({0, 0, 1800, 600});  // room to move the bands
  win->SetSceneMode(true);
  CPaneDivider& divider = win->Divider();
  const int32_t first = divider.GetSplitPos(0);
  const int32_t second = divider.GetSplitPos(1);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, first);
  divider.SetSplitPos(0, first - 20);
  win->Handle(LMessage(CPaneDivider_Change, &divider, win.get()));
  const int32_t moved = divider.GetSplitPos(0);
  ASSERT_NE(moved, first);
  std::vector<uint8_t> prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode node(store, "module");
  win->WriteKeys(node);
  EXPECT_EQ(node.GetInt("scenediv", -1), moved);
  EXPECT_EQ(node.GetInt("scneddiv", -1), divider.GetSplitPos(1));

  divider.SetSplitPos(0, moved + 20);
  win->ReadKeys(node);
  EXPECT_TRUE(win->SceneMode());
  EXPECT_EQ(divider.GetSplitPos(0), moved);

  // Outside scene mode the keys leave the bands alone.
  win->SetSceneMode(false);
  node.PutInt("scenemode", 0);
  node.PutInt("scenediv", moved + 40);
  win->ReadKeys(node);
  win->SetSceneMode(true);
  EXPECT_EQ(divider.GetSplitPos(0), moved) << "the band comes back where it was";
}

// Select All takes every instrument in the strips, then the whole grid or LFO
// row when that list is focused or has a selection in its view, else every
// instrument of the instrument row (which in the effects view the selected
// effect then drives).
TEST_F(EquipmentWinFrames, SelectAllTakesEveryInstrumentThenTheListInUse) {
  CEqScnSet& set = win->Scenes();
  set.AddInstrument(nullptr, -1, 10);
  set.AddInstrument(nullptr, -1, 20);
  DimmerScene({100, 0, 0});
  const auto dimmer = static_cast<size_t>(DimmerEntry());
  for (size_t unit = 0; unit < 3; ++unit) {
    for (size_t step = 0; step < 2; ++step) set.SetStep(nullptr, 0, unit, dimmer, step, {50, 0, 0});
  }
  LNodeTree tree;
  const char kEffect[] = "effect: { calc: \"OUT[0] = IN[0];\"; controls: PAN }; controls: { name: Size; ini: 10 };";
  ASSERT_TRUE(ParseDefinitionText(kEffect, tree));
  set.InsertEffect(nullptr, 0, std::make_unique<CEqEffect>(LStr("Circle"), LStr(kEffect),
                                                           std::make_unique<CEqEffectDesc>(tree)));
  set.SetEffectInstruments(nullptr, 0, std::vector<uint16_t>{1});
  win->SetSceneMode(true);
  win->SceneList().SelectSceneRow(0);
  win->Handle(LMessage(LListPane_SelChange, &win->SceneList(), win.get()));
  win->SelectControl(static_cast<int32_t>(kDimmer));
  ASSERT_EQ(win->StepList().Rows(), 2);

  enum class Use { kNone, kSelection, kFocus };
  struct Case {
    bool scene_mode;
    int32_t mode;
    Use use;  // of the grid (mode 0) or the LFO row (mode 1)
    int32_t grid_cells;
    int32_t lfo_cells;
    int32_t row_cells;
  };
  const Case cases[] = {
      {false, 0, Use::kNone, 0, 0, 0},     // the strips only
      {true, 0, Use::kNone, 0, 0, 3},      // the instrument row
      {true, 0, Use::kSelection, 6, 0, 0},  // 3 instruments x 2 steps
      {true, 0, Use::kFocus, 6, 0, 0},
      {true, 1, Use::kNone, 0, 0, 3},
      {true, 1, Use::kSelection, 0, 3, 0},
      {true, 1, Use::kFocus, 0, 3, 0},
      {true, 2, Use::kNone, 0, 0, 3},
  };
  const auto count = [](const LListPane& list) {
    int32_t cells = 0;
    for (int32_t x = 0; x < list.Columns(); ++x) {
      for (int32_t y = 0; y < list.Rows(); ++y) cells += list.Selection().Contains({x, y}) ? 1 : 0;
    }
    return cells;
  };
  LMenu menu(nullptr, "Equipment");
  LMenuItem item(&menu, "Select All", "CEqpCmd_SelAll");
  for (const Case& c : cases) {
    win->SetSceneMode(c.scene_mode);
    win->Handle(LMessage(LStdCtl_Selected, &win->EditModeButton(c.mode), win.get()));
    LMessage(LPane_ReqFocus, &win->SceneList(), win->SceneList().ParentPane()).Send();
    win->InstrumentList().ClearSelection();
    win->UnitRow().ClearSelection();
    win->StepList().ClearSelection();
    win->LfoList().ClearSelection();
    LListPane& used = c.mode == 1 ? static_cast<LListPane&>(win->LfoList()) : win->StepList();
    if (c.use == Use::kSelection) used.SelectCell({1, 0});
    if (c.use == Use::kFocus) LMessage(LPane_ReqFocus, &used, &win->StepArea()).Send();
    if (c.mode == 2) win->FxFrame().List().SelectCell({0, 0});
    const std::string label = std::to_string(c.scene_mode) + " mode " + std::to_string(c.mode) + " use " +
                              std::to_string(static_cast<int>(c.use));
    win->Handle(LMessage(LMenuItem_Selected, &item, win.get()));
    EXPECT_EQ(count(win->InstrumentList()), 3) << label;
    EXPECT_EQ(count(win->StepList()), c.grid_cells) << label;
    EXPECT_EQ(count(win->LfoList()), c.lfo_cells) << label;
    EXPECT_EQ(count(win->UnitRow()), c.row_cells) << label;
  }
  EXPECT_EQ(set.Effect(0)->Instruments(), (std::vector<uint16_t>{0, 1, 2})) << "the effect drives them all";
}

// A control field of the strips taking the focus chooses its control in the
// control header, and the grid and the LFO row show it; the address editor
// and a focus elsewhere leave the header's choice alone.
TEST_F(EquipmentWinFrames, AFocusedStripControlChoosesTheHeadersControl) {
  win->Scenes().AddInstrument(nullptr, -1, 10);
  win->SetSceneMode(true);
  Settle();
  CPlomEqList& list = win->InstrumentList();
  ASSERT_EQ(win->ControlHeader().Selected(), static_cast<int32_t>(kPan));
  auto* prototype = dynamic_cast<CEqUnitCell*>(list.PrototypeCell());
  ASSERT_NE(prototype, nullptr);
  const auto centre_of = [&](LPane* pane) {
    const CLPoint origin = pane->OriginIn(prototype);
    return CLPoint{origin.x + static_cast<int32_t>(pane->Frame().Width()) / 2,
                   origin.y + static_cast<int32_t>(pane->Frame().Height()) / 2};
  };
  ASSERT_NE(prototype->ControlPane(kDimmer), nullptr);
  const CLPoint dimmer = centre_of(prototype->ControlPane(kDimmer));
  const CLPoint address = centre_of(&prototype->Address());

  ASSERT_TRUE(list.ClickCellAt({1, 0}, dimmer));
  EXPECT_EQ(list.FocusedControl(), (std::pair<int32_t, int32_t>{static_cast<int32_t>(kDimmer), 1}));
  EXPECT_EQ(win->ControlHeader().Selected(), static_cast<int32_t>(kDimmer));
  EXPECT_EQ(win->StepList().Control(), DimmerEntry());
  EXPECT_EQ(win->LfoList().Control(), DimmerEntry());

  // The header chosen again; the address editor takes the focus.
  win->ControlHeader().Select(static_cast<int32_t>(kPan));
  win->Handle(LMessage(CHeaderFrame_Selected, &win->ControlHeader(), win.get()));
  ASSERT_TRUE(list.ClickCellAt({0, 0}, address));
  EXPECT_EQ(list.FocusedControl().first, -1);
  EXPECT_EQ(win->ControlHeader().Selected(), static_cast<int32_t>(kPan));
  // The dimmer field focused, then the focus goes to the scene list.
  ASSERT_TRUE(list.ClickCellAt({0, 0}, dimmer));
  win->ControlHeader().Select(static_cast<int32_t>(kPan));
  win->Handle(LMessage(CHeaderFrame_Selected, &win->ControlHeader(), win.get()));
  LMessage(LPane_ReqFocus, &win->SceneList(), win->SceneList().ParentPane()).Send();
  EXPECT_EQ(win->ControlHeader().Selected(), static_cast<int32_t>(kPan));
}

// A window too short for the strips with their spacing makes them compact:
// the controls close up; tall enough again, the spacing comes back.
TEST_F(EquipmentWinFrames, AShortWindowMakesTheStripsCompact) {
  CPlomEqList& list = win->InstrumentList();
  const auto gap = [&] {
    auto* cell = dynamic_cast<CEqUnitCell*>(list.PrototypeCell());
    const LPane* tilt = cell ? cell->ControlPane(2) : nullptr;
    const LPane* dimmer = cell ? cell->ControlPane(kDimmer) : nullptr;
    return tilt && dimmer ? dimmer->Frame().top - tilt->Frame().bottom : -1;
  };
  ASSERT_FALSE(list.Compact());
  const int32_t spaced = gap();
  const int32_t full = list.FullHeight();
  ASSERT_GT(full, 0);
  struct Case {
    int32_t height;
    bool compact;
  };
  const Case cases[] = {{60, true}, {500, false}, {70, true}};
  for (const Case& c : cases) {
    win->SetBounds({100, 100, 1100, 100 + c.height});
    Settle();
    EXPECT_EQ(list.Compact(), c.compact) << c.height << " (strips " << list.Frame().Height() << " of " << full << ")";
    if (c.compact) {
      EXPECT_LT(gap(), spaced) << c.height;
    } else {
      EXPECT_EQ(gap(), spaced) << c.height;
    }
    EXPECT_EQ(list.FullHeight(), full) << c.height;
  }
}

}  // namespace
}  // namespace equipment_win_frames_test
