/*
 * Runs the effect scripts of a scene set over each frame, through holders that line up index by
 * index with the set's effects. A holder resolves its effect's control words to channel-map
 * entries once, when it is built; the frame pass then works with those indices alone. Heard keeps
 * the list in step with the set, and falls back to Rebuild when the counts do not fit. Begin hands
 * a script its parameters from the main thread, while Compute runs it on the worker, so both reach
 * a holder under the engine lock, which Compute expects its caller to hold.
 */
#include "equipment/playback/eq_fx_engine.h"

#include <cmath>
#include <string_view>

#include "equipment/definitions/eq_profile.h"
#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "foundation/threads/async.h"

namespace {

// Holds the engine lock for a scope.
class EngineLock {
 public:
  explicit EngineLock(LAsyncHost& host) : m_host(host) { m_host.Lock(); }
  ~EngineLock() { m_host.Unlock(); }
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;

 private:
  LAsyncHost& m_host;
};

// An OUT value as a level of `count` slots: not a number and the infinities
// give 0, the rest is clamped to 0 ... 1, scaled and truncated.
uint32_t OutLevel(float out, uint32_t count) {
  const float full = count < 2 ? 255.0f : 65535.0f;
  // Tested before the clamp because a NaN fails both comparisons and would reach the integer cast,
  // which is undefined for it.
  if (!std::isfinite(out)) return 0;
  const float clamped = out < 0.0f ? 0.0f : (out > 1.0f ? 1.0f : out);
  // Truncation, not rounding: 0.5 on one slot is 127.5 and gives 127.
  return static_cast<uint32_t>(clamped * full);
}

// Cuts the next blank-separated word off the front of `text`: "  PAN TILT" returns "PAN" and
// leaves " TILT". The result is empty only when nothing but blanks was left, which is what ends
// the caller's loop. The word is a view, so the text behind it must stay alive.
std::string_view NextControlWord(std::string_view& text) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
  };
  size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !blank(text[end])) ++end;
  const std::string_view word = text.substr(start, end - start);
  text.remove_prefix(end);
  return word;
}

}  // namespace

CEqFxEngine::CEqFxEngine(LAsyncHost& host, CEqScnSet& set, const CEqProfile& profile)
    : m_host(host), m_set(set), m_profile(profile) {
  Rebuild();
  m_set.AddListener(this, &CEqFxEngine::Heard);
}

CEqFxEngine::~CEqFxEngine() {
  // Unsubscribed first, so no set change can reach Heard while the holders are being taken away.
  m_set.RemoveListener(this, &CEqFxEngine::Heard);
  std::vector<Holder> gone;
  {
    // Only the swap needs the lock. `gone` lives outside this block, so the scripts are destroyed
    // after the worker can go on.
    EngineLock lock(m_host);
    gone.swap(m_holders);
  }
}

CEqDef* CEqFxEngine::Def(size_t index) noexcept {
  return index < m_holders.size() ? m_holders[index].def.get() : nullptr;
}

