// The equipment MIDI settings and map windows laid out from the
// application's resources and drawn by the Qt backend: every pane inside
// the window and none overlapping another. Set QUORVANE_MIDI_SHOTS to a
// folder to keep the pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "equipment/definitions/eq_profile.h"
#include "equipment/midi/eq_midi_ctl.h"
#include "equipment/midi/eq_midi_ctl_win.h"
#include "equipment/midi/eq_midi_map_win.h"
#include "platform/qt/desktop_qt.h"
#include "tests/support/eq_playback_rig.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"

namespace eq_midi_windows_offscreen_test {
namespace {

// Checks the layout of one window by its visible child panes, each against the window's size and
// against the others, then draws it through Qt. The test below opens the settings window, a short
// map and a long one, and passes each through here.
void CheckAndKeep(LFrame& window, const char* name) {
  const CLRect content = window.WindowContentRect();
  std::vector<CLRect> frames;
  for (LPane& pane : window.Children().Items<LPane>()) {
    // Hidden panes may lie anywhere. The numbers in the messages therefore count visible panes,
    // from 1.
    if (pane.IsVisible()) frames.push_back(pane.Frame());
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    const CLRect& a = frames[i];
    // Pane frames are relative to the window's content, so they are compared with its width and
    // height, not with its position on the screen.
    EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= content.Width() && a.bottom <= content.Height())
        << name << " pane " << i + 1 << " leaves the window";
    for (size_t j = i + 1; j < frames.size(); ++j) {
      const CLRect& b = frames[j];
      // Two panes are apart if one ends at or before the other's start in either direction;
      // sharing an edge is allowed.
      EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top)
          << name << " panes " << i + 1 << " and " << j + 1 << " overlap";
    }
  }
  // Lets Qt deal with pending events before the widget is grabbed.
  QApplication::processEvents();
  const QImage shot = static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget()->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  if (const char* folder = std::getenv("QUORVANE_MIDI_SHOTS")) {
    shot.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"), "PNG");
  }
}

TEST(EqMidiWindowsOffscreen, LayOutEveryPaneInsideTheWindowWithoutOverlap) {
  layout_support::UseAppResources();
  engine_test::ManualHost host;
  // Outlives the control, which holds a pointer to it and is destroyed at the end of the inner
  // block.
  LHandler root;
  {
    CEqMidiCtl control(&root, host);
    eq_playback_rig::Definition definition(
        "name: Head; controls: { name: Pan; channel: 1; channels: 2 }, { name: Tilt; channel: 3; channels: 2 },"
        " { name: Dimmer; channel: 5 };");
    ASSERT_TRUE(definition.parsed);
    const CEqProfile profile(definition.tree, 1);
    control.SetMap("Head", profile);
    CheckAndKeep(control.OpenWindow(nullptr), "settings");
    CheckAndKeep(control.OpenMapWindow("Head", nullptr), "map");
    // A map longer than the window shows: the list scrolls inside it.
    std::string many = "name: Many; controls: ";
    for (int i = 0; i < 20; ++i) {
      many += std::string(i ? ", " : "") + "{ name: Control " + std::to_string(i + 1) + "; channel: " +
              std::to_string(i + 1) + " }";
    }
    eq_playback_rig::Definition long_definition(many + ";");
    ASSERT_TRUE(long_definition.parsed);
    control.SetMap("Many", CEqProfile(long_definition.tree, 1));
    CheckAndKeep(control.OpenMapWindow("Many", nullptr), "map-long");
  }
}

}  // namespace
}  // namespace eq_midi_windows_offscreen_test
