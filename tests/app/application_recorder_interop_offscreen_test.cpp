// test-labels: interop
// The Recorder against real peers (application_recorder_interop.h): what it
// records from olad over Art-Net and over sACN is olad's stepping, one step
// after the other, and what its playback sends as Art-Net is those frames in
// that order, every packet decoded by tshark without a malformed flag.
#include "tests/app/application_recorder_interop.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_recorder_interop_offscreen_test {

namespace {

using application_recorder_interop::Changes;
using application_recorder_interop::Path;
using application_recorder_interop::Timed;

// olad's step k as a frame's levels.
std::vector<uint8_t> Step(int k) {
  return {static_cast<uint8_t>(k), static_cast<uint8_t>(255 - k), static_cast<uint8_t>(2 * k)};
}

class RecorderOnTheWire : public application_recorder_interop::RecorderInterop {};

TEST_F(RecorderOnTheWire, RecordsOladOverArtNetAndSacnAndPlaysTheSameFramesOut) {
  if (PeersMissing()) GTEST_SKIP() << "olad or tshark is not installed";
  if (!RunShow()) return;
  EXPECT_EQ(malformed, "");
  for (const Path& path : paths) {
    SCOPED_TRACE("olad's universe " + std::to_string(path.olad_universe));
    const std::vector<Timed> recorded = Changes(path.recorded);
    // Some 0.6 s a step for 10 s (slower on a loaded machine), none left
    // out, none out of order.
    ASSERT_GE(recorded.size(), 4u) << Describe(recorded);
    const int first = recorded.front().levels.empty() ? 0 : recorded.front().levels[0];
    for (size_t i = 0; i < recorded.size(); ++i) {
      EXPECT_EQ(recorded[i].levels, Step(first + static_cast<int>(i))) << i << "\n" << Describe(recorded);
    }
    // Played back: the same frames on the wire, in the same order.
    const std::vector<Timed> played = PlayedChanges(path);
    ASSERT_GE(played.size(), recorded.size()) << Describe(played);
    for (size_t i = 0; i < recorded.size(); ++i) {
      EXPECT_EQ(played[i].levels, recorded[i].levels) << i << "\n" << Describe(played);
    }
  }
}

}  // namespace

}  // namespace application_recorder_interop_offscreen_test
