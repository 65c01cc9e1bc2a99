// The keyboard scenario at an equipment window, played through the fake
// MIDI system (the same scenario runs on the ALSA sequencer where the
// machine has one: eq_midi_keyboard_alsa_test.cpp).
#include <gtest/gtest.h>

#include "engine/midi/midi_client.h"
#include "equipment/midi/eq_midi_ctl.h"
#include "platform/headless/midi_headless.h"
#include "tests/equipment/midi/eq_midi_keyboard_scenario.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_midi_keyboard_test {
namespace {

class EqMidiKeyboard : public window_support::WindowTest {
 protected:
  void SetUp() override { layout_support::UseAppResources(); }
  void TearDown() override {
    CEqMidiCtl::DropShared();
    window_support::WindowTest::TearDown();
  }

  engine_test::ManualHost host;
  platform::headless::FakeMidiSystem system;
  CMidiClient client{"Quorvane", &system};
  window_support::WindowOwner owner;
};

TEST_F(EqMidiKeyboard, KeysSelectAndControllersMoveOnTheFakeSystem) {
  system.PlugSource("Keys");
  CEqMidiCtl::MakeShared(&owner, host);
  CEqMidiCtl::Shared()->SetSource({"Keys", "Keys"});
  ASSERT_TRUE(CEqMidiCtl::Shared()->Connect());
  eq_midi_keyboard::RunKeyboardScenario(&owner, host, [&](const eq_midi_keyboard::Packets& packets) {
    system.Feed("Keys", packets);
    host.Advance(1);
    CEqMidiCtl::Shared()->HandOver();
  });
}

}  // namespace
}  // namespace eq_midi_keyboard_test
