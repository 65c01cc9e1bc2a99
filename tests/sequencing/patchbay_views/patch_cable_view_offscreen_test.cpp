// The cable view frame in a window on the Qt desktop, grabbed: a fresh patch
// shows a grey straight cable under every jack column, the pair (3, 7) hides
// cable 3-3 and shows a red cable from input 3 to output 7, and the hover
// shape inverts what lies under it (a jack's circle; a cable's band with its
// jack's circle, filled once where they overlap).
// Set QUORVANE_CABLE_VIEW_PNG to a path prefix to keep the grabbed pictures
// (<prefix>-fresh.png, -pair.png, -hover.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/runtime/mouse_state.h"
#include "platform/qt/desktop_qt.h"
#include "sequencing/patchbay/patch_set.h"
#include "sequencing/patchbay_views/patch_cable_frame.h"
#include "tests/support/layout_support.h"
#include "tests/support/offscreen/patch_cable_scene.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace patch_cable_view_offscreen_test {

namespace {

class Root : public LHandler {};

QImage Grab(LFrame& window, const char* name) {
  window.SelectWindow();
  QApplication::processEvents();
  QWidget* widget = static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget();
  QImage picture = widget->grab().toImage();
  if (const char* keep = std::getenv("QUORVANE_CABLE_VIEW_PNG")) {
    picture.save(QString::fromStdString(std::string(keep) + "-" + name + ".png"), "PNG");
  }
  return picture;
}

bool Near(const QColor& c, int red, int green, int blue) {
  return std::abs(c.red() - red) <= 12 && std::abs(c.green() - green) <= 12 && std::abs(c.blue() - blue) <= 12;
}

// Whether a pixel of the colour lies within `reach` of x on row y.
bool ColourNear(const QImage& picture, int x, int y, int reach, int red, int green, int blue) {
  for (int dx = -reach; dx <= reach; ++dx) {
    if (Near(picture.pixelColor(x + dx, y), red, green, blue)) return true;
  }
  return false;
}

bool Inverted(const QColor& before, const QColor& after) {
  return Near(after, 255 - before.red(), 255 - before.green(), 255 - before.blue());
}

class CableViewQt : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    window.SetWindowContentRect({40, 40, 40 + 640, 40 + 300});
    frame = std::make_unique<CPatchCblFrame>(&window, set, nullptr);
    frame->SetFrame({0, 0, 640, 300});
    frame->Relayout();
  }
  void TearDown() override { frame.reset(); }

  CPlomPatchCblVw& View() { return frame->View(); }
  int MiddleY() { return (View().InputJack(0).y + View().OutputJack(0).y) / 2; }
  // Hovers the view at a point of its drawing coordinates.
  void Hover(CLPoint local) {
    LMouseState* mouse = LMouseState::Instance();
    ASSERT_NE(mouse, nullptr);
    const CLPoint origin = View().GlobalToLocal({0, 0});
    mouse->Update(nullptr, {local.x - origin.x, local.y - origin.y}, 0);
    LMessage(LMouse_Cursor, mouse, &View()).Send();
  }

  Root root;
  // The Qt backend fills the process's mouse state; these tests make it.
  std::unique_ptr<LMouseState> mouse =
      LMouseState::Instance() ? nullptr : std::make_unique<LMouseState>();
  CPatchSet set;
  LFrame window{&root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6))};
  std::unique_ptr<CPatchCblFrame> frame;
};

