// The equipment lists drawn on the Qt desktop in one window: the scene list,
// the step grid with a running-step marker, the LFO row and the effect list.
// The picture shows the marker in green on the grid, the scene names and
// the effect names. QUORVANE_EQ_LISTS_PNG names a file to keep the grab in.
#include "equipment/lists/eq_env_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "engine/dmx/dmx_frame.h"
#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_effect_desc.h"
#include "equipment/lists/eq_fx_frame.h"
#include "equipment/lists/eq_lfo_list.h"
#include "equipment/lists/eq_scn_list.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/playback/eq_fx_runner.h"
#include "foundation/text/brace_text.h"
#include "foundation/threads/async.h"
#include "platform/qt/desktop_qt.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "ui/draw/color_spec.h"
#include "ui/frames/frame.h"

namespace eq_env_list_offscreen_test {
namespace {

// Stands at the root of the handlers, with no parent of its own, and answers every message with an
// empty one.
class Owner final : public LHandler {
 public:
  Owner() : LHandler(nullptr) {}
  LMessage Handle(const LMessage&) override { return LMessage::Empty(); }
};

// Builds the effect by hand: the text is parsed into a tree for the description, while the same
// text is also handed to the effect. A failed parse is only reported, and the effect is built all
// the same.
std::unique_ptr<CEqEffect> Effect(const char* name) {
  const std::string text = "effect: { calc: \"OUT[0] = IN[0];\"; controls: PAN }; controls: { name: Size; ini: 10; max: 1000 };";
  LNodeTree tree;
  EXPECT_TRUE(ParseDefinitionText(text, tree));
  return std::make_unique<CEqEffect>(LStr(name), LStr(text), std::make_unique<CEqEffectDesc>(tree));
}

// Pixels of `picture` inside `rect` (window coordinates) that differ from
// the one at its top-left corner.
int Inked(const QImage& picture, const CLRect& rect) {
  // The corner pixel stands for the background, so callers must pass a rectangle whose top-left
  // corner is free of text. The right and bottom edges are not counted, and a plain area gives 0.
  const QColor background = picture.pixelColor(rect.left, rect.top);
  int inked = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) inked += picture.pixelColor(x, y) != background ? 1 : 0;
  }
  return inked;
}

