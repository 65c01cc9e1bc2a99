// quorvane-shot: a test-only program that builds a framework window from a
// test scene, lets it draw itself on the offscreen platform, and writes the
// window's content as a PNG. Not installed.
//   quorvane-shot [--kind K] [--size WxH] scene NAME OUT.png
// Scenes:
//   empty       a window frame with no panes: the window background only
//   threepanes  the fixture layout THREEPANES (tests/ui/res_tree): red, green
//               and blue panes on a light grey background; the layout sizes
//               the window (--size is ignored)
//   celllist    the demo cell list (tests/support/cell_list_demo.h) filling
//               the window less a 10-pixel margin, row 3 selected, row 5
//               without data
//   scrolllist  the demo cell list of 200 rows in a scroll frame with a
//               vertical bar, filling the window less a 10-pixel margin
//   simplepanes text, image, separator, border and picture panes
//               (tests/support/offscreen/simple_panes_scene.h) in a 240 x 120
//               window (--size is ignored)
//   controls    a strip of native controls down the window's left side, each
//               at its preferred size: a default push button, a checked
//               check box, two radio buttons of a ring (the first on), a
//               state button that is on, a progress bar at 60 %; in a
//               second column a slider, a pop-up list with a separator and
//               a horizontal scroll bar; a vertical scroll bar at the right
//               edge, and a button half outside a frame that clips it
//   buttons     the small controls (tests/support/offscreen/buttons_scene.h)
//               in a 360 x 120 window (--size is ignored)
//   message     the message box with Cancel, a message about an interface
//               that went away
//   savechanges the save-changes question before closing an unnamed
//               document
//   naming      the name-entry dialog holding a name
//   menukey     the menu-key dialog after Ctrl+Shift+K was pressed in it
//   progress    the lengthy tasks' progress box with its message (string 1
//               of CLENGTHYTASK)
//   about       the About box with a web address and version 0.1
//   headers     a header frame over two text lists in a pane divider
//               (tests/support/offscreen/headers_scene.h) in a 320 x 160
//               window (--size is ignored)
//   flowchart   the Flow chart with two flows: the first on port 1 of a
//               two-port interface, with two Monitors; the second on an
//               interface that is absent, with one Monitor (--kind and
//               --size are ignored)
//   monitor     a Monitor window fed 30 frames a second (slot 1 at 255,
//               slot 65 at 128) on an injected clock, after its first status
//               report (--kind and --size are ignored)
//   monitordetail  the same with a ramp in slots 1 to 32 and the detail
//               strip opened by a click on channel 9's bar
//   siginfo     the signal panel of a flow whose interface reads back break
//               176, mark after break 12, and receives 512-slot frames every
//               23 ms, after its first update (--kind and --size are ignored)
//   sigparam    the timing dialog showing break 176, mark after break 12 and
//               mark between slots 0
//   viewprefs   the Fonts window, open while the text font becomes DejaVu
//               Serif at 16 points and the fixed-width font DejaVu Sans Mono
//               at 9 points, laid out again in them (--kind and --size are
//               ignored)
//   testwin, regulator, delay
//               a Test, Regulator or Delay window
//               (tests/support/offscreen/level_modules_scene.h; --kind and
//               --size are ignored)
//   http, httpserver
//               the HTTP module's window listening, or the HTTP server dialog
//               (tests/support/offscreen/http_scene.h; --kind and --size are
//               ignored)
//   osc, oscinput
//               the OSC module's window receiving, or the OSC input dialog
//               (tests/support/offscreen/osc_scene.h; --kind and --size are
//               ignored)
//   midiwin     the MIDI module's window with four mappings
//               (tests/support/offscreen/midi_scene.h; --kind and --size are
//               ignored)
//   peernet, rdmview
//               a Network module window connected to another, or the RDM
//               view after a capture (tests/support/offscreen/peer_scene.h;
//               --kind and --size are ignored)
//   selsets     a channel owner's selection-set window with three sets, the
//               second selected (tests/support/offscreen/selsets_scene.h;
//               --kind and --size are ignored)
//   serctlr     a Serial controller window with three scenes on the OSC
//               output, the second running (tests/support/offscreen/
//               serctlr_scene.h; --kind and --size are ignored)
//   console     a Console of 24 channels with levels and three scenes, the
//               second recalled (tests/support/offscreen/console_scene.h;
//               --kind and --size are ignored)
//   equipment   an Equipment window of the sample 16-bit moving head with
//               three instruments and three scenes in scene mode, the second
//               playing (tests/support/offscreen/equipment_scene.h; --kind and
//               --size are ignored)
//   artnet, sacn, mergemap
//               the Art-Net window receiving, the sACN window sending, or
//               the merge map window
//               (tests/support/offscreen/net_module_scene.h; --kind and
//               --size are ignored)
//   csledit, autoapply, cslinputs, backtime, scenenum, scenetimes,
//   sceneextra, highlight
//               the console's dialogs
//               (tests/support/offscreen/console_dialogs_scene.h; --kind and
//               --size are ignored)
//   tcctl       the timecode control frame on internal timing above the same
//               frame on MIDI timecode (tests/support/offscreen/tcctl_scene.h;
//               --kind and --size are ignored)
//   tcreader, mtcreader
//               the SMPTE reader open and reading LTC, the MTC reader
//               connected and showing a time
//               (tests/support/offscreen/timecode_reader_scene.h; --kind and
//   trgkeyasnr, stepctl, sceneimport
//               the cue sheet's trigger-key assigner and dialogs
//               (tests/support/offscreen/cuesheet_dialogs_scene.h; --kind and
//               --size are ignored)
//   cuesheet    the cue sheet window in time mode: twelve cues on three
//               targets, located at cue 4 (tests/support/offscreen/
//               cuesheet_scene.h; --kind and --size are ignored)
//   patchpairs, patchpara
//               the Patch bay's pair-list and parallel views of one patch
//               (tests/support/offscreen/patch_views_scene.h; --kind and
//               --size are ignored)
//   patchcables the Patch bay's cable view of "1-4 / 11", hovering input 2
//               (tests/support/offscreen/patch_cable_scene.h; --kind and
//               --size are ignored)
//   chaser      a Chaser with three chases, the second running on an
//               injected clock (tests/support/offscreen/chaser_scene.h;
//               --kind and --size are ignored)
//   blackout    a Blackout window blacked out, holding a pattern
//               (tests/support/offscreen/blackout_scene.h; --kind and
//               --size are ignored)
//   switch      a Switch taking Art-Net from one sender, alive and active,
//               its second source on OSC (tests/support/offscreen/
//               switch_scene.h; --kind and --size are ignored)
//   attenuator  an Attenuator with two curves and the curve editor open on
//               the first (tests/support/offscreen/attenuator_scene.h;
//               --kind and --size are ignored)
//   recorder    a Recorder window with the sample 10 s recording loaded,
//               4 s in, its level editor open (tests/support/offscreen/
//               recorder_scene.h; --kind and --size are ignored)
//   recordertime  the same with the time editor open
//   colors      a Colors window of five frames spread evenly, the third
//               selected (tests/support/offscreen/colors_scene.h; --kind
//               and --size are ignored)
// The dialog scenes (message to about, sigparam) take their texts from the
// application's resources, their layouts size them, and --kind and --size
// are ignored.
// The window has kind K (1 module, 2 auxiliary, 3 dialog; 1 by default) and
// a content of W x H pixels (320 x 200 by default). The picture has the
// content's size in pixels. The look is fixed as in the offscreen tests: the
// offscreen platform unless QT_QPA_PLATFORM says otherwise, the Fusion style
// with its own palette, DejaVu Sans.
// The program writes one line, "OUT.png W x H" with the picture's size. The
// switch and colors scenes, whose layouts size their windows, go on with
// ", its content has the size its layout gives" or, when the picture less
// its menu bar is of another size than the layout's size line gives the
// window, ", its content W x H is not the W x H its layout gives" (status 1):
// the layout measures its panes in the fonts the machine resolves, so the
// check holds wherever the fonts differ.
// Exit status: 0 written, 1 the PNG could not be written or is not the size
// its layout gives, 2 a usage error.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dmx/dmx_io.h"
#include "engine/drivers/pass_drivers.h"
#include "engine/modules/sig_info_dlg.h"
#include "engine/modules/sig_param_dlg.h"
#include "engine/modules/flow_chart_win.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "engine/usb/usb_dev_list.h"
#include "foundation/files/location.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/message.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/text/numbers.h"
#include "foundation/runtime/timer.h"
#include "foundation/records/param_list.h"
#include "levels/monitor/monitor_win.h"
#include "platform/qt/desktop_qt.h"
#include "tests/support/cell_list_demo.h"
#include "ui/dialogs/view_prefs.h"
#include "ui/dialogs/view_prefs_dlg.h"
#include "tests/support/manual_host.h"
#include "tests/support/timer_support.h"
#include "tests/support/offscreen/buttons_scene.h"
#include "tests/support/offscreen/console_scene.h"
#include "tests/support/offscreen/equipment_scene.h"
#include "tests/support/offscreen/console_dialogs_scene.h"
#include "tests/support/offscreen/cuesheet_dialogs_scene.h"
#include "tests/support/offscreen/cuesheet_scene.h"
#include "tests/support/offscreen/chaser_scene.h"
#include "tests/support/offscreen/blackout_scene.h"
// The Recorder window.
#include "tests/support/offscreen/recorder_scene.h"
#include "tests/support/offscreen/switch_scene.h"
#include "tests/support/offscreen/attenuator_scene.h"
#include "tests/support/offscreen/colors_scene.h"
#include "tests/support/offscreen/headers_scene.h"
#include "tests/support/offscreen/http_scene.h"
#include "tests/support/offscreen/level_modules_scene.h"
#include "tests/support/offscreen/midi_scene.h"
#include "tests/support/offscreen/net_module_scene.h"
#include "tests/support/offscreen/osc_scene.h"
// The Patch bay's cable view.
#include "tests/support/offscreen/patch_cable_scene.h"
#include "tests/support/offscreen/peer_scene.h"
#include "tests/support/offscreen/selsets_scene.h"
#include "tests/support/offscreen/serctlr_scene.h"
#include "tests/support/offscreen/simple_panes_scene.h"
#include "tests/support/offscreen/tcctl_scene.h"
// The Patch bay's pair-list and parallel views.
#include "tests/support/offscreen/patch_views_scene.h"
#include "tests/support/offscreen/timecode_reader_scene.h"
// The Lookout window.
#include "tests/support/offscreen/lookout_scene.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/progress_bar.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/slider.h"
#include "ui/controls/state_button.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_check.h"
#include "ui/controls/std_radio.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/naming_dialog.h"
#include "ui/dialogs/progress_dialog.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/draw/fill_rect.h"
#include "ui/frames/frame.h"
#include "ui/frames/scroll_frame.h"
#include "ui/menus/menu_key_dialog.h"
#include "ui/panes/key_state.h"
#include "ui/windows/window.h"

