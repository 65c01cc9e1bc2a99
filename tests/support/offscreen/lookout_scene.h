// quorvane-shot's Lookout scenes: "lookout", a field view of three blocks
// (a named 3 x 2 truss of channels, a 2 x 1 pair and a single cell) over
// levels fed on an injected clock; "lookoutlist", the channel list in hex
// with names shown and the patch on. Grabbed as PNGs.
// Main thread, inside a QApplication.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/dmx/dmx_frame.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "levels/lookout/field_view.h"
#include "levels/lookout/lookout_win.h"
#include "tests/support/manual_host.h"
#include "tests/support/timer_support.h"
#include "tests/support/offscreen/window_grab.h"
#include "ui/menus/menu.h"

namespace lookout_scene {

inline bool IsScene(std::string_view scene) { return scene == "lookout" || scene == "lookoutlist"; }

inline void LookoutCommand(CLookoutWin& window, const char* command) {
  LMenu menu(nullptr, "Lookout");
  LMenuItem item(&menu, "Item", command);
  window.Handle(LMessage(LMenuItem_Selected, &item, &window));
}

// Answers the program's exit status.
inline int Grab(std::string_view scene, const char* out) {
  AddAppResourceSources(DefaultResChain());
  engine_test::ManualHost host;
  auto driver = std::make_unique<CMonDriver>(nullptr, &host);
  CDmxOutPort port;
  if (!port.Connect(driver->GetInPort())) return 1;
  auto window = std::make_unique<CLookoutWin>(nullptr, nullptr, &host, driver.get());
  LRec* set = window->Set();
  FvSetName(nullptr, set, 0, LStr("Front L"));
  FvSetName(nullptr, set, 1, LStr("Front R"));
  FvSetName(nullptr, set, 6, LStr("Back"));
  if (scene == "lookout") {
    struct Block {
      const char* name;
      float posh, posv;
      int32_t cols, rows;
      int32_t first;
    };
    const Block kBlocks[] = {{"Truss", 0.5F, 0.3F, 3, 2, 1}, {"Left", 0.2F, 0.75F, 2, 1, 7}, {"Solo", 0.8F, 0.75F, 1, 1, 9}};
    for (const Block& b : kBlocks) {
      LRec* block = FvAppendBlock(nullptr, set);
      LRecRef(block).SetString(nullptr, kFvBlockName, LStr(b.name));
      FvSetPosition(nullptr, block, b.posh, b.posv);
      FvResize(nullptr, block, b.cols, b.rows);
      for (int32_t i = 0; i < b.cols * b.rows; ++i) FvSetCellAt(nullptr, block, i, b.first + i);
    }
    LookoutCommand(*window, "CLkoCmd_FvMode");
  } else {
    LookoutCommand(*window, "CLkoCmd_LkoHex");
    LookoutCommand(*window, "CLkoCmd_LkoName");
    LookoutCommand(*window, "CLkoCmd_LkoPatch");
    FvSetInputSlot(nullptr, set, 2, 9);
  }
  CDmxFrame frame;
  frame.Init();
  frame.SetLength(CDmxFrame::kMaxLength);
  for (uint32_t slot = 1; slot <= 24; ++slot) frame[slot] = static_cast<uint8_t>(slot * 10);
  for (uint32_t ms = 0; ms < 100; ++ms) {
    if (ms % 30 == 0) {
      host.Lock();
      port.Send(frame);
      host.Unlock();
      host.DeliverEvents();
    }
    host.Advance(1);
    timer_support::RunDueTimers();
  }
  const QImage picture = window_grab::Grab(*window);
  window.reset();  // before its driver
  return window_grab::Save(picture, out);
}

}  // namespace lookout_scene
