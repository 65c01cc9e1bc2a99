// The Console window on the Qt desktop, driven as a user drives it: a name
// typed into a channel's name field with real key events, the per-channel
// time edits of a scene with channel times and their side-header titles,
// and the countdown those edits show while the scene fades in.
#include "console/window/console_win.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>
#include <set>
#include <string>

#include "console/scenelist/scene_cell.h"
#include "console/scenelist/scene_list.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/timer.h"
#include "platform/qt/desktop_qt.h"
#include "platform/system/clock.h"
#include "tests/support/console_win_support.h"
#include "tests/support/manual_host.h"
#include "ui/menus/menu.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace console_win_offscreen_test {

namespace {

// Fires every main-thread timer that is due now (the engine notifier's note).
void RunDueTimers() {
  const LTimerRun run = LTimerRun::Begin();
  for (LMessage due = LTimer::NextDue(run, nullptr, nullptr, true); !due.IsEmpty();
       due = LTimer::NextDue(run, nullptr, nullptr, true)) {
    due.Send();
  }
}

class ConsoleWinQt : public ::testing::Test {
 protected:
  void SetUp() override {
    console_win_test::StartFresh();
    window = std::make_unique<CConsoleWin>(&root, nullptr, &host, nullptr);
    LRecRef(window->State().Root()).SetI32(nullptr, kCslChannelCount, 12);
    window->SetWindowContentRect({40, 40, 900, 700});  // room for every part of a cell
    window->SelectWindow();
    QApplication::processEvents();
    clock.Advance(1000);  // past the time in which a click only activates the window
  }
  void TearDown() override { window.reset(); }

