// The effect frame drawn in a window on the Qt desktop: each control's name
// in the side header stands on the same baseline as the digits its number
// field draws, whatever the fonts measure. The names and values have no
// descenders, so the lowest row of ink in each is its baseline.
// Set QUORVANE_EQ_FX_PNG to a path to keep the grabbed picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "equipment/definitions/eq_effect_desc.h"
#include "equipment/lists/eq_fx_frame.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "platform/qt/desktop_qt.h"
#include "tests/support/eq_playback_rig.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "ui/text/edit_text.h"

namespace eq_fx_frame_offscreen_test {
namespace {

class Root : public LHandler {};

// A moving head's pan and tilt, and an effect on them whose control names
// and first values sit on the baseline (no descenders).
constexpr char kHead[] =
    "controls: { name: Pan; channel: 1 }, { name: Tilt; channel: 2 };";
constexpr char kEffect[] =
    "effect: { calc: \"OUT[0] = IN[0]; OUT[1] = IN[1];\"; controls: PAN TILT }; "
    "controls: { name: Rate; ini: 30; max: 300 }, { name: Size; ini: 20; max: 100 }, "
    "{ name: Width; ini: 70; max: 100 };";

// A pane's frame in the grabbed picture's pixels.
QRect InPicture(LPane& pane, const CLRect& frame, LFrame& window, QWidget& widget) {
  const CLPoint origin = pane.GlobalToLocal({0, 0});
  const CLRect content = window.WindowContentRect();
  const QPoint offset = platform::qt::ContentOffsetOf(&widget);
  return QRect(static_cast<int>(frame.left - origin.x - content.left) + offset.x(),
               static_cast<int>(frame.top - origin.y - content.top) + offset.y(),
               static_cast<int>(frame.Width()), static_cast<int>(frame.Height()));
}

// The lowest row of `area` holding a pixel darker than mid grey (text), -1
// when there is none.
int LowestInk(const QImage& picture, const QRect& area) {
  for (int y = area.bottom(); y >= area.top(); --y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (picture.valid(x, y) && qGray(picture.pixel(x, y)) < 128) return y;
    }
  }
  return -1;
}

TEST(EqFxFrameQt, EachNameIsDrawnOnItsControlsBaseline) {
  layout_support::UseAppResources();
  eq_playback_rig::Definition head(kHead);
  ASSERT_TRUE(head.parsed);
  eq_playback_rig::Definition effect(kEffect);
  ASSERT_TRUE(effect.parsed);
  engine_test::ManualHost host;
  CEqScnSet set(host, CEqCtlChannelMap(head.tree));
  set.AddInstrument(nullptr, -1, 1);
  set.InsertScene(nullptr, 0, set.NewScene());
  set.InsertEffect(nullptr, 0,
                   std::make_unique<CEqEffect>(LStr("Circle"), LStr(kEffect), std::make_unique<CEqEffectDesc>(effect.tree)));

  Root root;
  LFrame window(&root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetWindowContentRect({40, 40, 500, 300});
  CEqFxFrame frame(&window, &window, set, nullptr);
  frame.SetFrame({0, 0, 460, 260});
  frame.SetScene(0);
  frame.List().SelectRow(0);
  ASSERT_EQ(frame.Controls().ControlCount(), 3u);
  ASSERT_EQ(frame.Header().ItemCount(), 3u);

  window.SelectWindow();
  QApplication::processEvents();
  QWidget* widget = static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget();
  const QImage picture = widget->grab().toImage();
  if (const char* keep = std::getenv("QUORVANE_EQ_FX_PNG")) picture.save(keep, "PNG");

  int previous = -1;
  for (int32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    CRespText* name = frame.Header().TextItem(n);
    auto* field = dynamic_cast<LEditText*>(frame.Controls().Control(static_cast<size_t>(n)));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(field, nullptr);
    const int name_baseline = LowestInk(picture, InPicture(*name, name->Frame(), window, *widget));
    const int value_baseline = LowestInk(picture, InPicture(*field, field->TextRect(), window, *widget));
    ASSERT_GE(name_baseline, 0) << "the name is drawn";
    ASSERT_GE(value_baseline, 0) << "the value is drawn";
    EXPECT_NEAR(name_baseline, value_baseline, 1);
    EXPECT_GT(value_baseline, previous) << "the controls stand in a column";
    previous = value_baseline;
  }
}

}  // namespace
}  // namespace eq_fx_frame_offscreen_test
