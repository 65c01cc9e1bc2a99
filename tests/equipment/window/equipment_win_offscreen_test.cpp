// An Equipment module made by the module factory from a shipped sample, on
// the Qt desktop: the window shows the instrument strips, scene mode makes
// room for the scene list beside them, and a name typed right after New
// Scene lands in the new row.
// Set QUORVANE_EQ_WINDOW_PNG (and QUORVANE_EQ_SCENES_PNG for scene mode) to
// a path to keep the grabbed pictures.
#include <gtest/gtest.h>

// Before Qt, whose "slots" keyword the engine test support uses as a name.
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"

#include <cstdlib>
#include <memory>

#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "equipment/module_registry.h"
#include "equipment/window/equipment_win.h"
#include "platform/qt/desktop_qt.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "foundation/runtime/mouse_state.h"
#include "ui/menus/menu.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace equipment_win_offscreen_test {

namespace {

class Root : public LHandler {};

// Pixels of a band that differ from its bottom-left corner.
int InkIn(const QImage& picture, int left, int right, int top, int bottom) {
  const QColor back = picture.pixelColor(left, bottom - 1);
  int ink = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (picture.pixelColor(x, y) != back) ++ink;
    }
  }
  return ink;
}

// A pane's frame in its window's coordinates.
CLRect InWindow(LPane& pane) {
  const CLPoint corner = pane.OriginIn(nullptr);
  return {corner.x, corner.y, corner.x + static_cast<int32_t>(pane.Frame().Width()),
          corner.y + static_cast<int32_t>(pane.Frame().Height())};
}

// The pane and every frame around it are visible.
bool Showing(const LPane& pane) {
  for (const LPane* p = &pane; p; p = p->ParentPane()) {
    if (!p->IsVisible()) return false;
  }
  return true;
}

TEST(EquipmentWinQt, AModuleFromASampleShowsItsStrips) {
  layout_support::UseAppResources();
  RegisterEquipmentModules();
  engine_test::ManualHost host;
  Root root;
  {
    CModuleMgr manager(&root, &host);
    ASSERT_TRUE(manager.AddInterface(0));
    CModuleWin* window = nullptr;
    ASSERT_GE(manager.AddModule(0, kModuleKindEquipment, "sample-moving-head.qvdef", 0, &window, false), 0);
    auto* equipment = dynamic_cast<CEquipmentWin*>(window);
    ASSERT_NE(equipment, nullptr);
    window->SelectWindow();
    QApplication::processEvents();
    QWidget* widget = static_cast<platform::qt::QtWindow*>(window->Window()->Native())->Widget();
    const QImage picture = widget->grab().toImage();
    if (const char* keep = std::getenv("QUORVANE_EQ_WINDOW_PNG")) picture.save(keep, "PNG");
    const CLRect strip = InWindow(equipment->InstrumentList());
    ASSERT_GT(strip.Width(), 40);
    EXPECT_GT(InkIn(picture, strip.left, strip.left + equipment->InstrumentList().CellWidth(), strip.top,
                    strip.bottom),
              200)
        << "the first instrument's strip";
    EXPECT_FALSE(Showing(equipment->SceneList()));

    for (const char* name : {"Opening look", "Ballad", "Finale"}) {
      CEqScnSet& set = equipment->Scenes();
      const int32_t at = set.InsertScene(nullptr, set.SceneCount(), set.NewScene());
      set.SetSceneName(nullptr, static_cast<size_t>(at), name);
    }
    equipment->SetSceneMode(true);
    QApplication::processEvents();
    const QImage scenes = widget->grab().toImage();
    if (const char* keep = std::getenv("QUORVANE_EQ_SCENES_PNG")) scenes.save(keep, "PNG");
    EXPECT_TRUE(Showing(equipment->SceneList()));
    EXPECT_LE(InWindow(equipment->InstrumentList()).right, InWindow(equipment->SceneList()).left)
        << "the strips make room for the scene list";
    const CLRect grid = InWindow(equipment->StepArea());
    EXPECT_LE(InWindow(equipment->SceneList()).right, grid.left) << "the step area beside the scene list";
    EXPECT_GT(InkIn(scenes, static_cast<int>(grid.left), static_cast<int>(grid.right), static_cast<int>(grid.top),
                    static_cast<int>(grid.top) + equipment->UnitRow().CellHeight()),
              0)
        << "the instrument row over the grid";
    manager.RemoveAllFlows();
  }
  ClearModuleKindsForTesting();
}

TEST(EquipmentWinQt, ANameTypedRightAfterNewSceneLandsInTheNewRow) {
  layout_support::UseAppResources();
  RegisterEquipmentModules();
  LKeyState keys;
  LMouseState mouse;
  engine_test::ManualHost host;
  CUIRootHandler root;  // gives the focus a pane asks for, as the application does
  {
    CModuleMgr manager(&root, &host);
    ASSERT_TRUE(manager.AddInterface(0));
    CModuleWin* window = nullptr;
    ASSERT_GE(manager.AddModule(0, kModuleKindEquipment, "sample-moving-head.qvdef", 0, &window, false), 0);
    auto* equipment = dynamic_cast<CEquipmentWin*>(window);
    ASSERT_NE(equipment, nullptr);
    equipment->SetWindowContentRect({40, 40, 1100, 700});
    equipment->SetSceneMode(true);
    window->SelectWindow();
    QApplication::processEvents();
    for (int made = 1; made <= 2; ++made) {
      SCOPED_TRACE(made);
      LMenuItem item(nullptr, "", "CAppCmd_Create");  // Equipment > New Scene
      LMessage(LMenuItem_Selected, &item, equipment).Send();
      QApplication::processEvents();
      CEqScnSet& set = equipment->Scenes();
      ASSERT_EQ(set.SceneCount(), static_cast<size_t>(made));
      const int32_t row = equipment->SceneList().SelectedRow();
      ASSERT_GE(row, 0);
      const std::string name = made == 1 ? "Intro" : "Ballad";
      for (const char c : name) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no field holds the keys before '" << c << "'";
        QTest::keyClick(focus, c);
        QApplication::processEvents();
      }
      EXPECT_EQ(set.Scene(static_cast<size_t>(row))->Name().View(), name) << "the new row's name field took the keys";
    }
    manager.RemoveAllFlows();
  }
  ClearModuleKindsForTesting();
}

}  // namespace

}  // namespace equipment_win_offscreen_test
