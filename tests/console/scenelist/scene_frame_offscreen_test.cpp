// The scene frame on the Qt desktop: copied scenes reach the system clipboard
// as 'FDST' and 'CSOP' side by side, and scenes dragged in from another
// window (the Monitor's drawn levels) land through real drag events: with
// Shift onto a row only its levels change, between rows a new scene is
// inserted, and a frame with a foreign start code is refused without an
// undo step. (QDrag::exec does nothing offscreen: drops are fed synthetic
// drag events.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QWidget>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/scenelist/scene_frame.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "engine/modules/last_used.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/undo_strm.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/scrap.h"
#include "platform/qt/desktop_qt.h"
#include "platform/system/clipboard.h"
#include "tests/support/layout_support.h"
#include "tests/support/offscreen/drag_events.h"
#include "ui/frames/frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scene_frame_offscreen_test {

namespace {

// The top of the chain: the window's undo queue, and everything else back
// to its origin (a drag's window entry must reach the drag again).
class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (undo.AnswerFind(in)) return LMessage::Empty();
    return LHandler::Handle(in);
  }
  CUndoBuffer undo;
};

QWidget* WidgetOf(const LFrame& frame) {
  return static_cast<platform::qt::QtWindow*>(frame.Window()->Native())->Widget();
}

// The Monitor's drag: one nameless 'FDST' item holding a new scene record
// with the drawn levels.
QByteArray MonitorDrag(uint8_t start_code, uint8_t level) {
  CSceneHandle scene;
  EXPECT_TRUE(scene.CreateNew());
  std::vector<uint8_t> frame(kSceneTurnSize, level);
  frame[0] = start_code;
  scene.SetLevels(nullptr, frame.data(), kSceneTurnSize);
  const std::vector<uint8_t> item = SceneItemBytes(scene.Record());
  const std::span<const uint8_t> view(item);
  const std::vector<uint8_t> framed = platform::FrameClipboardItems(std::span(&view, 1));
  return QByteArray(reinterpret_cast<const char*>(framed.data()),
                    static_cast<qsizetype>(framed.size()));
}

class SceneFrameQt : public testing::Test {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    context.state = &state;
    context.scenes = &scenes;
    context.settings = &settings;
    context.last_used = &last;
    for (const char* name : {"A", "B", "C"}) {
      const auto n = static_cast<uint32_t>(scenes.AppendNew(nullptr));
      scenes.SetName(nullptr, n, name);
      scenes.SetLevel(nullptr, n, 1, 10);
    }
    window = std::make_unique<LFrame>(&owner, nullptr,
                                      LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    window->SetBounds({60, 60, 700, 360});
    frame = std::make_unique<CSceneFrame>(window.get(), &context);
    frame->SetFrame({0, 0, 640, 300});
    window->SelectWindow();
    QApplication::processEvents();
  }
  void TearDown() override {
    frame.reset();
    window.reset();
  }

  // A point of the list in the window's content.
  QPoint AtList(int32_t x, int32_t y) {
    const CLPoint origin = frame->List().GlobalToLocal({0, 0});
    const CLRect content = window->WindowContentRect();
    return {x - origin.x - content.left, y - origin.y - content.top};
  }
  void Drop(const QByteArray& bytes, QPoint at, Qt::KeyboardModifiers modifiers) {
    QMimeData mime;
    mime.setData("application/x-quorvane-FDST", bytes);
    drag_events::DragOnto(WidgetOf(*window), at, mime, Qt::CopyAction, modifiers);
  }
  uint8_t Level(uint32_t scene, uint32_t slot) const {
    return scenes.Scene(scene)->U8Items(kScnTurn)[slot];
  }
  std::string Name(uint32_t scene) const {
    return scenes.Scene(scene)->GetString(kScnName).ToString();
  }

  LMouseState mouse;  // the drags keep the modifiers there
  Owner owner;
  LScrap scrap;
  CCslState state;
  CSceneSet scenes;
  CAppSettings settings;
  SLastUsedValues last;
  CConsoleContext context;
  std::unique_ptr<LFrame> window;
  std::unique_ptr<CSceneFrame> frame;
};

TEST_F(SceneFrameQt, CopiedScenesReachTheClipboardWithTheirCueOperations) {
  frame->List().SelectCell({0, 1});
  ASSERT_TRUE(frame->List().Copy());
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasFormat("application/x-quorvane-FDST"));
  EXPECT_TRUE(mime->hasFormat("application/x-quorvane-CSOP"));
  EXPECT_FALSE(mime->hasFormat("application/x-quorvane-POSC"));
  frame->List().SelectCell({0, 0});
  EXPECT_EQ(frame->List().Paste(), 1u);
  EXPECT_EQ(Name(0), "B");
}

TEST_F(SceneFrameQt, TheMonitorsLevelsDroppedWithShiftReplaceOnlyTheRowsLevels) {
  const int32_t height = frame->List().CellHeight();
  Drop(MonitorDrag(0, 200), AtList(30, height + height / 2), Qt::ShiftModifier);
  ASSERT_EQ(scenes.Count(), 3u);
  EXPECT_EQ(Name(1), "B");
  EXPECT_EQ(Level(1, 1), 200);
  EXPECT_EQ(Level(0, 1), 10);
  EXPECT_EQ(owner.undo.UndoCount(), 1u);

  Drop(MonitorDrag(0, 77), AtList(30, 2 * height + 1), Qt::NoModifier);
  ASSERT_EQ(scenes.Count(), 4u);
  EXPECT_EQ(Name(1), "B");
  EXPECT_EQ(Level(2, 100), 77);
  EXPECT_EQ(Name(3), "C");
  EXPECT_EQ(owner.undo.UndoCount(), 2u);

  for (const auto modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
    Drop(MonitorDrag(0xCC, 99), AtList(30, height + 1), modifiers);
    EXPECT_EQ(scenes.Count(), 4u);
    EXPECT_EQ(Level(1, 1), 200);
    EXPECT_EQ(owner.undo.UndoCount(), 2u);
  }
}

}  // namespace

}  // namespace scene_frame_offscreen_test
