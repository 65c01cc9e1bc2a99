// The MIDI endpoint choosers over the in-memory MIDI system: they list what
// is there when they open (a source plugged after the start included),
// preset by name, and show a disabled empty pop-up without MIDI; a chosen
// input's pair of texts through the preferences.
#include "engine/midi/midi_port_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/midi/midi_client.h"
#include "foundation/prefs/pref_node.h"
#include "platform/headless/midi_headless.h"
#include "tests/support/layout_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace midi_port_dialog_test {

namespace {

using platform::headless::FakeMidiSystem;

class MidiPortDialog : public window_support::WindowTest {
 protected:
  void SetUp() override { layout_support::UseAppResources(); }
  static std::vector<std::string> Items(CMidiPortDialog& dialog) {
    std::vector<std::string> items;
    for (int32_t i = 0; i < dialog.Popup().CountItems(); ++i) {
      items.emplace_back(dialog.Popup().GetItemText(i).View());
    }
    return items;
  }
  window_support::WindowOwner owner;
};

TEST_F(MidiPortDialog, ListsTheEndpointsPresentWhenItOpensAndPresetsByName) {
  FakeMidiSystem system;
  CMidiClient client("Quorvane", &system);
  system.PlugSource("Keys Port 1");
  system.PlugDestination("Synth Port 1");
  system.PlugSource("Pads Port 1");  // plugged after the client was made
  auto input = NewMidiInputDialog(&owner, nullptr);
  EXPECT_EQ(Items(*input), (std::vector<std::string>{"Keys Port 1", "Pads Port 1"}));
  EXPECT_EQ(input->Choice(), "Keys Port 1") << "the first is selected";
  input->Preset("Pads Port 1");
  EXPECT_EQ(input->Choice(), "Pads Port 1");
  input->Preset("Gone");
  EXPECT_EQ(input->Choice(), "Keys Port 1");
  EXPECT_TRUE(input->Popup().IsEnabled());
  input.reset();

  auto output = NewMidiOutputDialog(&owner, nullptr);
  EXPECT_EQ(Items(*output), std::vector<std::string>{"Synth Port 1"});
}

TEST_F(MidiPortDialog, WithoutMidiThePopupIsEmptyAndDisabled) {
  CMidiClient client("Quorvane", nullptr);
  auto input = NewMidiInputDialog(&owner, nullptr);
  EXPECT_EQ(input->Popup().CountItems(), 0);
  EXPECT_FALSE(input->Popup().IsEnabled());
  EXPECT_EQ(input->Choice(), "");
}

TEST(MidiInPrefs, AChosenInputComesBackFromItsGroup) {
  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode parent(store, "cuesheet");
  SaveMidiInPrefs({"Keys", "Keys Port 1"}, parent, "sin");
  SMidiInChoice read{"kept", "kept"};
  LoadMidiInPrefs(read, parent, "other");
  EXPECT_EQ(read.device, "kept") << "a missing group changes nothing";
  LoadMidiInPrefs(read, parent, "sin");
  EXPECT_EQ(read.device, "Keys");
  EXPECT_EQ(read.source, "Keys Port 1");
}

}  // namespace

}  // namespace midi_port_dialog_test
