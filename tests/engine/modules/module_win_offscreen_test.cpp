// A module window on the Qt desktop: its Qt window carries the composed
// title, and a 'DMUI' chunk moves it only when it holds four values.
#include "engine/modules/module_win.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "foundation/records/chunk_format.h"
#include "platform/qt/desktop_qt.h"
#include "platform/windows/window_style.h"
#include "tests/support/chunk_support.h"
#include "tests/support/pref_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace module_win_offscreen_test {

namespace {

class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage&) override { return LMessage::Empty(); }
};

class PlainModuleWin : public CModuleWin {
 public:
  explicit PlainModuleWin(LHandler* owner)
      : CModuleWin(owner, nullptr,
                   LWindowSpec(LWindowSpec::kModule,
                               LWindowStyle(platform::kWindowTitled | platform::kWindowClosable, 0)),
                   nullptr) {
    PlaceWindow({120, 140, 120 + 320, 140 + 200});
  }
};

void ReadChunk(CModuleWin& window, std::vector<uint8_t> inner) {
  std::vector<uint8_t> bytes = chunk_test::InParentChunk(inner);
  LVectorStrm stream(bytes, 0);
  LChunkReader parent(stream);
  window.ReadChunk(parent);
}

TEST(QtModuleWindow, ShowsTheComposedTitleAndMovesOnlyByAWholeDmui) {
  Owner owner;
  PlainModuleWin window(&owner);
  window.SetModuleName("Name #1", "Monitor", "Name", 0);
  window.SetDocName("doc");
  window.ShowWindow();
  QApplication::processEvents();
  QWidget* widget = static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget();
  EXPECT_EQ(widget->windowTitle(), QString("Name #1-doc"));

  const CLRect before = window.WindowContentRect();
  ReadChunk(window, {'D', 'M', 'U', 'I', 0, 0, 0, 6, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00});
  QApplication::processEvents();
  EXPECT_EQ(window.WindowContentRect(), before);

  ReadChunk(window, {'D', 'M', 'U', 'I', 0, 0, 0, 8, 0x00, 0xC8, 0x00, 0xD2, 0x02, 0x08, 0x01, 0x9A});
  QApplication::processEvents();
  EXPECT_EQ(window.WindowContentRect(), (CLRect{200, 210, 520, 410}));
  window.HideWindow();
  QApplication::processEvents();
}

}  // namespace

}  // namespace module_win_offscreen_test
