// quorvane-shot's Attenuator scene: an Attenuator window with two curves
// ("Double", through (0.5, 1.0), on channels 1-20; "Soft", a gentle S, on
// channels 21-28), a few gains below unity and channels 5-8 selected, and
// the curve editor open on the first curve; the two windows grabbed side by
// side into one PNG.
// Main thread, inside a QApplication.
#pragma once

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <memory>
#include <string_view>

#include "foundation/res/res_chain.h"
#include "levels/attenuator/att_curve_editor.h"
#include "levels/attenuator/attenuator_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/offscreen/window_grab.h"

namespace attenuator_scene {

inline bool IsScene(std::string_view scene) { return scene == "attenuator"; }

// Answers the program's exit status.
inline int Grab(const char* out) {
  AddAppResourceSources(DefaultResChain());
  engine_test::ManualHost host;
  auto driver = std::make_unique<CAttDriver>(nullptr, &host);
  auto window = std::make_unique<CAttenuatorWin>(nullptr, nullptr, &host, driver.get());
  window->SelectWindow();
  CAttCurveSet& set = window->Curves();
  window->NewCurve();
  set.RenameCurve(nullptr, 0, "Double");
  set.GetCurve(0)->AddPoint({0.5f, 1.0f});
  window->NewCurve();
  set.RenameCurve(nullptr, 1, "Soft");
  set.GetCurve(1)->AddPoint({0.25f, 0.1f});
  set.GetCurve(1)->AddPoint({0.75f, 0.9f});
  for (uint32_t channel = 0; channel < 28; ++channel) set.SetChannelCurve(nullptr, channel, channel < 20 ? 1 : 2);
  for (uint32_t channel = 0; channel < 12; ++channel) {
    set.SetChannelGain(nullptr, channel, static_cast<uint16_t>(256 - channel * 20));
  }
  window->FaderList().SetSelection(CLRegion::Create(CLRect{4, 0, 8, 1}));
  window->SelectCurve(0);
  window->CurveList().OpenEditor(0);
  CAttCurveEditWin* editor = window->CurveList().Editor();
  const QImage main = window_grab::Grab(*window);
  const QImage graph = editor ? window_grab::Grab(*editor) : QImage();
  constexpr int kGap = 12;
  QImage picture(main.width() + kGap + graph.width(), std::max(main.height(), graph.height()), QImage::Format_RGB32);
  picture.fill(Qt::darkGray);
  {
    QPainter painter(&picture);
    painter.drawImage(0, 0, main);
    if (!graph.isNull()) painter.drawImage(main.width() + kGap, 0, graph);
  }
  window.reset();  // before its driver
  return window_grab::Save(picture, out);
}

}  // namespace attenuator_scene
