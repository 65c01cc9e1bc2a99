// The application-wide singletons, made when launching is about to finish
// and deleted, in the reverse order, when the application terminates: the
// clipboard object, the MIDI client named "Quorvane" (on the MIDI system the
// caller hands over, or none where the machine has no MIDI: the ports then
// stay closed), the mouse state (without it the main loop cannot hold a
// mouse capture), the key state (without it no key press reaches a window's
// panes), the application object (which builds the main loop, the
// worker, the settings, the module manager and the Flow chart), and the
// application's menu bar ("APP"), which every module window shows. Lengthy
// tasks that take more than a second show the progress box while they exist.
// Main thread only.
#pragma once

#include <memory>

class CApplication;
class CMidiClient;
class LKeyState;
class LMenuBar;
class LMouseState;
class LScrap;
struct SSyncBackends;
namespace platform {
class EventLoop;
class MidiSystem;
}

struct SAppSingletons {
  std::unique_ptr<LScrap> scrap;
  std::unique_ptr<CMidiClient> midi_client;
  std::unique_ptr<LMouseState> mouse_state;
  std::unique_ptr<LKeyState> key_state;
  std::unique_ptr<CApplication> application;
  std::unique_ptr<LMenuBar> menu_bar;

  SAppSingletons();
  ~SAppSingletons();
  SAppSingletons(const SAppSingletons&) = delete;
  SAppSingletons& operator=(const SAppSingletons&) = delete;
};

// Makes them over the platform's loop; answers the application. The MIDI
// system (may be null) and the sync sources' backends (null: none) outlive
// the singletons.
CApplication& CreateAppSingletons(SAppSingletons& singletons, platform::EventLoop& loop,
                                  platform::MidiSystem* midi_system = nullptr,
                                  const SSyncBackends* sync_backends = nullptr);
void DeleteAppSingletons(SAppSingletons& singletons);
