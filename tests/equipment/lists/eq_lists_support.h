// The equipment lists in a headless window over a scene set of a small
// fixture (a 16-bit control at channels 1-2, one at 3, one at 12), the
// effect runner on it, an owner that keeps the undo steps, a clipboard and
// the main loop on an injected clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/dmx/dmx_frame.h"
#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_effect_desc.h"
#include "equipment/document/eq_document_snapshots.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/playback/eq_fx_runner.h"
#include "foundation/records/undo_strm.h"
#include "foundation/text/brace_text.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/root_handler.h"
#include "foundation/runtime/scrap.h"
#include "foundation/threads/async.h"
#include "platform/headless/clipboard_headless.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/headless/headless_loop.h"
#include "platform/system/clock.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/window_support.h"
#include "ui/frames/frame.h"

namespace eq_lists_test {

inline constexpr size_t kWide = 0;    // channels 1-2
inline constexpr size_t kNarrow = 1;  // channel 3

class Owner : public LHandler {
 public:
  explicit Owner(LMouseState& mouse) : m_mouse(mouse) {}
  LMessage Handle(const LMessage& in) override {
    if (undo.AnswerFind(in)) return LMessage::Empty();
    if (in.Is(LPane_ReqCapture)) m_mouse.SetCapture(in.Origin());
    if (std::string_view(in.Id()).rfind("LDrop_", 0) == 0) return LHandler::Handle(in);
    return LMessage::Empty();
  }

  CUndoBuffer undo{16 * 1024 * 1024};

 private:
  LMouseState& m_mouse;
};

inline std::unique_ptr<CEqEffect> MakeEffect(const char* name) {
  const std::string text =
      "effect: { calc: \"OUT[0] = IN[0];\"; controls: PAN }; controls: { name: Size; ini: 10; max: 1000 };";
  LNodeTree tree;
  EXPECT_TRUE(ParseDefinitionText(text, tree));
  return std::make_unique<CEqEffect>(LStr(name), LStr(text), std::make_unique<CEqEffectDesc>(tree));
}

class ListsTest : public window_support::WindowTest {
 protected:
  ListsTest() {
    layout_support::UseAppResources();
    SetEqSnapshotForms(&EqDocSnapshotForms());
    generated.SetLength(CDmxFrame::kMaxLength);
  }
  ~ListsTest() override { SetEqSnapshotForms(nullptr); }
  void SetUp() override {
    window->SetBounds({100, 100, 900, 500});
    window->SelectWindow();
  }
  void TearDown() override {
    panes.reset();
    window.reset();
    platform::headless::SystemHeadlessDragDrop().Reset();
    WindowTest::TearDown();
  }

  // Instruments 16 channels apart from 1, and `scenes` empty scenes.
  void Build(size_t instruments, size_t scenes) {
    for (size_t u = 0; u < instruments; ++u) set.AddInstrument(nullptr, -1, static_cast<uint16_t>(1 + 16 * u));
    for (size_t s = 0; s < scenes; ++s) set.InsertScene(nullptr, set.SceneCount(), set.NewScene());
  }
  // Steps of levels `levels` on unit u, control k of scene 0.
  void Steps(size_t u, size_t k, std::initializer_list<uint16_t> levels, uint16_t delay = 0, uint16_t fade = 0) {
    for (const uint16_t level : levels) set.SetStep(nullptr, 0, u, k, 999, {level, delay, fade});
  }
  uint32_t Level(size_t u, size_t k, size_t i) {
    const CEqStep* step = set.GetStep(0, u, k, i);
    return step ? step->Level() : 0xFFFFFFFF;
  }
  size_t UndoCount() const { return owner.undo.UndoCount(); }
  // One driver turn `ms` after the last one.
  void Turn(uint32_t ms) {
    host.Stall(ms);
    LHostLock lock(host);
    runner.Tick(generated);
  }

  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  CAppRootHandler root;
  CMainLoopBase loop{&root, events};
  LMouseState mouse;
  Owner owner{mouse};
  platform::headless::MemoryClipboard clipboard;
  LScrap scrap{clipboard};
  engine_test::ManualHost host;
  CEqScnSet set{host, CEqCtlChannelMap{{1, 2, 1}, {3, 1, 1}, {12, 1, 1}}};
  CEqFxRunner runner{nullptr, host, set};
  CDmxFrame generated;
  std::unique_ptr<LFrame> window =
      std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  std::unique_ptr<LPane> panes;  // the list under test, gone before the window
};

}  // namespace eq_lists_test