namespace {

constexpr int32_t kMaxSide = 8192;  // a larger picture is a mistake on the command line

int Usage() {
  std::fputs("usage: quorvane-shot [--kind 1|2|3] [--size WxH] scene NAME OUT.png\n"
             "scenes: empty, threepanes, celllist, scrolllist, simplepanes, controls, buttons,\n"
             "        message, savechanges, naming, progress, about, headers, monitor, menukey, http,\n"
             "        httpserver,\n"
             "        siginfo, sigparam, viewprefs, flowchart,\n"
             "        monitordetail, testwin, regulator, delay, osc, oscinput, midiwin, peernet,\n"
             "        rdmview, selsets, serctlr, console, equipment, artnet, sacn, mergemap,\n"
             "        csledit, autoapply, cslinputs, backtime, scenenum, scenetimes, sceneextra, highlight,\n"
             "        tcctl, tcreader, mtcreader, trgkeyasnr, stepctl, sceneimport,\n"
             "        cuesheet, patchpairs, patchpara, patchcables, chaser, blackout,\n"
             "        switch, lookout, lookoutlist, attenuator, recorder, recordertime, colors\n",
             stderr);
  return 2;
}

// A whole positive number of at most kMaxSide, all of `text`.
bool ReadSide(std::string_view text, int32_t& side) {
  const LNumScan<long> scan = ScanLong(text);
  if (scan.length != text.size() || scan.value < 1 || scan.value > kMaxSide || text.front() < '0' ||
      text.front() > '9') {
    return false;
  }
  side = static_cast<int32_t>(scan.value);
  return true;
}

bool ReadSize(std::string_view text, int32_t& width, int32_t& height) {
  const size_t x = text.find('x');
  return x != std::string_view::npos && ReadSide(text.substr(0, x), width) && ReadSide(text.substr(x + 1), height);
}

// Takes every message the scene's frames send to their owner.
using timer_support::RunDueTimers;

// A Monitor window fed 30 frames a second of 512 slots (slot 1 at 255,
// slot 65 at 128; with the detail, slots 1 to 32 ramp up) on an injected
// clock, grabbed after its first status report.
int MonitorScene(const char* out, bool detail) {
  AddAppResourceSources(DefaultResChain());
  engine_test::ManualHost host;
  CMonDriver driver(nullptr, &host);
  CDmxOutPort port;
  if (!port.Connect(driver.GetInPort())) return 1;
  CDmxFrame frame;
  frame.Init();
  frame.SetLength(CDmxFrame::kMaxLength);
  frame[1] = 255;
  frame[65] = 128;
  if (detail) {
    for (uint32_t slot = 1; slot <= 32; ++slot) frame[slot] = static_cast<uint8_t>(slot * 8 - 1);
  }
  auto window = std::make_unique<CMonitorWin>(nullptr, nullptr, &host, &driver);
  LMouseState mouse;
  if (detail) {
    // A click on channel 9's bar (0-based 8), as the user makes it.
    const CLRect bars = window->Bars().BarsRect(0);
    const CLRect content = window->WindowContentRect();
    mouse.Update(nullptr, {content.left + bars.left + 2 * 8 + 1, content.top + bars.bottom - 4}, 0);
    LMessage(LMouse_Click, &mouse, &window->Bars()).Send();
    LMessage(LMouse_Release, &mouse, &window->Bars()).Send();
  }
  for (uint32_t ms = 0; ms < 1000; ++ms) {
    if (ms % 100 < 90 && ms % 100 % 30 == 0) {  // 3 frames every 100 ms
      host.Lock();
      port.Send(frame);
      host.Unlock();
      host.DeliverEvents();
    }
    host.Advance(1);
    RunDueTimers();
  }
  window->ShowWindow();
  QApplication::processEvents();
  auto* native = static_cast<platform::qt::QtWindow*>(window->Window()->Native());
  const QImage picture = native->Widget()->grab().toImage();
  if (!picture.save(QString::fromLocal8Bit(out), "PNG")) {
    std::fprintf(stderr, "quorvane-shot: cannot write %s\n", out);
    return 1;
  }
  std::printf("%s %d x %d\n", out, picture.width(), picture.height());
  return 0;
}

// An interface that is always open, reads back break 176, mark after break
// 12 and mark between slots 0, and hands out the frames the scene feeds it.
class SceneIo final : public CDmxIo {
 public:
  using CDmxIo::CDmxIo;
  int Open(std::string_view) override { return 0; }
  void Close() override {}
  bool IsOpen() const override { return true; }
  void QueueOutput(CDmxFrame& frame) override { frame.Complete(); }
  void CancelOutput(CDmxFrame&) override {}
  void LendInputFrame(CDmxFrame&) override {}
  void TakeBackInputFrame(CDmxFrame&) override {}
  void QueueTimingQuery(CDmxTimingReq& request) override {
    request.timing = CDmxTiming{176, 12, 0};
    request.Finish(CDmxTimingReq::kDone);
  }
  void Receive(uint32_t slot_count) { FrameDelivered(0, slot_count); }
};

// The signal panel of a flow fed 512-slot frames every 23 ms on an injected
// clock, grabbed after its first update.
int SigInfoScene(const char* out) {
  AddAppResourceSources(DefaultResChain());
  engine_test::ManualHost host;
  SceneIo* io = nullptr;
  SetDmxIoMaker([&io](LHandler* holder, LAsyncHost* io_host) -> std::unique_ptr<CDmxIo> {
    auto made = std::make_unique<SceneIo>(holder, io_host);
    io = made.get();
    return made;
  });
  CDmxIoH holder(nullptr, &host);
  if (holder.Open("usb/AB12.0004/0") != 0 || !io) return 1;
  auto panel = std::make_unique<CSigInfoDlg>(nullptr);
  panel->ShowFlow(&holder, "AB12.0004/0", CSigInfoDlg::kGapLimit);
  for (uint32_t ms = 1; ms <= CSigInfoDlg::kUpdateMs; ++ms) {
    host.Advance(1);
    if (ms % 23 == 0) io->Receive(512);
    RunDueTimers();
  }
  panel->ShowWindow();
  QApplication::processEvents();
  auto* native = static_cast<platform::qt::QtWindow*>(panel->Window()->Native());
  const QImage picture = native->Widget()->grab().toImage();
  panel.reset();
  SetDmxIoMaker({});
  if (!picture.save(QString::fromLocal8Bit(out), "PNG")) {
    std::fprintf(stderr, "quorvane-shot: cannot write %s\n", out);
    return 1;
  }
  std::printf("%s %d x %d\n", out, picture.width(), picture.height());
  return 0;
}

// Two flows in a 480 x 280 Flow chart (see the scene list).
int FlowChartScene(const char* out) {
  AddAppResourceSources(DefaultResChain());
  CUsbDevList::SetSource([] {
    return std::vector<CUsbDevEntry>{{LStr("0004"), LStr("EN1042"), 0, false, LStr("usb/1")},
                                     {LStr("0004"), LStr("EN1042"), 1, false, LStr("usb/2")}};
  });
  RegisterModuleKind(kModuleKindMonitor, &CMonitorWin::Make);
  engine_test::ManualHost host;
  CModuleMgr manager(nullptr, &host);
  manager.AddInterface(0);
  manager.AddInterface(1);
  manager.AddModule(0, kModuleKindMonitor, "", 0, nullptr, false);
  manager.AddModule(0, kModuleKindMonitor, "Stage left", 0, nullptr, false);
  manager.AddModule(1, kModuleKindMonitor, "", 0, nullptr, false);
  manager.SetFlowDevice(0, "EN1042.0004/0");
  manager.SetFlowDevice(1, "EN2001.0004");
  int result = 0;
  {
    CFlowChartWin chart(nullptr, manager);
    chart.SetWindowContentRect(CLRect{40, 40, 40 + 480, 40 + 280});
    chart.ShowWindow();
    QApplication::processEvents();
    auto* native = static_cast<platform::qt::QtWindow*>(chart.Window()->Native());
    const QImage picture = native->Widget()->grab().toImage();
    if (picture.save(QString::fromLocal8Bit(out), "PNG")) {
      std::printf("%s %d x %d\n", out, picture.width(), picture.height());
    } else {
      std::fprintf(stderr, "quorvane-shot: cannot write %s\n", out);
      result = 1;
    }
  }
  manager.RemoveAllFlows();
  CUsbDevList::SetSource({});
  return result;
}

class SceneOwner : public LHandler {
 public:
  SceneOwner() : LHandler(nullptr) {}
  LMessage Handle(const LMessage&) override { return LMessage::Empty(); }
};

// Fills its frame with its colour.
class ColorPane final : public LPane {
 public:
  ColorPane(LPane& parent, LHandle<LColorSpec> color) : LPane(&parent, &parent), m_color(std::move(color)) {}
  void Draw(LDrawContext& context) override { LFillRect(Frame(), m_color).Draw(context); }

