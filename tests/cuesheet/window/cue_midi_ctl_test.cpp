// The cue sheet's MIDI controller: the chord reports the window hears for
// notes fed through the fake MIDI system, the channel filter, note numbers
// with no bit in the note set, the settings window, and the preference keys.
#include "cuesheet/window/cue_midi_ctl.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cuesheet/window/cue_midi_ctl_win.h"
#include "engine/midi/midi_client.h"
#include "foundation/prefs/pref_node.h"
#include "platform/headless/midi_headless.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/modal_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_midi_ctl_test {
namespace {

using platform::headless::FakeMidiSystem;
using Packets = std::vector<std::vector<uint8_t>>;

// One report as the listener heard it, without its last two arguments. In these tests kind 0 opens
// a new chord, kind 1 carries a pressed note and kind 3 follows a changed setting. The defaulted
// comparison lets whole lists be compared.
struct Call {
  int32_t kind, note;
  bool operator==(const Call&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints a failed list as kinds and notes
// instead of raw bytes.
void PrintTo(const Call& call, std::ostream* out) { *out << "{" << call.kind << ", " << call.note << "}"; }

using Calls = std::vector<Call>;

class CsMidiCtlr : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    system.PlugSource("Keys");
    // The fixture itself is the context, which Heard casts back to reach its list of calls.
    control.SetListener(this, &Heard);
    ASSERT_TRUE(control.Open({"Keys", "Keys"}));
  }
  void TearDown() override {
    // The controller must go before the base class tears down.
    owned.reset();  // its settings window with it
    window_support::WindowTest::TearDown();
  }
  static void Heard(void* context, int32_t kind, int32_t note, int32_t, int32_t) {
    static_cast<CsMidiCtlr*>(context)->calls.push_back({kind, note});
  }
  // Feeds the packets, lets the worker relay the signal, then hands over.
  Calls Play(const Packets& packets) {
    // Only the record is emptied; notes held in the controller carry over from one Play to the
    // next.
    calls.clear();
    system.Feed("Keys", packets);
    host.Advance(1);
    control.HandOver();
    return calls;
  }

  engine_test::ManualHost host;
  FakeMidiSystem system;
  CMidiClient client{"Quorvane", &system};
  modal_support::ModalRoot<CMidiPortDialog> root;
  std::unique_ptr<CCsMidiCtlr> owned = std::make_unique<CCsMidiCtlr>(&root, host);
  // Refers to the first controller only. Once a test resets the owning pointer, it must use a
  // reference to the new one.
  CCsMidiCtlr& control = *owned;
  Calls calls;
};

// A report starts with {0, 0} only if no note was held before the first press it covers; notes
// pressed while others are down join the chord.
TEST_F(CsMidiCtlr, ReportsEachChordOnceAndTheNotesPressedInAscendingOrder) {
  // Each step is fed and handed over in turn; the state carries on.
  struct Step {
    const char* what;
    Packets packets;
    Calls expected;
  };
  // The low four bits of a status byte are the channel, here 0 for the notes that count. In the
  // first step 64 arrives before 60 but is reported after it. In the second, 64 is still down when
  // 67 is pressed, so there is no {0, 0}.
  const Step steps[] = {
      {"two notes together", {{0x90, 64, 100}, {0x90, 60, 90}}, {{0, 0}, {1, 60}, {1, 64}}},
      {"one released, a third pressed while one is held", {{0x80, 60, 0}, {0x90, 67, 80}}, {{1, 67}}},
      {"velocity 0 releases and is no press", {{0x90, 64, 0}}, {}},
      {"the last one released", {{0x80, 67, 0}}, {}},
      {"all released: a new chord", {{0x90, 48, 1}}, {{0, 0}, {1, 48}}},
      {"a release of a note never pressed holds no count below 0", {{0x80, 48, 0}, {0x80, 50, 0}}, {}},
      {"a chord ended before the report: only the new one is reported",
       {{0x90, 50, 1}, {0x80, 50, 0}, {0x90, 49, 1}},
       {{0, 0}, {1, 49}}},
      {"presses between two reports merge", {{0x90, 53, 1}, {0x90, 52, 1}}, {{1, 52}, {1, 53}}},
      {"other channels are ignored, presses and releases", {{0x81, 49, 0}, {0x91, 70, 100}, {0x9F, 71, 9}}, {}},
      {"the held note still counts", {{0x90, 72, 100}}, {{1, 72}}},
      {"other messages are ignored", {{0xB0, 7, 100}, {0xA0, 72, 5}, {0xE0, 0, 64}}, {}},
  };
  for (const Step& step : steps) EXPECT_EQ(Play(step.packets), step.expected) << step.what;
}

TEST_F(CsMidiCtlr, OnlyTheChosenChannelIsHeard) {
  // Channels count from 0 here, so 9 matches the low four bits of 0x99 and the note sent with 0x90
  // goes unheard.
  control.SetChannel(9);  // the field shows 10
  EXPECT_TRUE(Play({{0x90, 60, 100}}).empty());
  EXPECT_EQ(Play({{0x99, 62, 100}}), (Calls{{0, 0}, {1, 62}}));
  control.SetChannel(99);
  EXPECT_EQ(control.Channel(), 15) << "held to the last channel";
}

TEST_F(CsMidiCtlr, NoteNumbersPastTheLastNoteAreIgnored) {
  // The parser never delivers a data byte of 0x80 or more; another port's
  // parser might. Such a note has no bit and must not count as held.
  for (const uint8_t note : {0x80, 0xC3, 0xFF}) {
    // Given to the controller directly, since a packet fed through the fake system would pass the
    // parser first.
    control.Input({0x90, note, 100, {}});
    control.Input({0x80, note, 0, {}});
  }
  // This press is left without a release on purpose: if it counted as held, note 127 below would
  // arrive without its {0, 0}.
  control.Input({0x90, 0xFF, 100, {}});
  calls.clear();
  control.HandOver();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Play({{0x90, 127, 1}}), (Calls{{0, 0}, {1, 127}})) << "a new chord: nothing was held";
}

