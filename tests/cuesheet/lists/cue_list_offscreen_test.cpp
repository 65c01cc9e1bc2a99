// The cue list of twelve cues in time mode on the Qt desktop: each row shows
// its time, key and name, and the position band lies across the top of the
// next cue's row, green while playing and red while a cue is held. A
// module's operation dragged over the list, away while another window comes
// forward, and back onto a cue (synthetic drag events: QDrag::exec does
// nothing offscreen).
// Set QUORVANE_CUE_SHOTS to a folder to keep cue-list-green.png and
// cue-list-red.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <string>

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <memory>

#include "cuesheet/lists/cue_list.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/runtime/pasteboard.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/drag_drop_qt.h"
#include "tests/support/layout_support.h"
#include "tests/support/offscreen/drag_events.h"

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

QWidget* WidgetOf(LFrame& window) {
  return static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget();
}

// The drag of a Console scene as the Console offers it.
std::unique_ptr<QMimeData> SceneDrag() {
  LHandle<LScrapData> scrap(new LScrapData);
  EXPECT_TRUE(PutCueSheetOp(*scrap, "Console", "Console", 0, "2"));
  platform::DragContent content;
  content.local_only = WriteScrapItems(*scrap, content.data);
  return platform::qt::MakeDragMimeData(content);
}

TEST(CueListQt, AnOperationDraggedAwayWhileAnotherWindowComesForwardAndBackLandsOnItsCue) {
  layout_support::UseAppResources();
  CCueSheetDoc doc(nullptr);
  for (int32_t i = 0; i < 3; ++i) {
    LRecPtr cue = CCueSheetDoc::NewCue();
    LRecRef(cue.get()).SetString(nullptr, kCueName, LStr("Cue " + std::to_string(i + 1)));
    doc.InsertCue(nullptr, doc.CueCount(), std::move(cue), false);
  }
  Root root;
  LFrame sheet(&root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  CCsCueList list(&sheet, &sheet, doc, nullptr);
  sheet.SetWindowContentRect({40, 40, 420, 40 + 3 * list.CellHeight() + 10});
  list.SetFrame({0, 0, 380, 3 * list.CellHeight()});
  LFrame console(&root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  console.SetWindowContentRect({60, 60, 300, 200});
  sheet.SelectWindow();
  QApplication::processEvents();

  QWidget* const widget = WidgetOf(sheet);
  const QPoint over_second = QPoint(100, list.CellHeight() + list.CellHeight() / 2) +
                             platform::qt::ContentOffsetOf(widget);
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  {
    // Over the list; then the Console comes forward and the drag leaves the
    // sheet. The drag's data is gone by the leave.
    auto mime = SceneDrag();
    QDragEnterEvent enter(over_second, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(over_second, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    EXPECT_TRUE(move.isAccepted());
    console.SelectWindow();
    mime.reset();
    QDragLeaveEvent leave;
    QApplication::sendEvent(widget, &leave);
    QApplication::processEvents();
  }
  EXPECT_EQ(doc.CueAt(1)->ItemCount(kCueOperations), 0u);
  // Back over the sheet, which comes forward again, and dropped on cue 2.
  auto mime = SceneDrag();
  sheet.SelectWindow();
  QDragEnterEvent enter(over_second, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &enter);
  QDragMoveEvent move(over_second, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
  QDropEvent drop(QPointF(over_second), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &drop);
  EXPECT_TRUE(drop.isAccepted());
  ASSERT_EQ(doc.CueAt(1)->ItemCount(kCueOperations), 1u);
  EXPECT_EQ(doc.CueAt(1)->Item(kCueOperations, 0)->GetString(kCueOpCommand).ToString(), "2");
  EXPECT_EQ(doc.CueAt(0)->ItemCount(kCueOperations), 0u);
}

// The drag of a selection of Console scenes: one operation per scene, in
// the list's order.
std::unique_ptr<QMimeData> ScenesDrag(std::initializer_list<const char*> scenes) {
  LHandle<LScrapData> scrap(new LScrapData);
  for (const char* scene : scenes) EXPECT_TRUE(PutCueSheetOp(*scrap, "Console", "Console", 0, scene));
  platform::DragContent content;
  content.local_only = WriteScrapItems(*scrap, content.data);
  return platform::qt::MakeDragMimeData(content);
}

TEST(CueListQt, ADraggedSelectionOfScenesLandsOnItsCueAsItsScenesInOrder) {
  layout_support::UseAppResources();
  CCueSheetDoc doc(nullptr);
  for (int32_t i = 0; i < 2; ++i) doc.InsertCue(nullptr, doc.CueCount(), CCueSheetDoc::NewCue(), false);
  Root root;
  LFrame sheet(&root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  CCsCueList list(&sheet, &sheet, doc, nullptr);
  sheet.SetWindowContentRect({40, 40, 420, 40 + 2 * list.CellHeight() + 10});
  list.SetFrame({0, 0, 380, 2 * list.CellHeight()});
  sheet.SelectWindow();
  QApplication::processEvents();

  const auto mime = ScenesDrag({"Red", "Blue", "Green"});
  drag_events::DragOnto(WidgetOf(sheet), QPoint(100, list.CellHeight() + list.CellHeight() / 2), *mime,
                        Qt::CopyAction | Qt::MoveAction);
  const LRec* cue = doc.CueAt(1);
  ASSERT_EQ(cue->ItemCount(kCueOperations), 3u);
  const char* const scenes[] = {"Red", "Blue", "Green"};
  for (uint32_t n = 0; n < 3; ++n) {
    EXPECT_EQ(cue->Item(kCueOperations, n)->GetString(kCueOpCommand).ToString(), scenes[n]);
  }
  EXPECT_EQ(doc.CueAt(0)->ItemCount(kCueOperations), 0u);
}

}  // namespace

}  // namespace cue_list_offscreen_test
