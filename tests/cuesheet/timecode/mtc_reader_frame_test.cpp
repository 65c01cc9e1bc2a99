// The MTC reader's frame over the MIDI timecode source on a fake MIDI
// system: Connect, the time it shows, the source chooser and its
// preference keys.
#include "cuesheet/timecode/mtc_reader_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/midi/midi_client.h"
#include "engine/timecode/mtc_sync_src.h"
#include "foundation/prefs/pref_node.h"
#include "platform/headless/midi_headless.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/modal_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/timecode_signal_support.h"
#include "tests/support/timer_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace mtc_reader_frame_test {

namespace {

// An MTC reader over the "MTC IN" source of a client on a fake MIDI system
// with the sources "DAW" and "Player".
class MtcReaderFrame : public window_support::WindowTest {
 protected:
  void SetUp() override { layout_support::UseAppResources(); }

  // Feeds 01:02:03:04's quarter frames from `from`, then gives the worker
  // and the main thread one turn each: one refresh.
  void FeedAndRefresh(const char* from, uint32_t frame = 4) {
    // A complete MTC time takes eight quarter frames, which span two frames, so the time in the
    // signal is two frames old once its last piece is in. That is why the tests expect the fed
    // frame plus two: 4 fed shows as 06.
    system.Feed(from, timecode_signal::MtcQuarterFrames(1, 2, 3, frame));
    // The turns follow the way the time travels: the worker first, then the events handed to the
    // main thread, then the timers due there. With the timers run before the events, the text
    // could still show the earlier time.
    host.Advance(1);
    host.DeliverEvents();
    timer_support::RunDueTimers();
  }
  void TearDown() override {
    // The reader goes before the window support is torn down and while the source, host and modal
    // root it points to still exist. The `reader` reference dangles from here on.
    owned.reset();
    WindowTest::TearDown();
  }
  // A click on a button of a reader.
  static void Press(LPane& button) { LMessage(LStdCtl_Selected, &button, button.Parent()).Send(); }

