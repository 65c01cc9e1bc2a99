// The cue list of twelve cues in time mode on the Qt desktop: each row shows
// its time, key and name, and the position band lies across the top of the
// next cue's row, green while playing and red while a cue is held.
// Set QUORVANE_CUE_SHOTS to a folder to keep cue-list-green.png and
// cue-list-red.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "cuesheet/lists/cue_list.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "platform/qt/desktop_qt.h"
#include "tests/support/layout_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_list_offscreen_test {

namespace {

class Root : public LHandler {};

QImage Grab(LFrame& window) {
  window.SelectWindow();
  QApplication::processEvents();
  QWidget* widget = static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget();
  return widget->grab().toImage();
}

void Keep(const QImage& picture, const char* name) {
  if (const char* folder = std::getenv("QUORVANE_CUE_SHOTS")) picture.save((std::string(folder) + "/" + name).c_str(), "PNG");
}

// Pixels of a rectangle in one pure colour (as the band is drawn).
int PixelsOf(const QImage& picture, const CLRect& rect, QColor colour) {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) count += picture.pixelColor(x, y) == colour;
  }
  return count;
}

int DarkPixels(const QImage& picture, const CLRect& rect) {
  int dark = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.red() < 90 && c.green() < 90 && c.blue() < 90) ++dark;
    }
  }
  return dark;
}

TEST(CueListQt, TheBandIsGreenWhilePlayingAndRedWhileACueIsHeld) {
  layout_support::UseAppResources();
  CCueSheetDoc doc(nullptr);
  const char* const keys[] = {"1", "2", "3", "Q", "W", "", "F1", "C 4", "D5", "EXT", "", "Z"};
  for (int32_t i = 0; i < 12; ++i) {
    LRecPtr cue = CCueSheetDoc::NewCue();
    LRecRef(cue.get()).SetI32(nullptr, kCueTime, 2000 * i);
    LRecRef(cue.get()).SetString(nullptr, kCueName, LStr("Cue " + std::to_string(i + 1)));
    LRecRef(cue.get()).SetString(nullptr, kCueKey, LStr(keys[i]));
    LRecRef(cue.get()).SetU8(nullptr, kCueNameColor, static_cast<uint8_t>(i % 7));
    doc.InsertCue(nullptr, doc.CueCount(), std::move(cue), false);
  }
  doc.SetParam(nullptr, kCsTimeMode, 1);
  doc.SetParam(nullptr, kCsPosition, 4);

  Root root;
  LFrame window(&root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  CCsCueList list(&window, &window, doc, nullptr);
  const int32_t width = 380;
  const int32_t height = 12 * list.CellHeight();
  window.SetWindowContentRect({40, 40, 40 + width, 40 + height + 10});
  list.SetFrame({0, 0, width, height});

  const QImage green = Grab(window);
  Keep(green, "cue-list-green.png");
  const CLRect band = list.BandRect();
  ASSERT_FALSE(band.IsEmpty());
  EXPECT_EQ(band.top + kCueBandHeight / 2, list.CellRect({0, 4}).top);
  EXPECT_GT(PixelsOf(green, band, QColor(0, 255, 0)), band.Width() * kCueBandHeight * 3 / 4);
  EXPECT_EQ(PixelsOf(green, list.CellRect({0, 8}), QColor(0, 255, 0)), 0) << "one band only";
  // Each row shows text: time, key and name.
  for (int32_t row = 0; row < 12; ++row) {
    EXPECT_GT(DarkPixels(green, list.CellRect({0, row})), 20) << "row " << row;
  }

  doc.SetParam(nullptr, kCsHeldCue, 3);
  const QImage red = Grab(window);
  Keep(red, "cue-list-red.png");
  EXPECT_GT(PixelsOf(red, band, QColor(255, 0, 0)), band.Width() * kCueBandHeight * 3 / 4);
  EXPECT_EQ(PixelsOf(red, band, QColor(0, 255, 0)), 0);
}

}  // namespace

}  // namespace cue_list_offscreen_test
