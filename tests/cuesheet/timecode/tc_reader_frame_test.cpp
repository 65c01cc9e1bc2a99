// The SMPTE reader's frame over an audio timecode source on a fake input:
// On, the time it reads, the meter, gain and monitor, the input chooser and
// its preference keys.
#include "cuesheet/timecode/tc_reader_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cuesheet/timecode/sound_in_sel_dialog.h"
#include "engine/timecode/audio_tc_sync_src.h"
#include "foundation/prefs/pref_node.h"
#include "tests/support/pref_support.h"
#include "platform/headless/audio_in_fake.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/modal_support.h"
#include "tests/support/timecode_signal_support.h"
#include "tests/support/timer_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace tc_reader_frame_test {

namespace {

using platform::headless::FakeAudioInput;

TEST(TcReaderMeter, SegmentsAreHalfTheLevelAboveMinus30DbHeldToTheMeter) {
  const struct {
    int db;
    int32_t segments;
  } kCases[] = {
      {0, 15},   {-1, 15}, {-2, 14}, {-3, 14}, {-16, 7}, {-28, 1}, {-29, 1},
      {-30, 0},  {-31, 0}, {-96, 0},                        // silence lights nothing
      {3, 15},   {1, 15},  {40, 15},                        // above full scale: all, never more
      {-1000, 0},                                           // far below: none, never fewer
  };
  for (const auto& row : kCases) EXPECT_EQ(TcMeterSegments(row.db), row.segments) << row.db << " dB";
}

const std::vector<platform::AudioInputDevice> kDevices = {
    {"hw:CARD=PCH,DEV=0", "Built-in Audio", {"Mic", "Line"}},
    {"hw:CARD=USB,DEV=0", "USB Audio", {}},
};

// Six frames of LTC fit the input's ring at once, so the fake may push them
// as fast as it can.
constexpr uint32_t kFrames = 6;

// An SMPTE reader over an audio timecode source whose input is a fake that
// plays six frames of LTC from 10:20:30:00 (each open makes a new one; the
// last is kept), answering the chooser through the modal stand-in.
class TcReaderFrame : public window_support::WindowTest {
 protected:
  void SetUp() override { layout_support::UseAppResources(); }

  // Lets the fake push everything, the worker decode it, and the main
  // thread note what the listener posted.
  void Play() {
    ASSERT_NE(fake, nullptr);
    while (!fake->Done()) host.Advance(1);
    host.Advance(1);
    host.DeliverEvents();
    timer_support::RunDueTimers();
  }
  // The main thread's share of `ms` milliseconds.
  void Wait(uint32_t ms) {
    host.Advance(ms);
    timer_support::RunDueTimers();
  }
  void TearDown() override {
    owned.reset();
    WindowTest::TearDown();
  }
  // A click on a button of a reader.
  static void Press(LPane& button) { LMessage(LStdCtl_Selected, &button, button.Parent()).Send(); }

