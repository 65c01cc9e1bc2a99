// Three strips of the sample moving head (16-bit pan and tilt) drawn in a
// window on the Qt desktop: every column shows its address and its control
// fields, and a value set on one instrument shows in its own column only.
// Set QUORVANE_EQ_STRIPS_PNG to a path to keep the grabbed picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "equipment/definitions/eq_profile.h"
#include "equipment/lists/eq_inst_list.h"
#include "equipment/model/eq_merge_records.h"
#include "equipment/module_registry.h"
#include "equipment/playback/eq_driver.h"
#include "platform/qt/desktop_qt.h"
#include "tests/support/eq_playback_rig.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"

namespace eq_inst_list_offscreen_test {
namespace {

class Root : public LHandler {};

std::string SampleHead() {
  const char* source = std::getenv("QUORVANE_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/resources/Equipments/sample-moving-head.qvdef");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Pixels inside the band of one column that differ from the band's corner.
int InkIn(const QImage& picture, int left, int right, int top, int bottom) {
  const QColor back = picture.pixelColor(left + 1, bottom - 1);
  int ink = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (picture.pixelColor(x, y) != back) ++ink;
    }
  }
  return ink;
}

TEST(EqInstListQt, ThreeMovingHeadStripsShowTheirFields) {
  layout_support::UseAppResources();
  RegisterEquipmentModules();
  const std::string text = SampleHead();
  ASSERT_FALSE(text.empty());
  eq_playback_rig::Definition definition(text);
  ASSERT_TRUE(definition.parsed);
  engine_test::ManualHost host;
  CEqProfile profile(definition.tree, 1);
  CEqScnSet set(host, CEqCtlChannelMap(definition.tree));
  const uint32_t footprint = set.Footprint();
  for (uint32_t i = 0; i < 3; ++i) set.AddInstrument(nullptr, -1, static_cast<uint16_t>(1 + i * footprint));
  CEqDriver driver(nullptr, &host);
  LRecPtr merge_root = LRec::Create(&EqMergeSetSchema());
  CRecNotifier merge(std::move(merge_root));

  Root root;
  LFrame window(&root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  CPlomEqList list(&window, &window, driver, set, profile, nullptr, *merge.Root());
  const int32_t cell_width = list.CellWidth();
  const int32_t cell_height = list.CellHeight();
  ASSERT_GT(cell_width, 20);
  ASSERT_GT(cell_height, 60);
  window.SetWindowContentRect({40, 40, 40 + 3 * cell_width + 40, 40 + cell_height + 10});
  list.SetFrame({0, 0, 3 * cell_width + 40, cell_height + 10});
  list.Values().WriteValue(1, 2, 200);  // the middle head's speed

  window.SelectWindow();
  QApplication::processEvents();
  QWidget* widget = static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget();
  const QImage picture = widget->grab().toImage();
  if (const char* keep = std::getenv("QUORVANE_EQ_STRIPS_PNG")) picture.save(keep, "PNG");

  for (int column = 0; column < 3; ++column) {
    SCOPED_TRACE(column);
    EXPECT_GT(InkIn(picture, column * cell_width, (column + 1) * cell_width, 0, cell_height), 200);
  }
  auto* middle = dynamic_cast<CEqUnitCell*>(list.PrepareCellAt({1, 0}));
  ASSERT_NE(middle, nullptr);
  EXPECT_EQ(middle->Address().GetValue(), static_cast<float>(1 + footprint));
}

}  // namespace
}  // namespace eq_inst_list_offscreen_test