// The order of the AddControl calls fixes the index k under which the script's IN and OUT are
// exchanged in RunEffect. A word that resolves to nothing therefore still adds a control: "PAN X
// TILT" gives controls 0, 1 and 2, with 1 unmapped.
void CEqFxEngine::AddControls(CEqDef& def, const CEqEffect& effect) const {
  const CEqCtlChannelMap& map = m_set.ChannelMap();
  // The map entry of profile control `control`, or kNoChannel.
  const auto entry_of = [&](int32_t control) -> uint8_t {
    if (control < 0) return CEqDef::kNoChannel;
    const uint16_t channel = m_profile.ControlChannel(static_cast<size_t>(control));
    const int entry = channel == 0 ? -1 : map.FindChannel(channel);
    // An index has to stay below kNoChannel, or the 8-bit result could be mistaken for the marker
    // or be cut to another entry.
    return entry < 0 || entry >= CEqDef::kNoChannel ? CEqDef::kNoChannel
                                                    : static_cast<uint8_t>(entry);
  };
  const auto add_colours = [&] {
    std::vector<int32_t> colours;
    m_profile.FindColorControls(colours);
    for (const int32_t colour : colours) def.AddControl(entry_of(colour));
  };
  std::string_view words = effect.Desc().Controls().View();
  for (std::string_view word = NextControlWord(words); !word.empty(); word = NextControlWord(words)) {
    if (word == "PAN") {
      def.AddControl(entry_of(m_profile.FindPan()));
    } else if (word == "TILT") {
      def.AddControl(entry_of(m_profile.FindTilt()));
    } else if (word == "DIMMER") {
      const uint8_t dimmer = entry_of(m_profile.FindDimmer());
      if (dimmer != CEqDef::kNoChannel) {
        def.AddControl(dimmer);
      } else {
        // One word may become several controls here: with three colours found, the words after
        // DIMMER move up by two positions.
        add_colours();
      }
    } else if (word == "COLORCOMPO") {
      add_colours();
    } else {
      def.AddControl(CEqDef::kNoChannel);
    }
  }
}

CEqFxEngine::Holder CEqFxEngine::Build(const CEqEffect& effect) const {
  Holder holder;
  holder.def = std::make_unique<CEqDef>(effect.Desc().Calc().View(), m_host.Now());
  AddControls(*holder.def, effect);
  // Kept as an identity: Begin and Compute compare it with the set's effect at the same index
  // before they run the script.
  holder.effect = &effect;
  return holder;
}

void CEqFxEngine::Rebuild() {
  std::vector<Holder> built;
  built.reserve(m_set.EffectCount());
  for (size_t i = 0; i < m_set.EffectCount(); ++i) built.push_back(Build(*m_set.Effect(i)));
  // The scripts are built before the lock is taken, so the worker waits only for the exchange of
  // the lists.
  EngineLock lock(m_host);
  m_holders.swap(built);
  // The old holders go when `built` does, still under the lock.
}

// `b` is the effect's index. The set has already changed when this is called, so an insertion
// expects one holder fewer than effects and a removal one more. With 3 holders, 4 effects and b =
// 1, the new holder goes to index 1 and the last two move up.
void CEqFxEngine::Heard(void* context, uint32_t code, int32_t, int32_t b, int32_t, int32_t) {
  auto& self = *static_cast<CEqFxEngine*>(context);
  const size_t count = self.m_set.EffectCount();
  if (code == kEqEffectInserted) {
    const CEqEffect* effect = b < 0 ? nullptr : self.m_set.Effect(static_cast<size_t>(b));
    // A list out of step with the set (it was cleared quietly) is rebuilt.
    if (!effect || self.m_holders.size() + 1 != count) {
      self.Rebuild();
      return;
    }
    Holder holder = self.Build(*effect);
    EngineLock lock(self.m_host);
    self.m_holders.insert(self.m_holders.begin() + b, std::move(holder));
  } else if (code == kEqEffectRemoved) {
    if (b < 0 || static_cast<size_t>(b) >= self.m_holders.size() ||
        self.m_holders.size() != count + 1) {
      self.Rebuild();
      return;
    }
    // Declared before the lock and so destroyed after its release, which keeps the script's
    // teardown out of the worker's way.
    Holder gone;
    EngineLock lock(self.m_host);
    gone = std::move(self.m_holders[static_cast<size_t>(b)]);
    self.m_holders.erase(self.m_holders.begin() + b);
  }
}

void CEqFxEngine::Begin(size_t scene, size_t effect, bool start) {
  const CEqScene* target = m_set.Scene(scene);
  const CEqValueList* list = target ? target->Values(effect) : nullptr;
  const std::vector<float> values = list ? list->Values() : std::vector<float>{};
  EngineLock lock(m_host);
  if (effect >= m_holders.size() || !m_holders[effect].def) return;
  // The index alone is not enough: a holder built for another effect must not receive these
  // values.
  if (m_holders[effect].effect != m_set.Effect(effect)) return;
  CEqDef& def = *m_holders[effect].def;
  def.CallDelta(m_host.Now());
  def.CallParam(values);
  if (start) {
    def.CallStart();
  } else {
    def.CallUpdate();
  }
}

