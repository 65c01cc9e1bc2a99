/*
 * Builds the program's long-lived objects in dependency order and takes them down in reverse, with
 * the progress hook for lengthy tasks installed last and cleared first.
 */
#include "app/app_singletons.h"

#include "app/application.h"
#include "engine/midi/midi_client.h"
#include "engine/timecode/sync_backends.h"
#include "foundation/res/res_chain.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/scrap.h"
#include "foundation/threads/lengthy_task.h"
#include "ui/dialogs/progress_dialog.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"

// Defaulted here because the header only forward-declares the members' types, and unique_ptr needs
// them complete.
SAppSingletons::SAppSingletons() = default;

SAppSingletons::~SAppSingletons() { DeleteAppSingletons(*this); }

CApplication& CreateAppSingletons(SAppSingletons& singletons, platform::EventLoop& loop,
                                  platform::MidiSystem* midi_system, const SSyncBackends* sync_backends) {
  singletons.scrap = std::make_unique<LScrap>();
  singletons.midi_client = std::make_unique<CMidiClient>("Quorvane", midi_system);
  singletons.mouse_state = std::make_unique<LMouseState>();
  singletons.key_state = std::make_unique<LKeyState>();
  // Null backends become a default-constructed set.
  singletons.application = std::make_unique<CApplication>(loop, sync_backends ? *sync_backends : SSyncBackends{});
  singletons.menu_bar = std::make_unique<LMenuBar>(singletons.application.get(), LResKey("APP"), nullptr);
  InstallLengthyTaskProgressDialog();
  return *singletons.application;
}

void DeleteAppSingletons(SAppSingletons& singletons) {
  // A set never filled, or already deleted, leaves the hook alone, so the destructor may follow an
  // explicit call.
  if (singletons.application) SetLengthyTaskProgressHook({});
  singletons.menu_bar.reset();
  // Its destructor may still write the preferences and takes down its windows, while the objects
  // made before it exist.
  singletons.application.reset();
  singletons.key_state.reset();
  singletons.mouse_state.reset();
  singletons.midi_client.reset();
  singletons.scrap.reset();
}