// Fills one set with scenes, steps, LFO depths and effects, plays the first scene for one tick,
// then looks for ink where each list should have drawn. The pixel checks repeat the frames given
// to the lists as plain numbers, so moving a list means moving its check too.
TEST(EqListsOffscreen, GridRowAndListsDrawTheirContent) {
  layout_support::UseAppResources();
  engine_test::ManualHost host;
  CEqScnSet set(host, CEqCtlChannelMap{{1, 2, 1}, {3, 1, 1}});
  CEqFxRunner runner(nullptr, host, set);
  for (uint16_t base : {1, 17, 33}) set.AddInstrument(nullptr, -1, base);
  for (const char* name : {"Open", "Sweep", "Close"}) {
    // Passing the current count as the position puts each scene after the last, and the returned
    // index is the one to name.
    const auto at = static_cast<size_t>(set.InsertScene(nullptr, set.SceneCount(), set.NewScene()));
    set.SetSceneName(nullptr, at, name);
  }
  set.SetSceneMark(nullptr, 1, 1);
  set.SetSceneLoop(nullptr, 1, true);
  for (size_t u = 0; u < 3; ++u) {
    for (uint16_t level : {0, 32768, 65535}) set.SetStep(nullptr, 0, u, 0, 99, {level, 10, 20});
    // The depths come out as 0, 20 and 40 for the three instruments.
    set.SetLfoDepth(nullptr, 0, u, 0, static_cast<int32_t>(20 * u));
  }
  set.InsertEffect(nullptr, 0, Effect("Circle"));
  set.InsertEffect(nullptr, 1, Effect("Fan"));
  set.SetEffectActive(nullptr, 1, false);

  Owner owner;
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetWindowContentRect({40, 40, 940, 640});
  window.SetBackground(LColorSpec::FromIndex(0));
  CEqScnList scenes(&window, &window, set);
  scenes.SetFrame({0, 0, 200, 300});
  CEqEnvList grid(&window, &window, set, &runner);
  grid.SetFrame({210, 0, 900, 300});
  grid.SetLevelUnit(EqLevelUnit::kPercent);
  grid.SetControl(0);
  grid.SetScene(0);
  CEqLfoList lfos(&window, &window, set, &runner);
  lfos.SetFrame({582, 310, 900, 600});
  lfos.SetControl(0);
  lfos.SetScene(0);
  CEqLfoHeaderList captions(&window, &window);
  captions.SetFrame({500, 310, 580, 600});  // beside the row, as in the window
  // The captions take their height and rows from the LFO list, so that list needs its frame,
  // control and scene first.
  captions.SetRows(lfos.CellHeight(), lfos.FieldRows());
  CEqFxFrame effects(&window, &window, set, nullptr);
  effects.SetFrame({0, 410, 500, 600});
  effects.SetScene(0);
  // Selecting the effect brings up its controls; the check for one control near the end depends on
  // it.
  effects.List().SelectRow(0);
  scenes.SelectSceneRow(1);
  runner.StartScene(0);
  CDmxFrame generated;
  generated.SetLength(CDmxFrame::kMaxLength);
  {
    // The lock is held for the tick alone: the block ends it before the grid is asked for its
    // markers.
    host.Stall(23);
    LHostLock lock(host);
    runner.Tick(generated);
  }
  // Three instruments have just entered their first step, so three markers appear. This has to
  // come before the grab, or the picture would show no green.
  ASSERT_EQ(grid.UpdateMarkers(), 3u);

  window.ShowWindow();
  // Lets Qt handle the events that showing the window has queued before the picture is taken.
  QApplication::processEvents();
  auto* native = static_cast<platform::qt::QtWindow*>(window.Window()->Native());
  const QImage picture = native->Widget()->grab().toImage();
  if (const char* out = std::getenv("QUORVANE_EQ_LISTS_PNG")) picture.save(out, "PNG");

  int green = 0;
  for (int y = 0; y < 300; ++y) {
    // The scan covers the grid's own frame, 210 to 900 across and 0 to 300 down, and counts pure
    // green only; a blended shade does not count.
    for (int x = 210; x < 900; ++x) green += picture.pixelColor(x, y) == QColor(0, 255, 0) ? 1 : 0;
  }
  EXPECT_GT(green, 0) << "the running step's marker";
  const int32_t row = scenes.CellHeight();
  // The area stays a few pixels inside the row, since a line along its edge would count as ink.
  // Row 0 is looked at while row 1 is the selected one.
  EXPECT_GT(Inked(picture, {20, 2, 150, row - 3}), 0) << "the first scene's name";
  EXPECT_GT(Inked(picture, {586, 310 + 2, 900, 310 + lfos.CellHeight() - 3}), 0) << "the LFO fields";
  // The captions and the LFO list share the top edge 310, so a field row of the list also gives
  // the height of its caption. The band checked reaches four pixels to either side of it.
  const int32_t depth = 310 + lfos.FieldRows()[2];
  EXPECT_GT(Inked(picture, {502, depth - 4, 580, depth + 4}), 0) << "the depth caption";
  EXPECT_GT(Inked(picture, {4, 410 + 2, 150, 410 + effects.List().CellHeight() - 3}), 0) << "the first effect";
  ASSERT_EQ(effects.Controls().ControlCount(), 1u);
  const CLRect control = effects.Controls().Control(0)->Frame();
  // The control's frame is counted from its own pane, so it is shifted by 160 and 410 into window
  // coordinates; 410 is the top given to the effect frame above.
  EXPECT_GT(Inked(picture, {160 + control.left, 410 + control.top, 160 + control.right, 410 + control.bottom}), 0)
      << "the effect's control";
}

}  // namespace
}  // namespace eq_env_list_offscreen_test
