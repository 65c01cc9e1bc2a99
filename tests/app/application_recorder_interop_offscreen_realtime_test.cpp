// test-labels: interop
// The Recorder against real peers (application_recorder_interop.h), in real
// time: the recording keeps the spacing of olad's steps, and each change its
// playback sends as Art-Net leaves when the recording says, within a tenth
// of a second of the recorded time.
#include "tests/app/application_recorder_interop.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_recorder_interop_offscreen_realtime_test {

namespace {

using application_recorder_interop::Changes;
using application_recorder_interop::Path;
using application_recorder_interop::Timed;

class RecorderOnTheWireInTime : public application_recorder_interop::RecorderInterop {};

TEST_F(RecorderOnTheWireInTime, PlaybackSendsEachRecordedChangeWithinATenthOfASecondOfItsTime) {
  if (PeersMissing()) GTEST_SKIP() << "olad or tshark is not installed";
  if (!RunShow()) return;
  for (const Path& path : paths) {
    SCOPED_TRACE("olad's universe " + std::to_string(path.olad_universe));
    const std::vector<Timed> recorded = Changes(path.recorded);
    const std::vector<Timed> played = PlayedChanges(path);
    ASSERT_GE(recorded.size(), 4u);
    ASSERT_GE(played.size(), recorded.size()) << Describe(played);
    // Stamped on the Recorder's clock: olad's steps, half a second and
    // more apart, keep that spacing in the recording (the first change may
    // be a step olad made before the recording began).
    for (size_t i = 2; i < recorded.size(); ++i) {
      EXPECT_GE(recorded[i].ms - recorded[i - 1].ms, 450.0) << i << "\n" << Describe(recorded);
    }
    for (size_t i = 1; i < recorded.size(); ++i) {
      EXPECT_NEAR(played[i].ms - played[0].ms, recorded[i].ms - recorded[0].ms, 100.0)
          << i << "\nrecorded:\n" << Describe(recorded) << "played:\n" << Describe(played);
    }
  }
}

}  // namespace

}  // namespace application_recorder_interop_offscreen_realtime_test
