// quorvane-shot's Patch bay cable view scene "patchcables": the cable view
// frame alone in a 640 x 300 window showing the patch the command line
// "1-4 / 11" leaves (inputs 1-4 on channels 11-14, whose own inputs are cut),
// with the mouse hovering input jack 2 (its circle inverted).
// Main thread, inside a QApplication (tests and quorvane-shot).
#pragma once

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "foundation/runtime/mouse_state.h"
#include "sequencing/patchbay/patch_set.h"
#include "sequencing/patchbay_views/patch_cable_frame.h"
#include "tests/support/offscreen/window_grab.h"
#include "ui/frames/frame.h"

namespace patch_cable_scene {

inline bool IsScene(std::string_view scene) { return scene == "patchcables"; }

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 300;

// The pairs "1-4 / 11" leaves.
inline void FillPatch(CPatchSet& set) {
  CPatchPairList pairs;
  for (uint16_t channel = 11; channel <= 14; ++channel) pairs.AddPair({channel, 0});
  for (uint16_t input = 1; input <= 4; ++input) pairs.AddPair({input, static_cast<uint16_t>(input + 10)});
  set.Assign(nullptr, pairs);
}

struct Scene {
  explicit Scene(CPatchSet& set) {
    window = std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    window->SetBounds({40, 40, 40 + kWidth, 40 + kHeight});
    frame = std::make_unique<CPatchCblFrame>(window.get(), set, nullptr);
    frame->SetFrame({0, 0, kWidth, kHeight});
    frame->Relayout();
  }
  ~Scene() {
    frame.reset();
    window.reset();
  }

  // Hovers input jack `index` (from 0).
  void HoverInput(int32_t index) {
    LMouseState* mouse = LMouseState::Instance();
    if (!mouse) {
      own_mouse = std::make_unique<LMouseState>();
      mouse = own_mouse.get();
    }
    CPlomPatchCblVw& view = frame->View();
    const CLPoint jack = view.InputJack(index);
    const CLPoint origin = view.GlobalToLocal({0, 0});
    mouse->Update(nullptr, {jack.x - origin.x, jack.y - origin.y}, 0);
    LMessage(LMouse_Cursor, mouse, &view).Send();
  }

  LHandler owner;
  std::unique_ptr<LMouseState> own_mouse;
  std::unique_ptr<LFrame> window;
  std::unique_ptr<CPatchCblFrame> frame;
};

// Answers the program's exit status.
inline int Grab(const char* out) {
  AddAppResourceSources(DefaultResChain());
  CPatchSet set;
  FillPatch(set);
  Scene shown(set);
  shown.HoverInput(1);
  return window_grab::Save(window_grab::Grab(*shown.window), out);
}

// quorvane-shot's own start: the offscreen platform with the fixed look,
// then the scene.
inline int Run(int argc, char** argv, const char* out) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStyle* fusion = QStyleFactory::create("Fusion");
  QApplication::setStyle(fusion);
  QApplication::setPalette(fusion->standardPalette());
  QApplication::setFont(QFont("DejaVu Sans", 10));
  return Grab(out);
}

}  // namespace patch_cable_scene