  // Chooses a menu command in the window, as its menu item does.
  void Choose(const char* command) {
    LMenuItem item(nullptr, "", command);
    LMessage(LMenuItem_Selected, &item, window.get()).Send();
    QApplication::processEvents();
  }
  QWidget* Widget() const { return static_cast<platform::qt::QtWindow*>(window->Window()->Native())->Widget(); }
  // The centre of a pane of the channel list's cell of `channel`, in the
  // window widget's coordinates.
  QPoint CentreOf(uint32_t channel, LPane& (*part)(CConsoleCell&)) {
    CPlomConsoleList& list = window->ChannelList();
    auto* cell = static_cast<CConsoleCell*>(list.PrepareCellAt(list.PositionOf(channel)));
    if (!cell) return {};
    LPane& pane = part(*cell);
    const CLPoint origin = pane.OriginIn(nullptr);
    const CLRect frame = pane.Frame();
    const QPoint offset = static_cast<platform::qt::QtWindow*>(window->Window()->Native())->ContentOffset();
    return QPoint(origin.x + frame.Width() / 2, origin.y + frame.Height() / 2) + offset;
  }
  void Click(QPoint at) {
    QTest::mouseMove(Widget(), at);
    QTest::mouseClick(Widget(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
  }
  // Types into whatever has the keyboard focus, a key at a time (the field
  // that took the first key may be gone by the second).
  static void Type(const std::string& text) {
    for (const char c : text) {
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr) << "the keyboard focus went before '" << c << "'";
      QTest::keyClick(focus, c);
      QApplication::processEvents();
    }
  }
  // The live cell of a channel (the one the user works in), or null.
  CConsoleCell* LiveCell(uint32_t channel) {
    CPlomConsoleList& list = window->ChannelList();
    const CCellListPane::CellRef ref(list, list.PositionOf(channel), true);
    return ref.IsLive() ? static_cast<CConsoleCell*>(ref.Frame()) : nullptr;
  }

  platform::ManualClock clock{1000};
  LKeyState keys;
  LMouseState mouse;
  CUIRootHandler root;
  engine_test::ManualHost host;
  std::unique_ptr<CConsoleWin> window;
};

TEST_F(ConsoleWinQt, ANameTypedIntoAChannelPastTheLastNamedOneKeepsEveryLetter) {
  window->Scenes().SetChanName(nullptr, 1, "Two");
  Choose("CCslCmd_VwName");
  ASSERT_NE(window->State().Root()->GetU8(kCslShowNames), 0) << "View > Names";
  Click(CentreOf(7, [](CConsoleCell& cell) -> LPane& { return cell.Name(); }));
  CConsoleCell* cell = LiveCell(7);
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(cell->Name().IsEditing()) << "the click put the caret into channel 8's name";

  Type("Eight");
  EXPECT_EQ(window->Scenes().GetChanName(7).View(), "Eight");
  cell = LiveCell(7);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Name().GetText(), "Eight");
  EXPECT_TRUE(cell->Name().IsEditing()) << "the field keeps the focus";
  EXPECT_EQ(window->Scenes().GetChanName(1).View(), "Two");
  EXPECT_EQ(window->Scenes().GetChanName(6).View(), "");
}

TEST_F(ConsoleWinQt, ASceneRowEditedWhileNoneIsSelectedBecomesTheSelectedOne) {
  LRecRef(window->State().Root()).SetU8(nullptr, kCslSceneDisplay, 1);
  Choose("CAppCmd_Create");
  Choose("CAppCmd_Create");
  CPlomSceneList& list = window->SceneFrame().List();
  ASSERT_EQ(list.Rows(), 2);
  const QPoint offset = static_cast<platform::qt::QtWindow*>(window->Window()->Native())->ContentOffset();
  struct Case {
    int32_t row;
    LPane& (*field)(CSceneCell&);
    const char* typed;
  };
  const Case cases[] = {
      {1, [](CSceneCell& cell) -> LPane& { return cell.Name(); }, "Warm"},
      {0, [](CSceneCell& cell) -> LPane& { return cell.Time(SceneTime::kUpFade); }, "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    list.ClearSelection();
    QApplication::processEvents();
    ASSERT_EQ(window->State().Root()->GetI32(kCslSelectedScene), -1);
    auto* row = static_cast<CSceneCell*>(list.PrepareCellAt({0, c.row}));
    ASSERT_NE(row, nullptr);
    LPane& field = c.field(*row);
    const CLPoint origin = field.OriginIn(nullptr);
    const CLRect frame = field.Frame();
    Click(QPoint(origin.x + frame.Width() / 2, origin.y + frame.Height() / 2) + offset);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    Type(c.typed);
    EXPECT_EQ(list.SelectedRow(), -1) << "editing alone selects nothing";
    // Elsewhere: channel 1's level field.
    Click(CentreOf(0, [](CConsoleCell& cell) -> LPane& { return cell.Fader(0).Value(); }));
    EXPECT_EQ(list.SelectedRow(), c.row);
    EXPECT_EQ(window->State().Root()->GetI32(kCslSelectedScene), c.row) << "the console follows the row just edited";
  }
  EXPECT_EQ(window->Scenes().Scene(1)->GetString(kScnName).View(), "Warm");
  EXPECT_EQ(window->Scenes().Scene(0)->GetFloat(kScnUpFade), 4.0f);
}

// A recorded scene whose first three channels have their own times (Scene
// Columns > "Channel Times: Up and Down", Record Scene, the row clicked,
// channels 1-3 selected, Console > "Own Times for Selected Channels").
class ChannelTimesQt : public ConsoleWinQt {
 protected:
  void SetUp() override {
    ConsoleWinQt::SetUp();
    LRecRef(window->State().Root()).SetU8(nullptr, kCslSceneDisplay, 1);
    Choose("CCslCmd_ScnSepD");
    Choose("CAppCmd_Create");
    ASSERT_EQ(window->Scenes().Count(), 1u);
    window->SceneFrame().List().SelectCell({0, 0});
    ASSERT_EQ(window->State().Root()->GetI32(kCslSelectedScene), 0);
    for (uint32_t channel = 0; channel < 3; ++channel) window->ChannelList().AddChannelToSelection(channel);
    Choose("CCslCmd_FadeSep");
    ASSERT_NE(Scene().FindChanTiming(2), nullptr);
    ASSERT_EQ(Scene().FindChanTiming(3), nullptr);
  }
  CSceneHandle Scene() { return CSceneHandle(window->Scenes().Scene(0)); }
};

TEST_F(ChannelTimesQt, ChannelsWithTheirOwnTimesShowFourTimeEditsInsideTheirCells) {
  CPlomConsoleList& list = window->ChannelList();
  for (uint32_t channel = 0; channel < 4; ++channel) {
    SCOPED_TRACE(channel);
    auto* cell = static_cast<CConsoleCell*>(list.PrepareCellAt(list.PositionOf(channel)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Times().IsVisible(), channel < 3);
    if (channel == 3) continue;
    const CLRect times = cell->Times().Frame();
    EXPECT_LE(times.bottom, list.CellHeight()) << "the cell has room for its times";
    int32_t above = 0;
    for (uint32_t edit = 0; edit < CConsoleCell::kTimeEdits; ++edit) {
      const CLRect field = cell->Time(edit).Frame();
      EXPECT_TRUE(cell->Time(edit).IsVisible()) << edit;
      EXPECT_GT(field.Height(), 0) << edit;
      EXPECT_GE(field.top, above) << edit << " lies below the one before";
      EXPECT_LE(field.bottom, times.Height()) << edit;
      above = field.bottom;
    }
  }
  // The side header's four time titles stand beside four different edits.
  const SConsoleColumnEdges edges = list.ColumnEdges();
  std::set<int32_t> rows;
  for (size_t item = 9; item < 13; ++item) {
    EXPECT_GE(edges.baselines[item], 0) << item;
    rows.insert(edges.baselines[item]);
  }
  EXPECT_EQ(rows.size(), 4u);
}

TEST_F(ChannelTimesQt, ASceneFadeCountsDownEachChannelsOwnTimes) {
  LRecRef(Scene().FindChanTiming(0)).SetFloat(nullptr, kSctUpDelay, 2.0f);
  LRecRef(Scene().FindChanTiming(0)).SetFloat(nullptr, kSctUpFade, 5.0f);
  CPlomConsoleList& list = window->ChannelList();
  const auto up_fade_text = [&] {
    auto* cell = static_cast<CConsoleCell*>(list.PrepareCellAt(list.PositionOf(0)));
    return cell ? cell->Time(2).GetText() : std::string("no cell");
  };
  window->RunOp(window->Scenes().Scene(0)->GetString(kScnName).View());
  ASSERT_NE(window->State().Root()->GetU8(kCslSceneFading), 0) << "the scene fades in";
  const auto run = [&](uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 23) {
      host.Advance(23);
      host.DeliverEvents();
      RunDueTimers();
    }
  };
  run(1000);
  EXPECT_EQ(window->State().GetRunValue(0, kCslUpDelayLeft), 1);
  EXPECT_EQ(window->State().GetRunValue(0, kCslUpFadeLeft), 5) << "the fade has not begun";
  EXPECT_EQ(up_fade_text(), "5");
  run(3500);
  EXPECT_EQ(window->State().GetRunValue(0, kCslUpDelayLeft), 0);
  EXPECT_EQ(window->State().GetRunValue(0, kCslUpFadeLeft), 3);
  EXPECT_EQ(up_fade_text(), "3");
  auto* cell = static_cast<CConsoleCell*>(list.PrepareCellAt(list.PositionOf(0)));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Time(0).GetText(), "") << "a delay that is over shows nothing";
  run(4000);
  EXPECT_EQ(window->State().Root()->GetU8(kCslSceneFading), 0) << "the fade ended";
  EXPECT_EQ(up_fade_text(), "5.0") << "the edit shows the channel's own time again";
}

}  // namespace

}  // namespace console_win_offscreen_test
