// The step grid's drawing while a scene plays, counted on the headless
// window's recording surface: after each driver turn the window draws only
// the cells whose running-step marker moved (the row it left and the row it
// reached), and nothing at all on a turn where no marker moved.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "equipment/lists/eq_env_list.h"
#include "tests/equipment/lists/eq_lists_support.h"
#include "tests/support/timer_support.h"

namespace eq_env_list_draw_test {
namespace {

using CellSet = std::set<std::pair<int32_t, int32_t>>;  // (column, row)

constexpr size_t kInstruments = 6;
constexpr uint32_t kTurnMs = 23;

class EqEnvListDrawTest : public eq_lists_test::ListsTest {
 protected:
  CEqEnvList& Make(size_t control) {
    auto list = std::make_unique<CEqEnvList>(window.get(), window.get(), set, &runner);
    list->SetFrame({0, 0, 800, 380});
    CEqEnvList& made = *list;
    panes = std::move(list);
    made.SetControl(static_cast<int32_t>(control));
    made.SetScene(0);
    return made;
  }

  // One driver turn, the main thread's share of it (the runner's change
  // notice, the grid's timer), then the window's update: the cells of `list`
  // that the update drew, told by where the cells' texts were written.
  CellSet TurnAndDraw(CEqEnvList& list) {
    Turn(kTurnMs);
    host.DeliverEvents();
    timer_support::RunDueTimers();
    platform::headless::HeadlessWindow& native = window_support::Headless(*window);
    native.Surface().ClearCalls();
    window->Window()->UpdateNow();
    CellSet drawn;
    for (const platform::headless::DrawCall& call : native.Surface().Calls()) {
      if (call.kind != platform::headless::DrawCall::Kind::kText) continue;
      const CLPoint cell = list.CellAt({call.rect.left + 1, call.rect.top + 1});
      if (cell.x >= 0 && cell.x < list.Columns() && cell.y >= 0 && cell.y < list.Rows()) drawn.insert({cell.x, cell.y});
    }
    return drawn;
  }

  // The cells whose marker the runner moved since `before` (its row before
  // and after), and `before` brought up to date.
  CellSet Moved(size_t control, std::vector<int32_t>& before) {
    std::vector<int32_t> now(kInstruments, -1);
    runner.StepPositions(control, now);
    CellSet moved;
    for (size_t u = 0; u < kInstruments; ++u) {
      if (now[u] == before[u]) continue;
      for (const int32_t row : {before[u], now[u]}) {
        if (row >= 0) moved.insert({static_cast<int32_t>(u), row});
      }
    }
    before = now;
    return moved;
  }
};

TEST_F(EqEnvListDrawTest, APlayingSceneRedrawsOnlyTheCellsWhoseMarkerMoved) {
  Build(kInstruments, 1);
  // Instrument u goes on every (u + 1) * 0.2 s: the markers move on
  // different turns, some turns none.
  for (size_t u = 0; u < kInstruments; ++u) {
    Steps(u, eq_lists_test::kNarrow, {10, 20, 30, 40, 50}, static_cast<uint16_t>(2 * (u + 1)), 0);
  }
  CEqEnvList& list = Make(eq_lists_test::kNarrow);
  ASSERT_EQ(list.Columns(), static_cast<int32_t>(kInstruments));
  ASSERT_EQ(list.Rows(), 5);
  window->Window()->UpdateNow();  // the first whole draw

  runner.StartScene(0);
  std::vector<int32_t> positions(kInstruments, -1);
  size_t turns_with_moves = 0;
  size_t quiet_turns = 0;
  size_t cells_drawn = 0;
  for (int turn = 0; turn < 130; ++turn) {  // about 3 s: every track runs through
    const CellSet drawn = TurnAndDraw(list);
    const CellSet moved = Moved(eq_lists_test::kNarrow, positions);
    EXPECT_EQ(drawn, moved) << "turn " << turn;
    (moved.empty() ? quiet_turns : turns_with_moves) += 1;
    cells_drawn += drawn.size();
  }
  EXPECT_GE(turns_with_moves, 10u);
  EXPECT_GE(quiet_turns, 50u);
  // 24 steps of six instruments, each drawn where it starts and where it
  // ends, besides the first marker of each instrument.
  EXPECT_LE(cells_drawn, 2 * 4 * kInstruments + kInstruments);
  EXPECT_EQ(list.CurrentStep(0), 4) << "the fastest instrument reached its last step";
}

}  // namespace
}  // namespace eq_env_list_draw_test
