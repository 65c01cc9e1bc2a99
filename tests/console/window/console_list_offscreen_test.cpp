// The channel list on the Qt backend: every cell stamps its slider, fields
// and name into the window, each slider where its level puts it.
#include "console/window/console_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "platform/qt/desktop_qt.h"
#include "tests/support/console_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "ui/frames/frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace console_list_offscreen_test {

namespace {

class Owner final : public LHandler {
 public:
  Owner() : LHandler(nullptr) {}
  LMessage Handle(const LMessage&) override { return LMessage::Empty(); }
};

TEST(ConsoleListOffscreen, EachSliderStandsAtItsLevel) {
  layout_support::UseAppResources();
  engine_test::ManualHost host;
  console_test::ConsoleEngine engine(&host);
  CConsoleContext context = engine.Context(&host);
  LRecRef state(engine.state.Root());
  state.SetI32(nullptr, kCslChannelCount, 12);
  state.SetU8(nullptr, kCslShowPercent, 1);
  state.SetU8(nullptr, kCslShowMeters, 1);
  state.SetU8(nullptr, kCslShowNames, 1);
  for (uint32_t c = 0; c < 12; ++c) engine.state.SetGroupLevel(nullptr, 0, c, static_cast<uint8_t>(c % 2 ? 255 : 0));
  engine.scenes.SetChanName(nullptr, 0, "Front");
  engine.scenes.SetChanColor(nullptr, 0, 1);
  Owner owner;
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetWindowContentRect({40, 40, 640, 340});
  window.SetBackground(LColorSpec::FromIndex(0));
  CPlomConsoleList list(&window, &context);
  list.SetFrame({0, 0, 600, 300});
  list.OnLayoutChange();
  window.ShowWindow();
  QApplication::processEvents();
  auto* native = static_cast<platform::qt::QtWindow*>(window.Window()->Native());
  const QImage picture = native->Widget()->grab().toImage();
  if (const char* out = std::getenv("QUORVANE_CONSOLE_LIST_PNG")) picture.save(out, "PNG");
  // The slider's column in the cell, top and bottom of its track: the two
  // cells of channels 1 (at 0) and 2 (at 255) differ where the handles sit.
  auto* cell = static_cast<CConsoleCell*>(list.PrepareCellAt({0, 0}));
  ASSERT_NE(cell, nullptr);
  const CLRect slider = cell->Fader(0).Slider().Frame();
  const CLRect fader = cell->Fader(0).Frame();
  const int32_t x = fader.left + (slider.left + slider.right) / 2;
  const int32_t top = fader.top + slider.top + 4;
  const int32_t bottom = fader.top + slider.bottom - 4;
  const int32_t width = list.CellWidth();
  EXPECT_NE(picture.pixelColor(x, bottom), picture.pixelColor(width + x, bottom)) << "a handle at the bottom of one";
  EXPECT_NE(picture.pixelColor(x, top), picture.pixelColor(width + x, top)) << "a handle at the top of the other";
}

}  // namespace

}  // namespace console_list_offscreen_test
