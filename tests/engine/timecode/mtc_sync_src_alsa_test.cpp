// test-labels: alsa
// MIDI timecode through the ALSA sequencer where the machine has one: a
// second client plays a DAW, sending quarter frames from its "MTC OUT" port
// to the application's "MTC IN"; the source reports their time. Real time,
// with a deadline far beyond the sequencer's delivery. Elsewhere (no kernel
// sound support, as on the test machines and CI) it is skipped with the
// reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/midi/midi_client.h"
#include "engine/timecode/mtc_sync_src.h"
#include "platform/linux/midi_alsa.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace mtc_sync_src_alsa_test {

namespace {

bool SequencerOpens() {
  const int fd = open(platform::alsa::kSequencerDevice, O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void Heard(void* context, CSyncSource* source) {
  *static_cast<uint32_t*>(context) = source->GetTime().ToUnits(1000);
}

TEST(MtcSyncSrcAlsa, QuarterFramesFromAnotherClientReachTheSource) {
  if (!SequencerOpens()) GTEST_SKIP() << "no ALSA sequencer: /dev/snd/seq cannot be opened here";
  std::string error;
  const std::unique_ptr<platform::MidiSystem> system = platform::alsa::OpenAlsaMidi(error);
  ASSERT_NE(system, nullptr) << error;
  const std::unique_ptr<platform::MidiSystem> daw = platform::alsa::OpenAlsaMidi(error);
  ASSERT_NE(daw, nullptr) << error;
  ASSERT_TRUE(daw->CreateClient("Quorvane DAW"));
  const int out = daw->CreateOutputPort("MTC OUT");
  ASSERT_NE(out, platform::kMidiNoPort);

  CMidiClient client("Quorvane", system.get());
  engine_test::ManualHost host;
  uint32_t heard_ms = 0;
  {
    CMtcSyncSrc source(&host);
    source.AddListener(&heard_ms, Heard);
    ASSERT_TRUE(source.Connect("Quorvane DAW MTC OUT"));
    // 01:02:03:04 at 25 frames a second, then the piece 0 that completes it.
    const uint8_t kPieces[] = {0x04, 0x10, 0x23, 0x30, 0x42, 0x50, 0x61, 0x72, 0x06};
    for (uint8_t piece : kPieces) ASSERT_TRUE(daw->Send(out, std::vector<uint8_t>{0xF1, piece}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (heard_ms == 0 && std::chrono::steady_clock::now() < deadline) {
      host.Advance(1);
      usleep(1000);
    }
    EXPECT_EQ(heard_ms, ((1 * 60 + 2) * 60 + 3) * 1000u + 6 * 40) << "01:02:03:04 and two frames";
    source.RemoveListener(&heard_ms, Heard);
    source.Disconnect();
  }
  daw->DeletePort(out);
}

}  // namespace

}  // namespace mtc_sync_src_alsa_test