  // Members are built in this order and destroyed in reverse. The client takes the address of the
  // system, the source that of the host, and the reader those of root, host and source, so each
  // must stand above what uses it.
  platform::headless::FakeMidiSystem system;
  CMidiClient client{"Quorvane", &system};
  engine_test::ManualHost host;
  CMtcSyncSrc source{&host};
  modal_support::ModalRoot<CMidiPortDialog> root;
  std::unique_ptr<CMtcReaderFrame> owned = std::make_unique<CMtcReaderFrame>(&root, nullptr, &host, &source);
  CMtcReaderFrame& reader = *owned;
};

TEST_F(MtcReaderFrame, ShowsAFedTimePlusTwoFramesWithinOneRefreshWhileConnected) {
  system.PlugSource("DAW");
  EXPECT_EQ(reader.TimeText().Text(), "00:00:00:00");
  Press(reader.ConnectButton());
  EXPECT_FALSE(reader.IsConnected()) << "no source chosen: nothing to connect to";
  reader.SetSource({"DAW", "DAW"});
  Press(reader.ConnectButton());
  ASSERT_TRUE(reader.IsConnected());
  EXPECT_EQ(reader.ConnectButton().GetIntValue(), 1) << "lit while connected";
  FeedAndRefresh("DAW");
  EXPECT_EQ(reader.TimeText().Text(), "01:02:03:06");
  FeedAndRefresh("DAW", 10);
  EXPECT_EQ(reader.TimeText().Text(), "01:02:03:12");

  Press(reader.ConnectButton());
  EXPECT_FALSE(reader.IsConnected());
  EXPECT_EQ(reader.ConnectButton().GetIntValue(), 0);
  // Were the reader still connected, this would show as 01:02:03:22. The text keeps the last time
  // instead, so parting does not clear it.
  FeedAndRefresh("DAW", 20);
  EXPECT_EQ(reader.TimeText().Text(), "01:02:03:12") << "parted: nothing more arrives";
}

TEST_F(MtcReaderFrame, ChoosingASourceReconnectsToItOnlyWhenConnected) {
  system.PlugSource("DAW");
  system.PlugSource("Player");
  const struct {
    const char* what;
    bool connected_before;
    bool ok;
    std::string source;  // the reader's source afterwards
    bool connected_after;
  } kCases[] = {
      {"connected, OK: connected to the new source", true, true, "Player", true},
      {"parted, OK: only stored", false, true, "Player", false},
      {"connected, Cancel: connected as it was", true, false, "DAW", true},
  };
  for (const auto& row : kCases) {
    // Puts each row back to parted and on DAW, whatever the row before left behind, so that
    // connected_before alone decides the state in which the chooser opens.
    reader.Disconnect();
    reader.SetSource({"DAW", "DAW"});
    if (row.connected_before) {
      ASSERT_TRUE(reader.Connect()) << row.what;
    }
    bool parted_while_choosing = false;
    root.steps = 0;
    // The handler refers to this pass's row and flag, so it is set anew in each pass, before the
    // press that opens the chooser.
    root.on_step = [&](CMidiPortDialog& dialog, int) {
      parted_while_choosing = !source.IsConnected();
      EXPECT_EQ(dialog.Choice(), "DAW") << "preset with the reader's source";
      // The choice moves to Player in the Cancel row as well, so finding DAW afterwards shows that
      // a cancelled choice is dropped.
      dialog.Preset("Player");
      if (row.ok) {
        root.Ok(dialog);
      } else {
        root.Cancel(dialog);
      }
    };
    Press(reader.SourceButton());
    EXPECT_TRUE(parted_while_choosing) << row.what;
    EXPECT_EQ(reader.Source().source, row.source) << row.what;
    EXPECT_EQ(reader.SourceText().Text(), row.source) << row.what;
    EXPECT_EQ(reader.IsConnected(), row.connected_after) << row.what;
    if (!row.connected_after) continue;
    FeedAndRefresh(row.source.c_str(), 8);
    EXPECT_EQ(reader.TimeText().Text(), "01:02:03:10") << row.what << ": the time comes from the new source";
    // Frame 16 from the other source would read 18; the text must stay at 10, which came from the
    // 8 fed before.
    FeedAndRefresh(row.source == "DAW" ? "Player" : "DAW", 16);
    EXPECT_EQ(reader.TimeText().Text(), "01:02:03:10") << row.what << ": and only from it";
  }
}

TEST_F(MtcReaderFrame, KeysComeBackAndASourceThatIsGoneKeepsUse) {
  system.PlugSource("DAW");
  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "mtcr");
  reader.SetSource({"DAW", "DAW"});
  ASSERT_TRUE(reader.Connect());
  // Written while still connected, so that "use" is stored as 1; the Disconnect after it does not
  // touch the stored keys.
  reader.WriteKeys(node);
  reader.Disconnect();
  SMidiInChoice stored;
  LoadMidiInPrefs(stored, node, "min");
  EXPECT_EQ(stored.device, "DAW");
  EXPECT_EQ(stored.source, "DAW");
  EXPECT_EQ(node.GetInt("use", 0), 1);
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(node.GetInt("visible", -1), 0);
  std::array<int32_t, 4> place{};
  EXPECT_TRUE(node.GetRect("wpos", place));

  reader.ReadKeys(node);
  EXPECT_TRUE(reader.IsConnected()) << "\"use\" connects again";
  reader.Disconnect();

  system.UnplugSource("DAW");
  CMtcReaderFrame missing(&root, nullptr, &host, &source);
  missing.ReadKeys(node);
  EXPECT_FALSE(missing.IsConnected());
  EXPECT_EQ(missing.Source().source, "DAW");
  LPrefNode written(store, "written");
  missing.WriteKeys(written);
  EXPECT_EQ(written.GetInt("use", 0), 1) << "kept for the next start";
  // The source is still unplugged, yet the press counts: the next write stores 0 over the 1 kept
  // from the preferences. The check then reads with a default of 1, so a missing key would fail
  // it.
  Press(missing.ConnectButton());
  missing.WriteKeys(written);
  EXPECT_EQ(written.GetInt("use", 1), 0) << "the user's press decides from then on";
}

}  // namespace
}  // namespace mtc_reader_frame_test
