// test-labels: alsa
// The keyboard scenario at an equipment window on the ALSA sequencer: a
// second client stands for a virtual keyboard, connected to "EQP IN" as
// aconnect would. Skipped, with the reason, where /dev/snd/seq does not
// open (the fake system runs the same scenario everywhere:
// eq_midi_keyboard_test.cpp).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/midi/midi_client.h"
#include "equipment/midi/eq_midi_ctl.h"
#include "platform/linux/midi_alsa.h"
#include "tests/equipment/midi/eq_midi_keyboard_scenario.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_midi_keyboard_alsa_test {
namespace {

bool SequencerOpens() {
  const int fd = open(platform::alsa::kSequencerDevice, O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

class EqMidiKeyboardAlsa : public window_support::WindowTest {
 protected:
  void SetUp() override { layout_support::UseAppResources(); }
  void TearDown() override {
    CEqMidiCtl::DropShared();
    window_support::WindowTest::TearDown();
  }

  engine_test::ManualHost host;
  window_support::WindowOwner owner;
};

TEST_F(EqMidiKeyboardAlsa, AVirtualKeyboardSelectsAndMovesThroughEqpIn) {
  if (!SequencerOpens()) GTEST_SKIP() << "no ALSA sequencer: /dev/snd/seq cannot be opened here";
  std::string error;
  const std::unique_ptr<platform::MidiSystem> system = platform::alsa::OpenAlsaMidi(error);
  ASSERT_NE(system, nullptr) << error;
  CMidiClient client{"Quorvane", system.get()};
  const std::unique_ptr<platform::MidiSystem> keyboard = platform::alsa::OpenAlsaMidi(error);
  ASSERT_NE(keyboard, nullptr) << error;
  ASSERT_TRUE(keyboard->CreateClient("Quorvane test keyboard"));
  const int keys = keyboard->CreateOutputPort("Keys");
  ASSERT_NE(keys, platform::kMidiNoPort);
  const std::string source = "Quorvane test keyboard Keys";

  CEqMidiCtl::MakeShared(&owner, host);
  CEqMidiCtl::Shared()->SetSource({source, source});
  ASSERT_TRUE(CEqMidiCtl::Shared()->Connect()) << "EQP IN connects to " << source;
  eq_midi_keyboard::RunKeyboardScenario(&owner, host, [&](const eq_midi_keyboard::Packets& packets) {
    for (const std::vector<uint8_t>& packet : packets) keyboard->Send(keys, packet);
    // The sequencer delivers on its own thread; give it time, then hand over.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    host.Advance(1);
    CEqMidiCtl::Shared()->HandOver();
  });
  keyboard->DeletePort(keys);
}

}  // namespace
}  // namespace eq_midi_keyboard_alsa_test
