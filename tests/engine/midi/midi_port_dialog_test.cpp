// The MIDI endpoint choosers over the in-memory MIDI system: they list what
// is there when they open (a source plugged after the start included),
// preset by name, and show a disabled empty pop-up with a note saying why
// without MIDI or without endpoints; a chosen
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
  EXPECT_FALSE(output->Note().IsVisible());
}

TEST_F(MidiPortDialog, AnEmptyPopupIsDisabledAndTheDialogSaysWhy) {
  FakeMidiSystem empty_system;
  struct Case {
    platform::MidiSystem* system;  // null: no MIDI sequencer at all
    bool output;
    const char* says;
  };
  const Case cases[] = {{nullptr, false, "ALSA sequencer"},
                        {nullptr, true, "ALSA sequencer"},
                        {&empty_system, false, "No MIDI source"},
                        {&empty_system, true, "No MIDI destination"}};
  for (const Case& c : cases) {
    CMidiClient client("Quorvane", c.system);
    auto dialog = c.output ? NewMidiOutputDialog(&owner, nullptr) : NewMidiInputDialog(&owner, nullptr);
    EXPECT_EQ(dialog->Popup().CountItems(), 0);
    EXPECT_FALSE(dialog->Popup().IsEnabled());
    EXPECT_EQ(dialog->Choice(), "");
    LTextPane& note = dialog->Note();
    EXPECT_TRUE(note.IsVisible()) << c.says;
    EXPECT_NE(note.Text().find(c.says), std::string::npos) << note.Text();
    // The whole note lies between the pop-up and the buttons.
    const CLRect frame = note.Frame();
    EXPECT_GE(frame.top, dialog->Popup().Frame().bottom) << c.says;
    EXPECT_LE(frame.bottom, dialog->OkButton().Frame().top) << c.says;
    EXPECT_LE(frame.right, dialog->Frame().right) << c.says;
    EXPECT_GE(frame.bottom - frame.top, note.PrefHeight(frame.right - frame.left)) << c.says;
  }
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
