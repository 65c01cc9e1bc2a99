// The console's scene frame in a headless window over the state, scene set,
// settings and last times a console window would hand it: an owner that
// keeps the undo steps and hears the list's messages, a clipboard, the main
// loop on an injected clock, and ways to drop payloads onto the list and to
// work its mouse.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/scenelist/scene_frame.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "engine/modules/last_used.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/undo_strm.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/root_handler.h"
#include "foundation/runtime/scrap.h"
#include "platform/headless/clipboard_headless.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/headless/headless_loop.h"
#include "platform/input/key_event.h"
#include "platform/system/clock.h"
#include "tests/support/layout_support.h"
#include "tests/support/window_support.h"
#include "ui/frames/frame.h"

namespace scene_list_test {

// The window's owner: the undo queue of the window, the mouse for whoever
// asks, and the drop protocol's messages back to the drag.
class Owner : public LHandler {
 public:
  explicit Owner(LMouseState& mouse) : m_mouse(mouse) {}
  LMessage Handle(const LMessage& in) override {
    if (undo.AnswerFind(in)) return LMessage::Empty();
    if (in.Is(LPane_ReqCapture)) m_mouse.SetCapture(in.Origin());
    if (in.Is(CPlomSceneList_Select)) ++selects;
    if (std::string_view(in.Id()).rfind("LDrop_", 0) == 0) return LHandler::Handle(in);
    return LMessage::Empty();
  }

  CUndoBuffer undo{16 * 1024 * 1024};
  int selects = 0;

 private:
  LMouseState& m_mouse;
};

class SceneFrameTest : public window_support::WindowTest {
 protected:
  SceneFrameTest() {
    layout_support::UseAppResources();
    context.state = &state;
    context.scenes = &scenes;
    context.settings = &settings;
    context.last_used = &last;
  }
  void SetUp() override {
    window->SetBounds({100, 100, 760, 420});
    window->SelectWindow();
    frame = std::make_unique<CSceneFrame>(window.get(), &context);
    frame->SetFrame({0, 0, 640, 300});
  }
  void TearDown() override {
    frame.reset();
    window.reset();
    platform::headless::SystemHeadlessDragDrop().Reset();
    WindowTest::TearDown();
  }

  CPlomSceneList& List() { return frame->List(); }
  LRec* Scene(uint32_t n) { return scenes.Scene(n); }

  // A scene at the end with a name, a number and every level `level`.
  void AddScene(std::string_view name, std::string_view number = {}, uint8_t level = 0) {
    const auto n = static_cast<uint32_t>(scenes.AppendNew(nullptr));
    scenes.SetName(nullptr, n, name);
    scenes.SetNumber(nullptr, n, number);
    uint8_t frame_bytes[kSceneTurnSize] = {};
    for (uint32_t k = 1; k < kSceneTurnSize; ++k) frame_bytes[k] = level;
    scenes.SetLevels(nullptr, n, frame_bytes, kSceneTurnSize);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (uint32_t n = 0; n < scenes.Count(); ++n)
      names.push_back(scenes.Scene(n)->GetString(kScnName).ToString());
    return names;
  }
  std::vector<std::string> Numbers() const {
    std::vector<std::string> numbers;
    for (uint32_t n = 0; n < scenes.Count(); ++n)
      numbers.push_back(scenes.Scene(n)->GetString(kScnNumb).ToString());
    return numbers;
  }
  uint8_t Level(uint32_t scene, uint32_t slot) const {
    const auto levels = scenes.Scene(scene)->U8Items(kScnTurn);
    return slot < levels.size() ? levels[slot] : 0;
  }
  void SetSetting(uint8_t field, uint8_t value) {
    LRecRef(settings.Root()).SetU8(nullptr, field, value);
  }

  // A point of the list (its coordinates), global.
  LMousePoint AtList(int32_t x, int32_t y) {
    const CLPoint origin = List().GlobalToLocal({0, 0});
    return {x - origin.x, y - origin.y};
  }
  // The middle of row `row`, global.
  LMousePoint AtRow(int32_t row) {
    return AtList(20, row * List().CellHeight() + List().CellHeight() / 2);
  }
  // The gap above row `row`, global.
  LMousePoint AtGap(int32_t row) { return AtList(20, row * List().CellHeight() + 1); }

  // A drag from another program (copy only) carrying `items` under the
  // MIME type, dropped at `where`; true when the window took it.
  bool DropEntry(const std::string& mime_type, std::span<const std::vector<uint8_t>> items,
                 LMousePoint where, uint32_t modifiers = 0) {
    std::vector<std::span<const uint8_t>> views(items.begin(), items.end());
    platform::ClipboardContent content;
    content.entries.emplace_back(mime_type, platform::FrameClipboardItems(views));
    const platform::MemoryDropData data(content);
    platform::DropListener* listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
    if (!listener) return false;
    const platform::DropEvent event{{where.x, where.y}, platform::kDragOpCopy, modifiers, &data};
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    return listener->OnDrop(event);
  }
  // The same with one 'FDST' item.
  bool DropItem(const std::vector<uint8_t>& item, LMousePoint where, uint32_t modifiers = 0) {
    return DropEntry("application/x-quorvane-FDST", std::span<const std::vector<uint8_t>>(&item, 1),
                     where, modifiers);
  }

  void Mouse(LEventId id, LMousePoint where) {
    mouse.Update(nullptr, where, 0);
    LHandler* receiver = mouse.Capture() && !StrEqual(id, LMouse_Click) ? mouse.Capture() : &List();
    LMessage(id, &mouse, receiver).Send();
    if (StrEqual(id, LMouse_Release)) mouse.SetCapture(nullptr);
  }
  void Pass(uint64_t ms) {
    clock.Advance(ms);
    events.RunOnce(0);
  }

  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  CAppRootHandler root;
  CMainLoopBase loop{&root, events};
  LMouseState mouse;
  Owner owner{mouse};
  platform::headless::MemoryClipboard clipboard;
  LScrap scrap{clipboard};
  CCslState state;
  CSceneSet scenes;
  CAppSettings settings;
  SLastUsedValues last;
  CConsoleContext context;
  std::unique_ptr<LFrame> window =
      std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  std::unique_ptr<CSceneFrame> frame;
};

}  // namespace scene_list_test