 private:
  LHandle<LColorSpec> m_color;
};

// Puts `control` at (x, y) at its preferred size and moves y below it.
template <class Control>
Control& Place(std::vector<std::unique_ptr<LPane>>& controls, std::unique_ptr<Control> control, int32_t x,
               int32_t& y) {
  Control& placed = *control;
  const int32_t width = placed.PrefWidth(0);
  const int32_t height = placed.PrefHeight(0);
  placed.SetFrame({x, y, x + width, y + height});
  y += height + 6;
  controls.push_back(std::move(control));
  return placed;
}

void AddControls(LFrame& frame, std::vector<std::unique_ptr<LPane>>& controls) {
  int32_t y = 10;
  auto ok = std::make_unique<LStdButton>(&frame);
  ok->SetTitle("OK");
  ok->SetDefault(true);
  Place(controls, std::move(ok), 10, y);
  auto check = std::make_unique<LStdCheck>(&frame);
  check->SetTitle("Bypass");
  check->SetChecked(true);
  Place(controls, std::move(check), 10, y);
  auto first = std::make_unique<LStdRadio>(&frame);
  auto second = std::make_unique<LStdRadio>(&frame);
  first->SetTitle("Merge HTP");
  second->SetTitle("Merge LTP");
  first->LinkNext(second.get());
  second->LinkNext(first.get());
  first->SelectIndex(0);
  Place(controls, std::move(first), 10, y);
  Place(controls, std::move(second), 10, y);
  auto go = std::make_unique<CStateButton>(&frame);
  go->SetTitle("GO");
  go->SetState(1);
  Place(controls, std::move(go), 10, y);
  auto bar = std::make_unique<LProgressBar>(&frame);
  bar->SetValue(60);
  Place(controls, std::move(bar), 10, y);
  y = 70;
  auto slider = std::make_unique<CSlider>(&frame);
  slider->SetRange(0, 256);
  slider->SetValue(192);
  slider->SetFrame({160, y, 290, y + slider->PrefHeight(0)});
  y = slider->Frame().bottom + 6;
  controls.push_back(std::move(slider));
  auto popup = std::make_unique<LPopupList>(&frame);
  popup->AddItem("2400");
  popup->AddItem("");
  popup->AddItem("115200");
  popup->Select(2);
  Place(controls, std::move(popup), 160, y);
  auto across = std::make_unique<LScrollBar>(&frame, false, true);
  across->SetValues(30, 0, 100, 25);
  across->SetFrame({160, y, 290, y + across->PrefHeight(0)});
  controls.push_back(std::move(across));
  auto down = std::make_unique<LScrollBar>(&frame, true, true);
  down->SetValues(0, 0, 10, 5);
  down->SetFrame({320 - down->PrefWidth(0), 0, 320, 200});
  controls.push_back(std::move(down));
  // A frame whose right edge cuts a button in half.
  auto clip = std::make_unique<LFrame>(&frame, &frame);
  clip->SetFrame({160, 10, 210, 60});
  clip->SetBackground(LColorSpec::FromRGB(255, 255, 255));
  auto half = std::make_unique<LStdButton>(clip.get());
  half->SetTitle("Cut");
  half->SetFrame({10, 10, 90, 40});
  controls.push_back(std::move(clip));
  controls.push_back(std::move(half));
}

// The Fonts window over a parameter list of its own: opened with the
// standard fonts, then two of them changed while it is on screen.
int ViewPrefsScene(LHandler& owner, const char* out) {
  AddAppResourceSources(DefaultResChain());
  RegisterParamListSchemas();
  LRecPtr store = LParamList::NewList();
  CViewPrefs::Instance().SetStore(store.get());
  int status = 0;
  {
    CViewPrefsDlg dialog(&owner, nullptr);
    dialog.ShowWindow();
    QApplication::processEvents();
    CViewPrefs::Instance().SetFont(1, {"", "DejaVu Serif", 16.0f, false, false});
    CViewPrefs::Instance().SetFont(3, {"", "DejaVu Sans Mono", 9.0f, false, false});
    QApplication::processEvents();
    auto* window = static_cast<platform::qt::QtWindow*>(dialog.Window()->Native());
    const QImage picture = window->Widget()->grab().toImage();
    if (picture.save(QString::fromLocal8Bit(out), "PNG")) {
      std::printf("%s %d x %d\n", out, picture.width(), picture.height());
    } else {
      std::fprintf(stderr, "quorvane-shot: cannot write %s\n", out);
      status = 1;
    }
  }
  CViewPrefs::Instance().SetStore(nullptr);
  return status;
}

bool IsDialogScene(std::string_view scene) {
  return scene == "message" || scene == "savechanges" || scene == "naming" || scene == "progress" ||
         scene == "about" || scene == "menukey" || scene == "sigparam";
}

// Builds the standard dialog of `scene`, selects its window (so that its
// buttons are active) and writes its content to `out`.
int GrabDialog(std::string_view scene, LHandler& owner, const char* out) {
  AddAppResourceSources(DefaultResChain());
  std::unique_ptr<LModalDialog> dialog;
  if (scene == "message") {
    auto box = std::make_unique<CSimpleMessageDialog>(
        &owner, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0)));
    box->SetMessage(
        "The interface \u201cDMX USB Pro\u201d is no longer connected. Its output stops until it is plugged in "
        "again.",
        true);
    dialog = std::move(box);
  } else if (scene == "savechanges") {
    auto question = std::make_unique<CSaveChangesDialog>(&owner, nullptr);
    question->SetTitleText("Quorvane");
    question->SetQuestion(CSaveChangesDialog::kQuestionClose);
    dialog = std::move(question);
  } else if (scene == "naming") {
    auto naming = std::make_unique<CNamingDialog>(&owner, nullptr);
    naming->SetName("Front truss");
    dialog = std::move(naming);
  } else if (scene == "menukey") {
    auto menu_key = std::make_unique<CMenuKeyDlg>(&owner, nullptr, "Blackout");
    // The press as the window delivers it.
    LKeyState keys;
    platform::KeyEvent press;
    press.modifiers = platform::kEventCommand | platform::kEventShift;
    press.characters = "K";
    press.characters_ignoring_modifiers = "k";
    keys.DeliverKeyDown(std::move(press), menu_key.get());
    dialog = std::move(menu_key);
  } else if (scene == "progress") {
    LStrListResRef texts;
    texts.Open(kLengthyTaskTextsName, nullptr, kResTypeStrings);
    auto progress = std::make_unique<CSimpleProgressDialog>(&owner);
    progress->SetMessage(texts.GetString(1).View());
    dialog = std::move(progress);
  } else if (scene == "sigparam") {
    static const SDmxIfcHolders kNoInterface;
    auto timing = std::make_unique<CSigParamDlg>(&owner, nullptr, kNoInterface);
    timing->SetTiming(CDmxTiming{84, 0, 0});
    dialog = std::move(timing);
  } else {
    dialog = std::make_unique<CAboutDialog>(&owner, "https://quorvane.example/", "0.1");
  }
  dialog->SelectWindow();
  QApplication::processEvents();
  auto* window = static_cast<platform::qt::QtWindow*>(dialog->Window()->Native());
  const QImage picture = window->Widget()->grab().toImage();
  if (!picture.save(QString::fromLocal8Bit(out), "PNG")) {
    std::fprintf(stderr, "quorvane-shot: cannot write %s\n", out);
    return 1;
  }
  std::printf("%s %d x %d\n", out, picture.width(), picture.height());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t kind = LWindowSpec::kModule;
  int32_t width = 320;
  int32_t height = 200;
  int arg = 1;
  for (; arg + 1 < argc && std::string_view(argv[arg]).starts_with("--"); arg += 2) {
    const std::string_view option = argv[arg];
    const std::string_view value = argv[arg + 1];
    if (option == "--kind" && (value == "1" || value == "2" || value == "3")) {
      kind = static_cast<uint32_t>(value.front() - '0');
    } else if (option != "--size" || !ReadSize(value, width, height)) {
      return Usage();
    }
  }
  if (argc - arg != 3 || std::string_view(argv[arg]) != "scene") return Usage();
  const std::string_view scene = argv[arg + 1];
  // The Patch bay's cable view ("patchcables").
  if (patch_cable_scene::IsScene(scene)) return patch_cable_scene::Run(argc, argv, argv[arg + 2]);
  const char* out = argv[arg + 2];
  // The Patch bay's pair-list and parallel views ("patchpairs", "patchpara").
  if (patch_views_scene::IsScene(scene)) return patch_views_scene::Run(argc, argv, scene, out);
  if (!http_scene::IsScene(scene) && scene != "empty" && scene != "threepanes" && scene != "celllist" && scene != "scrolllist" &&
      scene != "simplepanes" && scene != "controls" && scene != "buttons" && scene != "headers" &&
      scene != "monitor" && scene != "siginfo" && scene != "viewprefs" && scene != "flowchart" &&
      scene != "monitordetail" && !IsDialogScene(scene) && !level_modules_scene::IsScene(scene) &&
      !osc_scene::IsScene(scene) && !midi_scene::IsScene(scene) &&
      !peer_scene::IsScene(scene) && !selsets_scene::IsScene(scene) &&
      !serctlr_scene::IsScene(scene) && !console_scene::IsScene(scene) &&
      !net_module_scene::IsScene(scene) && !console_dialogs_scene::IsScene(scene) &&
      !equipment_scene::IsScene(scene) && !tcctl_scene::IsScene(scene) &&
      !timecode_reader_scene::IsScene(scene) && !cuesheet_dialogs_scene::IsScene(scene) &&
      !cuesheet_scene::IsScene(scene) && !chaser_scene::IsScene(scene) && !blackout_scene::IsScene(scene) &&
      !switch_scene::IsScene(scene) && !lookout_scene::IsScene(scene) &&
      !attenuator_scene::IsScene(scene) && !recorder_scene::IsScene(scene) && !colors_scene::IsScene(scene)) {
    return Usage();
  }

  std::optional<equipment_scene::WideScreen> wide_screen;
  if (equipment_scene::IsScene(scene)) wide_screen.emplace();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setlocale(LC_ALL, "");
  QApplication app(argc, argv);
  QStyle* fusion = QStyleFactory::create("Fusion");
  QApplication::setStyle(fusion);
  QApplication::setPalette(fusion->standardPalette());
  QApplication::setFont(QFont("DejaVu Sans", 10));

  if (scene == "monitor" || scene == "monitordetail") return MonitorScene(out, scene == "monitordetail");
  if (level_modules_scene::IsScene(scene)) return level_modules_scene::Grab(scene, out);
  if (http_scene::IsScene(scene)) return http_scene::Grab(scene, out);
  if (osc_scene::IsScene(scene)) return osc_scene::Grab(scene, out);
  if (midi_scene::IsScene(scene)) return midi_scene::Grab(out);
  if (peer_scene::IsScene(scene)) return peer_scene::Grab(scene, out);
  if (selsets_scene::IsScene(scene)) {
    AddAppResourceSources(DefaultResChain());
    auto owner = selsets_scene::Build(nullptr);
    return window_grab::Save(window_grab::Grab(owner->suite.Window()), out);
  }
  if (serctlr_scene::IsScene(scene)) return serctlr_scene::Grab(out);
  if (console_scene::IsScene(scene)) return console_scene::Grab(out);
  if (equipment_scene::IsScene(scene)) return equipment_scene::Grab(out);
  if (net_module_scene::IsScene(scene)) return net_module_scene::Grab(scene, out);
  if (console_dialogs_scene::IsScene(scene)) return console_dialogs_scene::Grab(scene, out);
  if (tcctl_scene::IsScene(scene)) return tcctl_scene::Grab(out);
  if (timecode_reader_scene::IsScene(scene)) return timecode_reader_scene::Grab(scene, out);
  if (cuesheet_dialogs_scene::IsScene(scene)) return cuesheet_dialogs_scene::Grab(scene, out);
  if (cuesheet_scene::IsScene(scene)) return cuesheet_scene::Grab(out);
  if (chaser_scene::IsScene(scene)) return chaser_scene::Grab(out);
  if (blackout_scene::IsScene(scene)) return blackout_scene::Grab(out);
  if (switch_scene::IsScene(scene)) return switch_scene::Grab(out);
  // The Lookout window.
  if (lookout_scene::IsScene(scene)) return lookout_scene::Grab(scene, out);
  if (attenuator_scene::IsScene(scene)) return attenuator_scene::Grab(out);
  // The Recorder window.
  if (recorder_scene::IsScene(scene)) return recorder_scene::Grab(out, QUORVANE_SHOT_FIXTURES, scene);
  // The Colors window.
  if (colors_scene::IsScene(scene)) return colors_scene::Grab(out);
  if (scene == "siginfo") return SigInfoScene(out);
  if (scene == "flowchart") return FlowChartScene(out);
  SceneOwner owner;
  if (IsDialogScene(scene)) return GrabDialog(scene, owner, out);
  if (scene == "viewprefs") return ViewPrefsScene(owner, out);
  // Style 6: titled, closable, miniaturizable and resizable, normal level.
  auto frame = std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(kind, LWindowStyle(6)));
  frame->SetTitle("quorvane-shot");
  frame->SetWindowContentRect(CLRect{40, 40, 40 + width, 40 + height});
  std::unique_ptr<LResFolderSource> fixtures;
  LStrListResRef layout;
  std::vector<std::unique_ptr<ColorPane>> panes;
  std::unique_ptr<simple_panes_scene::Scene> simple_panes;
  std::vector<std::unique_ptr<LPane>> controls;
  if (scene == "threepanes") {
    AddAppResourceSources(DefaultResChain());  // STDLAYOUT
    fixtures = std::make_unique<LResFolderSource>(LocationFromPath(QUORVANE_SHOT_FIXTURES));
    layout.Open("THREEPANES", fixtures.get(), kResTypeLayout);
    if (layout.Count() == 0) {
      std::fputs("quorvane-shot: no layout THREEPANES in " QUORVANE_SHOT_FIXTURES "\n", stderr);
      return 1;
    }
    frame->SetBackground(LColorSpec::FromRGB(200, 200, 200));
    frame->SetLayout(layout, LLayoutMode::kPasses);
    panes.push_back(std::make_unique<ColorPane>(*frame, LColorSpec::FromRGB(255, 0, 0)));
    panes.push_back(std::make_unique<ColorPane>(*frame, LColorSpec::FromRGB(0, 255, 0)));
    panes.push_back(std::make_unique<ColorPane>(*frame, LColorSpec::FromRGB(0, 0, 255)));
    frame->Reflow();
  }
  std::unique_ptr<LScrollFrame> scroller;
  std::unique_ptr<cell_list_demo::DemoList> list;  // goes before the scroll frame it lies in
  if (scene == "celllist") {
    frame->SetBackground(LColorSpec::FromIndex(0));
    list = std::make_unique<cell_list_demo::DemoList>(*frame, CLRect{10, 10, width - 10, height - 10});
  }
  if (scene == "scrolllist") {
    frame->SetBackground(LColorSpec::FromIndex(0));
    scroller = std::make_unique<LScrollFrame>(frame.get(), frame.get(), LScrollFrame::kVerticalBar, false);
    scroller->SetFrame({10, 10, width - 10, height - 10});
    list = std::make_unique<cell_list_demo::DemoList>(*scroller, CLRect{}, 200);
    scroller->SetContent(list.get());
  }
  if (scene == "simplepanes") {
    frame->SetWindowContentRect(CLRect{40, 40, 40 + simple_panes_scene::kWidth, 40 + simple_panes_scene::kHeight});
    simple_panes = std::make_unique<simple_panes_scene::Scene>(*frame);
  }
  LMouseState mouse;
  std::vector<std::unique_ptr<LPane>> buttons;
  if (scene == "buttons") {
    AddAppResourceSources(DefaultResChain());  // the openers' pictures
    frame->SetWindowContentRect(CLRect{40, 40, 40 + buttons_scene::kWidth, 40 + buttons_scene::kHeight});
    buttons_scene::BuildButtons(*frame, buttons);
  }
  std::unique_ptr<headers_scene::Scene> headers;
  if (scene == "headers") {
    frame->SetWindowContentRect(CLRect{40, 40, 40 + headers_scene::kWidth, 40 + headers_scene::kHeight});
    headers = std::make_unique<headers_scene::Scene>(*frame);
  }
  if (scene == "controls") {
    AddControls(*frame, controls);
  }
  if (scene == "controls" || scene == "buttons") {
    frame->SelectWindow();  // active, so that the controls are enabled
  } else {
    frame->ShowWindow();
  }
  QApplication::processEvents();

  auto* window = static_cast<platform::qt::QtWindow*>(frame->Window()->Native());
  const QImage picture = window->Widget()->grab().toImage();
  if (!picture.save(QString::fromLocal8Bit(out), "PNG")) {
    std::fprintf(stderr, "quorvane-shot: cannot write %s\n", out);
    return 1;
  }
  std::printf("%s %d x %d\n", out, picture.width(), picture.height());
  // Panes go before the frames that hold them.
  while (!controls.empty()) controls.pop_back();
  while (!buttons.empty()) buttons.pop_back();
  headers.reset();
  return 0;
}