TEST_F(CsMidiCtlr, TheListenerIsReplacedOnlyByItsOwnPair) {
  Play({{0x90, 60, 100}});
  control.RemoveListener(nullptr, &Heard);
  // The missing {0, 0} also shows that 60 is still held.
  EXPECT_EQ(Play({{0x90, 61, 100}}), (Calls{{1, 61}})) << "another context removes nothing";
  control.SetListener(this, &Heard);
  // Notes 60 and 61 were never released, yet 62 opens a new chord, because setting the listener
  // drops the held notes even when the pair is the same.
  EXPECT_EQ(Play({{0x90, 62, 100}}), (Calls{{0, 0}, {1, 62}})) << "setting the listener starts afresh";
  control.RemoveListener(this, &Heard);
  EXPECT_TRUE(Play({{0x90, 63, 100}}).empty());
}

TEST_F(CsMidiCtlr, OpeningTheSameSourceAgainKeepsTheConnection) {
  Play({{0x90, 60, 100}});
  EXPECT_TRUE(control.Open({"Keys", "Keys"}));
  EXPECT_EQ(Play({{0x90, 61, 100}}), (Calls{{1, 61}})) << "the held note was not forgotten";
  // A failed open still closes the earlier connection and keeps the requested source as the chosen
  // one, so feeding the old source reaches nothing.
  EXPECT_FALSE(control.Open({"Gone", "Gone"}));
  EXPECT_FALSE(control.IsOpen());
  EXPECT_EQ(control.Source().source, "Gone");
  EXPECT_EQ(system.Feed("Keys", {{0x90, 62, 100}}), 0);
}