void CEqFxEngine::StartScene(size_t scene) {
  if (!m_set.Scene(scene)) return;
  // Begin takes the lock for each effect separately, so a frame may be computed between the starts
  // of two effects.
  for (size_t i = 0; i < m_set.EffectCount(); ++i) Begin(scene, i, true);
}

void CEqFxEngine::ParamsChanged(size_t scene, size_t effect) {
  if (!m_set.Scene(scene) || effect >= m_set.EffectCount()) return;
  Begin(scene, effect, false);
}

void CEqFxEngine::ComputeListener(void* context, CDmxFrame& frame) {
  static_cast<CEqFxEngine*>(context)->Compute(frame);
}

void CEqFxEngine::Compute(CDmxFrame& frame) {
  // Time, switch and current effect are read once, so all holders of a frame see the same state.
  const uint32_t now = m_host.Now();
  const bool enabled = Enabled();
  const int32_t current = m_set.CurrentEffect();
  for (size_t i = 0; i < m_holders.size(); ++i) {
    Holder& holder = m_holders[i];
    if (!holder.def) continue;
    holder.def->CallDelta(now);
    const CEqEffect* effect = m_set.Effect(i);
    // A holder whose effect has gone (its removal not yet heard) stays idle.
    if (!enabled || !effect || effect != holder.effect) continue;
    // A current effect runs alone and regardless of its active flag; the flags count only at -1.
    const bool runs =
        current == static_cast<int32_t>(i) || (current == -1 && effect->Active() != 0);
    if (!runs) continue;
    RunEffect(*holder.def, *effect, frame);
  }
}

void CEqFxEngine::RunEffect(CEqDef& def, const CEqEffect& effect, CDmxFrame& frame) {
  const CEqCtlChannelMap& map = m_set.ChannelMap();
  const std::vector<uint16_t>& instruments = effect.Instruments();
  // Levels are read from `frame` and written to this copy, so instruments that share slots all
  // read the levels from before the effect, and the last one written wins. Slots no script writes
  // keep their level.
  m_work.Assign(frame);
  def.SetUnits(static_cast<uint32_t>(instruments.size()));
  for (size_t u = 0; u < instruments.size(); ++u) {
    // An instrument that no longer exists has no address: its slots would
    // be another instrument's.
    const CEqInstrument* instrument = m_set.Instrument(instruments[u]);
    const uint32_t base = instrument ? instrument->Base() : 0;
    if (base == 0) continue;
    for (size_t k = 0; k < def.ControlCount(); ++k) {
      const uint8_t index = def.Control(k);
      // Skipping leaves k untouched, so the other controls keep their IN positions.
      if (index >= map.Count()) continue;
      const CEqChannelEntry& entry = map.Entry(index);
      if (entry.channel == 0) continue;
      // Base and channel both count from 1: base 101 and channel 3 give slot 103.
      const uint32_t level = frame.GetValue(base + entry.channel - 1, entry.count, entry.lsb);
      const float full = entry.count < 2 ? 255.0f : 65535.0f;
      def.SetIn(static_cast<uint32_t>(k), static_cast<float>(level) / full);
    }
    if (!def.CallCalc(static_cast<uint32_t>(u))) continue;
    for (size_t k = 0; k < def.ControlCount(); ++k) {
      const uint8_t index = def.Control(k);
      if (index >= map.Count()) continue;
      const CEqChannelEntry& entry = map.Entry(index);
      if (entry.channel == 0) continue;
      const uint32_t level = OutLevel(def.GetOut(static_cast<uint32_t>(k)), entry.count);
      m_work.SetValue(base + entry.channel - 1, entry.count, entry.lsb, level);
    }
  }
  frame.Assign(m_work);
}