TEST_F(CableViewQt, FreshPatchShowsGreyStraightCablesAndAPairShowsARedOne) {
  const QImage fresh = Grab(window, "fresh");
  const int columns = static_cast<int>(View().Frame().Width() / View().Pitch());
  ASSERT_GT(columns, 8);
  for (int n = 0; n < columns; ++n) {
    EXPECT_TRUE(ColourNear(fresh, View().InputJack(n).x, MiddleY(), 1, 102, 102, 102)) << "column " << n;
  }
  // The jack pictures sit on the cables' ends: the dark rim of each jack
  // right of the cable's line.
  for (const CLPoint jack : {View().InputJack(0), View().OutputJack(0)}) {
    bool dark = false;
    for (int y = jack.y - 6; y <= jack.y + 6; ++y) {
      for (int x = jack.x + 2; x <= jack.x + 6; ++x) dark = dark || fresh.pixelColor(x, y).red() < 80;
    }
    EXPECT_TRUE(dark) << "a jack at " << jack.x << ", " << jack.y;
  }

  CPatchPairList pairs;
  pairs.AddPair({3, 7});
  set.Assign(nullptr, pairs);
  frame->RebuildCables();
  const QImage pair = Grab(window, "pair");
  EXPECT_FALSE(ColourNear(pair, View().InputJack(2).x, MiddleY(), 1, 102, 102, 102)) << "cable 3-3 is gone";
  const int red_x = (View().InputJack(2).x + View().OutputJack(6).x) / 2;
  EXPECT_TRUE(ColourNear(pair, red_x, MiddleY(), 3, 192, 64, 64)) << "the red cable halfway down";
  EXPECT_TRUE(ColourNear(pair, View().InputJack(6).x, MiddleY(), 1, 102, 102, 102)) << "input 7 still straight";
}

TEST_F(CableViewQt, HoverShapeInvertsWhatLiesUnderItOnce) {
  const QImage before = Grab(window, "plain");
  const CLPoint jack = View().InputJack(2);
  Hover({jack.x + 2, jack.y});
  const QImage jack_hover = Grab(window, "hover");
  // Beside the jack picture, inside the circle of radius 7.
  const QPoint probe(jack.x + 6, jack.y + 1);
  EXPECT_TRUE(Inverted(before.pixelColor(probe), jack_hover.pixelColor(probe)));
  const QPoint outside(jack.x + 10, jack.y + 1);
  EXPECT_EQ(before.pixelColor(outside), jack_hover.pixelColor(outside));

  // A cable's lower half: its band and the output jack's circle overlap
  // above the jack; the overlap is inverted like the rest.
  const CLPoint out = View().OutputJack(2);
  Hover({out.x, out.y - 14});
  ASSERT_EQ(View().HoverState(), CPlomPatchCblVw::kCableLower);
  const QImage cable_hover = Grab(window, "cable");
  for (const QPoint point : {QPoint(out.x + 2, out.y - 5), QPoint(out.x + 2, out.y - 20)}) {
    EXPECT_TRUE(Inverted(before.pixelColor(point), cable_hover.pixelColor(point))) << point.x() << ", " << point.y();
  }
}

// quorvane-shot's scene: "1-4 / 11" as four red cables, input 2 hovered.
TEST(PatchCableSceneQt, ShowsFourRedCablesAndTheHoveredJack) {
  layout_support::UseAppResources();
  CPatchSet set;
  patch_cable_scene::FillPatch(set);
  patch_cable_scene::Scene shown(set);
  const QImage plain = Grab(*shown.window, "scene-plain");
  shown.HoverInput(1);
  const QImage hovered = Grab(*shown.window, "scene");
  CPlomPatchCblVw& view = shown.frame->View();
  const int middle = (view.InputJack(0).y + view.OutputJack(0).y) / 2;
  for (int input = 0; input < 4; ++input) {
    const int x = (view.InputJack(input).x + view.OutputJack(input + 10).x) / 2;
    EXPECT_TRUE(ColourNear(hovered, x, middle, 3, 192, 64, 64)) << "cable from input " << input + 1;
    EXPECT_FALSE(ColourNear(hovered, view.InputJack(input).x, middle, 1, 102, 102, 102)) << "no straight cable";
  }
  for (int output = 10; output < 14; ++output) {
    EXPECT_FALSE(ColourNear(hovered, view.OutputJack(output).x, view.OutputJack(output).y - 12, 1, 102, 102, 102))
        << "output " << output + 1 << " is cut from its own input";
  }
  const CLPoint jack = view.InputJack(1);
  const QPoint probe(jack.x + 6, jack.y + 1);
  EXPECT_TRUE(Inverted(plain.pixelColor(probe), hovered.pixelColor(probe)));
}

}  // namespace

}  // namespace patch_cable_view_offscreen_test
