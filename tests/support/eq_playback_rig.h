// An equipment module's engine side without its window, for tests, the
// benchmark and quorvane-tool: a fixture definition, a scene set with
// instruments at the given start addresses and one scene, the driver, the
// scene player and the effect engine joined as the module joins them, every
// control merged by "equipment value replaces".
// The host's thread for the worker side; the rest on the caller's thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_ctl_channel_map.h"
#include "equipment/definitions/eq_profile.h"
#include "equipment/effects/eq_effect_ref.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "equipment/playback/eq_driver.h"
#include "equipment/playback/eq_fx_engine.h"
#include "equipment/playback/eq_fx_runner.h"
#include "equipment/playback/eq_playback.h"
#include "foundation/text/brace_text.h"

namespace eq_playback_rig {

// The definition parsed once, before the set that needs its channel map.
struct Definition {
  explicit Definition(std::string_view text) { parsed = ParseDefinitionText(text, tree); }
  LNodeTree tree;
  bool parsed = false;
};

class PlaybackRig {
 public:
  // Instruments at `bases`; one empty scene. Check Ok() before use.
  PlaybackRig(LAsyncHost& host, std::string_view definition_text, std::span<const uint16_t> bases)
      : m_definition(definition_text),
        profile(m_definition.tree, 1),
        set(host, CEqCtlChannelMap(m_definition.tree)),
        driver(nullptr, &host),
        runner(nullptr, host, set),
        engine(host, set, profile) {
    for (const uint16_t base : bases) set.AddInstrument(nullptr, -1, base);
    set.InsertScene(nullptr, 0, set.NewScene());
    engine.SetEnabled(true);
    runner.SetLfoEnabled(true);
    link = std::make_unique<CEqPlayback>(driver, &runner, &engine);
    std::array<CEqSlotMerge, CDmxFrame::kMaxSlots> table{};
    const CEqCtlChannelMap& map = set.ChannelMap();
    for (size_t u = 0; u < set.InstrumentCount(); ++u) {
      for (const CEqChannelEntry& entry : map.Entries()) {
        const uint32_t slot = set.Instrument(u)->Base() + entry.channel - 1u;
        if (slot < 1 || slot > CDmxFrame::kMaxSlots) continue;
        table[slot - 1] = {CEqDriver::kModeReplace,
                           static_cast<uint8_t>(entry.count >= 2 ? entry.lsb : 0)};
      }
    }
    driver.SetSlotTable(table);
  }
  ~PlaybackRig() { link.reset(); }

  bool Ok() const { return m_definition.parsed && set.SceneCount() == 1; }

  // The channel-map entry of a profile control, or -1.
  int Entry(std::string_view control) const {
    const int32_t index = profile.FindControl(control);
    if (index < 0) return -1;
    return set.ChannelMap().FindChannel(profile.ControlChannel(static_cast<size_t>(index)));
  }
  // The first slot of a control of unit u (0 when it has none).
  uint32_t Slot(size_t unit, std::string_view control) const {
    const int entry = Entry(control);
    const CEqInstrument* instrument = set.Instrument(unit);
    if (entry < 0 || !instrument) return 0;
    return instrument->Base() + set.ChannelMap().Entry(static_cast<size_t>(entry)).channel - 1u;
  }

  // Appends an effect made from a description text, driving `units`, with
  // its values in the scene (fewer values keep the defaults). -1 when the
  // text does not parse.
  int32_t AddEffect(std::string_view name, std::string_view text, std::vector<uint16_t> units,
                    std::span<const float> values = {}) {
    std::unique_ptr<CEqEffect> effect = ParseEffect(LStr(name), LStr(text));
    if (!effect) return -1;
    const int32_t index = set.InsertEffect(nullptr, set.EffectCount(), std::move(effect));
    if (index < 0) return -1;
    set.SetEffectInstruments(nullptr, static_cast<size_t>(index), units);
    for (size_t i = 0; i < values.size(); ++i)
      set.SetEffectValue(nullptr, 0, static_cast<size_t>(index), i, values[i]);
    return index;
  }

  // Step 0 of a control of every unit: `level`, no delay, no fade.
  void SetLevel(std::string_view control, uint16_t level, uint16_t delay = 0, uint16_t fade = 0) {
    for (size_t u = 0; u < set.InstrumentCount(); ++u) SetLevel(u, control, level, delay, fade);
  }
  void SetLevel(size_t unit, std::string_view control, uint16_t level, uint16_t delay = 0,
                uint16_t fade = 0) {
    const int entry = Entry(control);
    if (entry >= 0) set.SetStep(nullptr, 0, unit, static_cast<size_t>(entry), 0, {level, delay, fade});
  }

  // The scene starts now: its steps, LFOs and effects.
  void Start() {
    runner.StartScene(0);
    engine.StartScene(0);
  }

 private:
  Definition m_definition;

 public:
  CEqProfile profile;
  CEqScnSet set;
  CEqDriver driver;
  CEqFxRunner runner;
  CEqFxEngine engine;
  std::unique_ptr<CEqPlayback> link;
};

}  // namespace eq_playback_rig
