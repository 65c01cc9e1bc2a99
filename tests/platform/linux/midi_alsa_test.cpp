// test-labels: alsa
#include "platform/linux/midi_alsa.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace midi_alsa_test {

namespace {

// Whether the machine has a sequencer device at all (the test machines and
// CI have no kernel sound support).
bool SequencerOpens() {
  const int fd = open(platform::alsa::kSequencerDevice, O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

TEST(MidiAlsa, WithoutASequencerOpeningFailsWithOneLine) {
  if (SequencerOpens()) GTEST_SKIP() << "this machine has an ALSA sequencer";
  std::string error;
  testing::internal::CaptureStderr();
  const std::unique_ptr<platform::MidiSystem> system = platform::alsa::OpenAlsaMidi(error);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(system, nullptr);
  EXPECT_EQ(error.rfind("no ALSA sequencer: /dev/snd/seq: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_EQ(printed, "") << "the library prints nothing of its own";
}

TEST(MidiAlsa, ClientAndPortsAppearInTheSequencer) {
  if (!SequencerOpens()) GTEST_SKIP() << "no ALSA sequencer: /dev/snd/seq cannot be opened here";
  std::string error;
  const std::unique_ptr<platform::MidiSystem> system = platform::alsa::OpenAlsaMidi(error);
  ASSERT_NE(system, nullptr) << error;
  ASSERT_TRUE(system->CreateClient("Quorvane"));
  const int in = system->CreateInputPort("MIDI 1 IN", nullptr, nullptr);
  const int out = system->CreateOutputPort("MIDI 1 OUT");
  EXPECT_NE(in, platform::kMidiNoPort);
  EXPECT_NE(out, platform::kMidiNoPort);
  // A second client sees ours among its sources and destinations.
  std::unique_ptr<platform::MidiSystem> peer = platform::alsa::OpenAlsaMidi(error);
  ASSERT_NE(peer, nullptr) << error;
  ASSERT_TRUE(peer->CreateClient("Quorvane peer"));
  const std::vector<std::string> sources = peer->Sources();
  const std::vector<std::string> destinations = peer->Destinations();
  EXPECT_NE(std::find(sources.begin(), sources.end(), "Quorvane MIDI 1 OUT"), sources.end());
  EXPECT_NE(std::find(destinations.begin(), destinations.end(), "Quorvane MIDI 1 IN"), destinations.end());
  EXPECT_EQ(system->Connect(out, "No Such Client Port"), platform::MidiConnectResult::kMissing);
  system->DeletePort(in);
  system->DeletePort(out);
}

}  // namespace

}  // namespace midi_alsa_test
