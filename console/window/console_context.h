// What the parts of a console window share: the engine-side objects the
// window owns (state record, scene set, level banks, crossfader engine,
// scene level cache, output computation), the engine host whose lock guards
// what the worker reads, and the application settings. The window fills one
// and hands it to its channel list, fader frames, crossfader frame, scene
// frame and dialogs, which keep the pointer for their lifetime; tests build
// one over the model objects alone.
// Main thread only. Changes to banks, crossfader positions and the cache
// take the host's lock, as the model classes do themselves.
#pragma once

class CAppSettings;
class CCslOutput;
class CCslSceneLevelCache;
class CCslState;
class CCslXfadeBanks;
class CPlomCrossFader;
class CSceneSet;
class LAsyncHost;
struct SLastUsedValues;

struct CConsoleContext {
  CCslState* state = nullptr;
  CSceneSet* scenes = nullptr;
  CCslXfadeBanks* banks = nullptr;
  CPlomCrossFader* fader = nullptr;
  CCslSceneLevelCache* cache = nullptr;
  CCslOutput* output = nullptr;
  LAsyncHost* host = nullptr;         // the engine host; may be null in tests without a worker
  CAppSettings* settings = nullptr;   // the application settings (scene defaults, number order, colours)
  SLastUsedValues* last_used = nullptr;  // the application's last times, which time edits update; may be null
};
