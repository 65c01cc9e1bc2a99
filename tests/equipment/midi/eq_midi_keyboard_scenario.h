// A keyboard and fader box played at an equipment window, shared by the
// check on the fake MIDI system and the one on the ALSA sequencer: two keys
// select the first two instruments, a new chord replaces the selection, and
// a mapped controller moves the dimmer of the selected instruments only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "equipment/definitions/definition_text.h"
#include "equipment/midi/eq_midi_ctl.h"
#include "equipment/playback/eq_driver.h"
#include "equipment/window/equipment_win.h"
#include "foundation/text/brace_text.h"
#include "tests/support/manual_host.h"

namespace eq_midi_keyboard {

using Packets = std::vector<std::vector<uint8_t>>;

// 16-bit pan and tilt and an 8-bit dimmer (the third control).
inline constexpr char kHead[] =
    "name: Test Head;\n"
    "controls: {\n name: Pan; channel: 1; channels: 2; lsb: 1\n}, {\n"
    " name: Tilt; channel: 3; channels: 2; lsb: 1\n}, {\n name: Dimmer; channel: 5\n};\n";

// `play(packets)` sends the messages to the shared control's source and
// returns once they have been handed over.
template <class Play>
void RunKeyboardScenario(LHandler* owner, engine_test::ManualHost& host, Play play) {
  constexpr size_t kDimmer = 2;
  LNodeTree tree;
  ASSERT_TRUE(ParseDefinitionText(kHead, tree));
  CEqDriver driver(nullptr, &host);
  {
    CEquipmentWin win(owner, nullptr, host, driver, tree, "head.qvdef");
    win.SetModuleName("Equipment #1", "Equipment", "head.qvdef", 0);
    win.InstrumentList().AddUnits(2);
    win.ChangeState(LPaneState::kActivate);
    ASSERT_TRUE(CEqMidiCtl::Shared()->SetController("head.qvdef", kDimmer, false, 7));

    play({{0x90, 60, 100}, {0x90, 62, 100}});
    EXPECT_EQ(win.InstrumentList().SelectedUnits(), (std::vector<size_t>{0, 1}));
    play({{0x80, 60, 0}, {0x80, 62, 0}, {0x90, 64, 100}});
    EXPECT_EQ(win.InstrumentList().SelectedUnits(), (std::vector<size_t>{2})) << "a new chord";
    play({{0x80, 64, 0}, {0x90, 62, 100}, {0x90, 60, 100}});
    EXPECT_EQ(win.InstrumentList().SelectedUnits(), (std::vector<size_t>{0, 1}));

    play({{0xB0, 7, 40}});
    EXPECT_EQ(win.ControlValue(0, kDimmer), 0u) << "a controller's first value is only remembered";
    play({{0xB0, 7, 127}});
    EXPECT_EQ(win.ControlValue(0, kDimmer), 255u);
    EXPECT_EQ(win.ControlValue(1, kDimmer), 255u);
    EXPECT_EQ(win.ControlValue(2, kDimmer), 0u) << "not selected";
    play({{0xB0, 7, 64}});
    EXPECT_EQ(win.ControlValue(1, kDimmer), (64u * 255 + 63) / 127);
  }
}

}  // namespace eq_midi_keyboard