  engine_test::ManualHost host;
  FakeAudioInput::Options options = [] {
    FakeAudioInput::Options made;
    made.devices = kDevices;
    return made;
  }();
  FakeAudioInput* fake = nullptr;
  CAudioTcSyncSrc source{&host, [this] {
                           auto made = std::make_unique<FakeAudioInput>(
                               timecode_signal::LtcFormat(), timecode_signal::LtcBytes(10, 20, 30, kFrames), options);
                           fake = made.get();
                           return made;
                         }};
  modal_support::ModalRoot<CSoundInSelDialog> root;
  std::unique_ptr<CTcReaderFrame> owned = std::make_unique<CTcReaderFrame>(&root, nullptr, &host, &source);
  CTcReaderFrame& reader = *owned;
};

TEST_F(TcReaderFrame, OnOpensTheChosenInputShowsTheTimeAndLightsTheMeterUntilOff) {
  EXPECT_EQ(reader.TimeText().Text(), "00:00:00:00");
  reader.SetChoice({"hw:CARD=PCH,DEV=0", "Line"});
  Press(reader.OnButton());
  ASSERT_TRUE(reader.IsOpen());
  EXPECT_EQ(reader.OnButton().GetIntValue(), 1) << "lit while open";
  EXPECT_EQ(fake->Choice().device, "hw:CARD=PCH,DEV=0");
  EXPECT_EQ(fake->Choice().source, "Line");
  Play();
  EXPECT_EQ(reader.TimeText().Text(), "10:20:30:05");
  Wait(CTcReaderFrame::kMeterMs);
  EXPECT_EQ(reader.Meter().Level(), TcMeterSegments(source.LevelDb()));
  EXPECT_GE(reader.Meter().Level(), 14) << "a full-scale signal lights (nearly) every segment";
  EXPECT_TRUE(reader.IsMeterRunning()) << "and goes on being read";

  Press(reader.OnButton());
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_FALSE(source.IsOpen());
  EXPECT_EQ(reader.OnButton().GetIntValue(), 0);
  EXPECT_EQ(reader.Meter().Level(), 0);
  EXPECT_FALSE(reader.IsMeterRunning());
}

TEST_F(TcReaderFrame, GainAndMonitorGoToTheOpenInputAndTheNextOne) {
  // Set while closed: applied when On opens the input.
  reader.SetGain(-6);
  reader.MonitorBox().SetChecked(true);
  LMessage(LStdCheck_Change, &reader.MonitorBox(), &reader).Send();
  Press(reader.OnButton());
  ASSERT_TRUE(reader.IsOpen());
  EXPECT_EQ(fake->GetVolume(), GainPercent(-6));
  EXPECT_TRUE(fake->Monitor());
  // Moved while open: the device follows at once.
  reader.GainSlider().SetValue(-20);
  LMessage(CSlider_Change, &reader.GainSlider(), &reader).Send();
  EXPECT_EQ(reader.Gain(), -20);
  EXPECT_EQ(fake->GetVolume(), GainPercent(-20));
  reader.MonitorBox().SetChecked(false);
  LMessage(LStdCheck_Change, &reader.MonitorBox(), &reader).Send();
  EXPECT_FALSE(fake->Monitor());
  // Outside the slider's range: held to it.
  reader.SetGain(9);
  EXPECT_EQ(reader.Gain(), CTcReaderFrame::kMaxGainDb);
  reader.SetGain(-99);
  EXPECT_EQ(reader.Gain(), CTcReaderFrame::kMinGainDb);
}

TEST_F(TcReaderFrame, TheChooserStoresAnOkdInputAndReopensOnlyWhatWasOpen) {
  const struct {
    const char* what;
    bool open_before;
    bool ok;
    std::string device;  // the reader's choice afterwards
    bool open_after;
  } kCases[] = {
      {"open, OK: reopened on the new input", true, true, "hw:CARD=USB,DEV=0", true},
      {"closed, OK: only stored", false, true, "hw:CARD=USB,DEV=0", false},
      {"open, Cancel: reopened as it was", true, false, "hw:CARD=PCH,DEV=0", true},
  };
  for (const auto& row : kCases) {
    reader.Close();
    reader.SetChoice({"hw:CARD=PCH,DEV=0", "Mic"});
    if (row.open_before) {
      ASSERT_TRUE(reader.Open()) << row.what;
    }
    bool seen_closed = false;
    root.steps = 0;
    root.on_step = [&](CSoundInSelDialog& dialog, int) {
      seen_closed = !source.IsOpen();
      EXPECT_EQ(dialog.GetChoice().device, "hw:CARD=PCH,DEV=0") << "preset with the reader's choice";
      EXPECT_EQ(dialog.GetChoice().source, "Mic");
      dialog.SetChoice({"hw:CARD=USB,DEV=0", ""});
      if (row.ok) {
        root.Ok(dialog);
      } else {
        root.Cancel(dialog);
      }
    };
    Press(reader.InputButton());
    EXPECT_TRUE(seen_closed) << row.what << ": the input is closed while choosing";
    EXPECT_EQ(reader.Choice().device, row.device) << row.what;
    EXPECT_EQ(reader.IsOpen(), row.open_after) << row.what;
    if (row.open_after) {
      EXPECT_EQ(fake->Choice().device, row.device) << row.what;
    }
  }
}

TEST_F(TcReaderFrame, KeysComeBackAndAnInputThatDoesNotOpenKeepsUse) {
  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "tcr");
  reader.SetChoice({"hw:CARD=USB,DEV=0", "Line"});
  reader.SetGain(-12);
  reader.SetMonitor(true);
  ASSERT_TRUE(reader.Open());
  reader.WriteKeys(node);
  reader.Close();
  {
    LPrefNode input(node, "sin", LPrefOpen::kFindOnly);
    LStr text;
    ASSERT_TRUE(input.GetString("dev", text));
    EXPECT_EQ(text.View(), "hw:CARD=USB,DEV=0");
    ASSERT_TRUE(input.GetString("src", text));
    EXPECT_EQ(text.View(), "Line");
    EXPECT_EQ(node.GetInt("gain", 0), -12);
    EXPECT_EQ(node.GetInt("thru", 0), 1);
    EXPECT_EQ(node.GetInt("use", 0), 1);
    EXPECT_EQ(node.GetInt("visible", -1), 0);
  }

  // Read by a reader whose input opens: everything comes back, open.
  CTcReaderFrame again(&root, nullptr, &host, &source);
  again.ReadKeys(node);
  EXPECT_EQ(again.Choice().device, "hw:CARD=USB,DEV=0");
  EXPECT_EQ(again.Choice().source, "Line");
  EXPECT_EQ(again.Gain(), -12);
  EXPECT_TRUE(again.Monitor());
  EXPECT_TRUE(again.IsOpen());
  EXPECT_EQ(fake->GetVolume(), GainPercent(-12));
  EXPECT_TRUE(fake->Monitor());
  again.Close();

  // The stored device is gone: the reader stays off, its settings and
  // "use" are written back as they were read.
  options.open_answer = 5;
  CTcReaderFrame missing(&root, nullptr, &host, &source);
  missing.ReadKeys(node);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.OnButton().GetIntValue(), 0);
  LPrefNode written(store, "written");
  missing.WriteKeys(written);
  EXPECT_EQ(written.GetInt("use", 0), 1);
  EXPECT_EQ(written.GetInt("gain", 0), -12);
  // Until the user turns it on or off: then "use" says what is.
  Press(missing.OnButton());
  EXPECT_FALSE(missing.IsOpen());
  missing.WriteKeys(written);
  EXPECT_EQ(written.GetInt("use", 1), 0);
}

}  // namespace
}  // namespace tc_reader_frame_test