TEST_F(CsMidiCtlr, TheSettingsWindowChangesWhatIsHeard) {
  CCsMidiCtlrWin& window = control.ShowWindow(nullptr);
  EXPECT_EQ(&control.ShowWindow(nullptr), &window) << "one window";
  EXPECT_FLOAT_EQ(window.ChannelField().GetValue(), 1.0f);
  EXPECT_EQ(window.NoteNumber().Text(), "36");
  EXPECT_TRUE(window.OpenBox().IsChecked());
  // Setting the value is followed by the message that reports a finished entry, sent from the
  // field to the window as its owner.
  const auto fix = [&](CNumVol& field, float value) {
    field.SetValue(value);
    LMessage(CNumVol_Fix, &field, &window).Send();
  };
  Play({{0x99, 60, 100}});
  // The field counts channels from 1, so an entry of 10 becomes channel 9.
  fix(window.ChannelField(), 10);
  EXPECT_EQ(control.Channel(), 9);
  EXPECT_EQ(Play({{0x99, 62, 100}}), (Calls{{0, 0}, {1, 62}})) << "the channel change forgot the held note";

  // Emptied so that the list below holds only what the low note change reports.
  calls.clear();
  fix(window.LowNoteField(), 48);
  EXPECT_EQ(control.LowNote(), 48);
  EXPECT_EQ(window.NoteNumber().Text(), "48");
  EXPECT_EQ(calls, (Calls{{3, 0}}));
  window.SetLowNote(200);
  EXPECT_EQ(window.NoteNumber().Text(), "127") << "the field holds the note to its range";

  // The box is not touched here, so its cleared state below comes from the window following the
  // port. The same message sent again opens the port.
  LMessage(LStdCheck_Change, &window.OpenBox(), &window).Send();
  EXPECT_FALSE(control.IsOpen());
  EXPECT_FALSE(window.OpenBox().IsChecked());
  LMessage(LStdCheck_Change, &window.OpenBox(), &window).Send();
  EXPECT_TRUE(control.IsOpen());

  // Another source chosen while open: open on it afterwards.
  system.PlugSource("Pads");
  // Must be in place before the button message below, which brings up the dialog this answers.
  root.on_step = [](CMidiPortDialog& dialog, int) {
    dialog.Popup().Select(dialog.Popup().FindItem("Pads"));
    modal_support::ModalRoot<CMidiPortDialog>::Ok(dialog);
  };
  LMessage(LStdCtl_Selected, &window.SourceButton(), &window).Send();
  EXPECT_EQ(control.Source().source, "Pads");
  EXPECT_TRUE(control.IsOpen());
  EXPECT_EQ(system.Feed("Pads", {{0x99, 64, 1}}), 1);
  EXPECT_EQ(system.Feed("Keys", {{0x99, 64, 1}}), 0);

  // Sent to the controller, which owns the window. The window reference is dead after this line.
  LMessage(LFrame_Close, &window, &control).Send();
  EXPECT_EQ(control.Window(), nullptr) << "closing destroys the window";
}

TEST_F(CsMidiCtlr, TheKeysSurviveARestart) {
  // The preferences live in this vector, so they outlast the first controller and can be read by
  // the second.
  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode node(store, "csmidictlr");
  {
    // The inner scope closes this handle before the keys are written, when the node is to be
    // removed.
    LPrefNode old(node, "ctlmaps");
    old.PutInt("storsz", 2);
  }
  control.SetChannel(4);
  control.SetLowNote(60);
  control.WriteKeys(node);
  EXPECT_EQ(node.GetInt("midich", -1), 4);
  EXPECT_EQ(node.GetInt("lonote", -1), 60);
  EXPECT_EQ(node.GetInt("usemin", -1), 1);
  // Opened to find only, so that the check cannot create the node it looks for.
  EXPECT_FALSE(LPrefNode(node, "ctlmaps", LPrefOpen::kFindOnly).IsOpen()) << "the old node goes";

  // From here the fixture's control reference must not be used; the empty port list shows that the
  // controller took its input port with it.
  owned.reset();
  EXPECT_TRUE(system.InputPorts().empty());
  owned = std::make_unique<CCsMidiCtlr>(&root, host);
  CCsMidiCtlr& restarted = *owned;
  // Set before the keys are read, so that the report made by reading them is heard: a single {3,
  // 0} for all the keys together.
  restarted.SetListener(this, &Heard);
  calls.clear();
  restarted.ReadKeys(node);
  EXPECT_EQ(calls, (Calls{{3, 0}}));
  EXPECT_EQ(restarted.Channel(), 4);
  EXPECT_EQ(restarted.LowNote(), 60);
  EXPECT_EQ(restarted.Source().source, "Keys");
  EXPECT_TRUE(restarted.IsOpen()) << "reopened on the stored source";

  // Values out of range are held to it; a closed port stays closed.
  node.PutInt("midich", 40);
  node.PutInt("lonote", -3);
  node.PutInt("usemin", 0);
  // Closed by hand first, so the last check shows that a stored 0 does not reopen the port.
  restarted.Close();
  restarted.ReadKeys(node);
  // The stored 40 is held to 15, the last channel, and the stored -3 to 0, the lowest note.
  EXPECT_EQ(restarted.Channel(), 15);
  EXPECT_EQ(restarted.LowNote(), 0);
  EXPECT_FALSE(restarted.IsOpen());
}

}  // namespace
}  // namespace cue_midi_ctl_test
