// The MIDI modules' port choices in the application's preferences: each
// module keeps its own, by its number among the MIDI modules, across a
// restart, whatever the modules are named.
#include "app/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_loop.h"
#include "platform/headless/midi_headless.h"
#include "remote/midi/midi_win.h"
#include "remote/module_registry.h"
#include "tests/support/app_fixture.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_midi_test {

namespace {

using platform::headless::FakeMidiSystem;

class ApplicationMidi : public app_test::AppFixture<platform::headless::HeadlessLoop> {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-midi-");
    app_test::RegisterForApp({RegisterRemoteModules});
    system.PlugDestination("Synth A");
    system.PlugDestination("Synth B");
    m_midi_system = &system;
  }
  void TearDown() override {
    StopApp();
    CMidiWin::ForgetChoicesForTesting();
    app_test::AppFixture<platform::headless::HeadlessLoop>::TearDown();
  }
  std::vector<CMidiWin*> MidiWindows() {
    std::vector<CMidiWin*> windows;
    const CModuleChain& chain = m_application->Modules().Flow(0).chain;
    for (size_t position = 0; position < chain.Count(); ++position) {
      if (auto* window = dynamic_cast<CMidiWin*>(chain.At(position).window.get())) windows.push_back(window);
    }
    return windows;
  }
  // "module -> destination" for each MIDI module, its destination seen by
  // what a message sent through its output reaches.
  std::vector<std::string> Outputs() {
    std::vector<std::string> outputs;
    for (CMidiWin* window : MidiWindows()) {
      std::string reached = "nothing";
      if (window->OutPort().IsOpen()) {
        system.ClearSent();
        window->OutPort().SendShort(0xB0, 7, 1);
        const std::vector<FakeMidiSystem::Sent> sent = system.SentPackets();
        if (!sent.empty()) reached = sent.back().destination;
      }
      outputs.push_back(std::string(window->ModuleName().View()) + " -> " + reached);
    }
    return outputs;
  }

  FakeMidiSystem system;
};

using Texts = std::vector<std::string>;

TEST_F(ApplicationMidi, DifferentlyNamedModulesKeepTheirOwnOutputsAcrossRestarts) {
  CApplication& first = StartApp();
  ASSERT_TRUE(first.AddModuleFromMenu(CMidiWin::kKind, "Keys"));
  ASSERT_TRUE(first.AddModuleFromMenu(CMidiWin::kKind, "Pads"));
  std::vector<CMidiWin*> windows = MidiWindows();
  ASSERT_EQ(windows.size(), 2u);
  ASSERT_EQ(windows[0]->ChooseOutput("Synth A"), 0);
  ASSERT_EQ(windows[1]->ChooseOutput("Synth B"), 0);
  EXPECT_EQ(Outputs(), (Texts{"Keys #1 -> Synth A", "Pads #1 -> Synth B"}));
  StopApp();

  CApplication& second = StartApp();
  EXPECT_EQ(Outputs(), (Texts{"Keys #1 -> Synth A", "Pads #1 -> Synth B"}));
  // With "Keys" closed, "Pads" is the first MIDI module: its own choice goes
  // with it, so the next start finds it there.
  windows = MidiWindows();
  ASSERT_EQ(windows.size(), 2u);
  LMessage(LFrame_Close, windows[0], &second.Modules()).Send();
  EXPECT_EQ(Outputs(), (Texts{"Pads #1 -> Synth B"}));
  StopApp();

  StartApp();
  EXPECT_EQ(Outputs(), (Texts{"Pads #1 -> Synth B"}));
}

}  // namespace

}  // namespace application_midi_test
