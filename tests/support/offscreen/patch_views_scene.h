// quorvane-shot's Patch bay view scenes: "patchpairs", the pair-list view,
// and "patchpara", the parallel view, each alone in an 820 x 260 window and
// both showing one patch: inputs 1-4 on channels 11-14 (as the command line
// "1-4 / 11" leaves it: 11-14 cut from their own inputs), input 5 on 7 and 9,
// channel names shown for 7, 9 and 11-14, and the sixth pair (in the
// parallel view input 5's second output) selected.
// Main thread, inside a QApplication (tests and quorvane-shot).
#pragma once

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "sequencing/patchbay/patch_set.h"
#include "sequencing/patchbay_views/patch_alt_list.h"
#include "sequencing/patchbay_views/patch_para_frame.h"
#include "tests/support/offscreen/window_grab.h"
#include "ui/frames/frame.h"

namespace patch_views_scene {

inline bool IsScene(std::string_view scene) { return scene == "patchpairs" || scene == "patchpara"; }

constexpr int32_t kWidth = 820;
constexpr int32_t kHeight = 260;
constexpr CLRect kWindow{40, 40, 40 + kWidth, 40 + kHeight};

// The patch of both scenes.
inline void FillPatch(CPatchSet& set) {
  CPatchPairList pairs;
  for (uint16_t channel = 11; channel <= 14; ++channel) pairs.AddPair({channel, 0});
  for (uint16_t input = 1; input <= 4; ++input) pairs.AddPair({input, static_cast<uint16_t>(input + 10)});
  pairs.AddPair({5, 7});
  pairs.AddPair({5, 9});
  set.Assign(nullptr, pairs);
  const std::pair<uint32_t, const char*> names[] = {{6, "Wash L"},   {8, "Wash R"},   {10, "Front 1"},
                                                   {11, "Front 2"}, {12, "Front 3"}, {13, "Front 4"}};
  for (const auto& [index, name] : names) set.SetName(nullptr, index, name, false);
}

// A window holding one view of `set`, filling it.
struct Scene {
  Scene(CPatchSet& set, bool parallel) {
    window = std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    window->SetBounds(kWindow);
    if (parallel) {
      auto frame = std::make_unique<CPatchParaFrame>(window.get(), set, nullptr);
      para = frame.get();
      view = std::move(frame);
    } else {
      auto frame = std::make_unique<CPatchAltFrame>(window.get(), set, nullptr);
      pairs = frame.get();
      view = std::move(frame);
    }
    view->SetFrame({0, 0, kWidth, kHeight});
  }
  ~Scene() {
    view.reset();
    window.reset();
  }

  LHandler owner;
  std::unique_ptr<LFrame> window;
  std::unique_ptr<CPatchViewFrame> view;
  CPatchAltFrame* pairs = nullptr;
  CPatchParaFrame* para = nullptr;
};

// Answers the program's exit status.
inline int Grab(std::string_view scene, const char* out) {
  AddAppResourceSources(DefaultResChain());
  CPatchSet set;
  FillPatch(set);
  Scene shown(set, scene == "patchpara");
  shown.view->SetShowNames(true);
  if (shown.pairs) shown.pairs->List().SelectCell({5, 0});
  if (shown.para) shown.para->Outputs().SelectCell({8, 1});
  return window_grab::Save(window_grab::Grab(*shown.window), out);
}

// quorvane-shot's own start: the offscreen platform with the fixed look,
// then the scene.
inline int Run(int argc, char** argv, std::string_view scene, const char* out) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStyle* fusion = QStyleFactory::create("Fusion");
  QApplication::setStyle(fusion);
  QApplication::setPalette(fusion->standardPalette());
  QApplication::setFont(QFont("DejaVu Sans", 10));
  return Grab(scene, out);
}

}  // namespace patch_views_scene
