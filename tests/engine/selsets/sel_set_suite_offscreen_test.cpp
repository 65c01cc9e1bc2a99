// The selection-set window on the Qt desktop: it opens at its default size
// with its sets drawn, a dragged set carries its single-set chunk under
// application/x-quorvane-SELE, and a set dropped on another owner's list
// is copied there (QDrag::exec does nothing offscreen: the source is checked
// by the data it builds, the target fed synthetic drag events).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "engine/selsets/sel_run_bytes.h"
#include "engine/selsets/sel_set_suite.h"
#include "foundation/res/res_chain.h"
#include "foundation/runtime/pasteboard.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/drag_drop_qt.h"
#include "tests/support/layout_support.h"
#include "tests/support/offscreen/drag_events.h"
#include "tests/support/offscreen/selsets_scene.h"
#include "tests/support/sel_owner_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sel_set_suite_offscreen_test {

namespace {

// The top of the chain: passes everything back to its origin, as the
// application's root does (a drag's window entry must reach the drag again).
class Root : public LHandler {};

QWidget* WidgetOf(const LFrame& frame) {
  return static_cast<platform::qt::QtWindow*>(frame.Window()->Native())->Widget();
}

std::vector<uint8_t> MimeBytes(const LHandle<LScrapData>& scrap, QString& format) {
  platform::DragContent content;
  content.local_only = WriteScrapItems(*scrap, content.data);
  const auto mime = platform::qt::MakeDragMimeData(content);
  if (mime->formats().size() != 1) return {};
  format = mime->formats()[0];
  const QByteArray data = mime->data(format);
  return {data.begin(), data.end()};
}


class SelSetWindowQt : public testing::Test {
 protected:
  void SetUp() override { layout_support::UseAppResources(); }
  Root root;
};

TEST_F(SelSetWindowQt, OpensAtItsDefaultSizeWithTheSetsDrawn) {
  auto owner = selsets_scene::Build(&root);
  CSelSetWin& window = owner->suite.Window();
  QApplication::processEvents();
  const CLRect content = window.WindowContentRect();
  const CLPoint eight = window.SizeForRows(CSelSetWin::kDefaultRows);
  EXPECT_EQ(content.left, 60);
  EXPECT_EQ(content.top, 60);
  EXPECT_EQ(content.Width(), eight.x);
  EXPECT_EQ(content.Height(), eight.y);
  const CSelSetListPane& list = owner->suite.List();
  EXPECT_GT(list.CellHeight(), 8);
  EXPECT_EQ(list.Rows(), 3);
  EXPECT_EQ(list.CellWidth(), list.Frame().Width());
  EXPECT_EQ(WidgetOf(window)->windowTitle().toStdString(), "Console #1 - Selection Sets");
  // The selected row is filled with the selection colour: the picture is not
  // one colour from top to bottom.
  const QImage picture = WidgetOf(window)->grab().toImage();
  const int row_y = static_cast<int>(list.CellRect({0, 1}).top + list.CellHeight() / 2);
  EXPECT_NE(picture.pixel(picture.width() / 3, row_y), picture.pixel(picture.width() / 3, picture.height() - 4));
}

TEST_F(SelSetWindowQt, ASetDraggedToAnotherOwnersListIsCopiedThere) {
  auto source = selsets_scene::Build(&root);
  sel_test::CSelTestOwner target(&root);
  target.suite.Sets().InsertNew(-1);
  target.suite.Sets().SetName(0, "Own");
  LMenuItem show(nullptr, "Show", CSelCmd_Show);
  LMessage(LMenuItem_Selected, &show, &target).Send();
  target.suite.Window().SetBounds({400, 60, 400 + 160, 60 + 160});
  QApplication::processEvents();

  // The source builds one 'SELE' item: the set's single-set chunk.
  QString format;
  const std::vector<uint8_t> data = MimeBytes(source->suite.List().MakeDragData(0), format);
  EXPECT_EQ(format.toStdString(), "application/x-quorvane-SELE");
  CSelSetRec set{"Front wash", {0x82, 0x05, 0x80}};
  std::vector<uint8_t> expected = {0, 0, 0, 1, 0, 0, 0, 0};  // one item of n bytes
  const std::vector<uint8_t> chunk = set.WriteBytes();
  expected[7] = static_cast<uint8_t>(chunk.size());
  expected.insert(expected.end(), chunk.begin(), chunk.end());
  EXPECT_EQ(data, expected);

  // Dropped below the target's only row: a copy arrives there.
  QMimeData mime;
  mime.setData(format, QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size())));
  CSelSetListPane& list = target.suite.List();
  const CLPoint corner = list.OriginIn(nullptr);
  drag_events::DragOnto(WidgetOf(target.suite.Window()), QPoint(corner.x + 10, corner.y + list.CellHeight() * 2), mime);
  QApplication::processEvents();
  ASSERT_EQ(target.suite.Sets().Count(), 2);
  EXPECT_EQ(target.suite.Sets().GetName(1).View(), "Front wash");
  EXPECT_EQ(SelChannelList(target.suite.Sets().GetChannels(1)), (std::vector<int32_t>{0, 1, 2, 9}));
  EXPECT_EQ(source->suite.Sets().Count(), 3) << "copied, not moved";

  // Bytes that are no set change nothing.
  QMimeData junk;
  junk.setData(format, QByteArray("\0\0\0\1\0\0\0\4ZOZO", 12));
  drag_events::DragOnto(WidgetOf(target.suite.Window()), QPoint(20, 5), junk);
  EXPECT_EQ(target.suite.Sets().Count(), 2);
}

}  // namespace

}  // namespace sel_set_suite_offscreen_test
