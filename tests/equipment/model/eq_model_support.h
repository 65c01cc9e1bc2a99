// A scene set over a small fixture (three controls: a 16-bit one at channels
// 1-2, one at 3, one at 12: footprint 12) with an undo buffer, a lock that
// records what the set looked like each time it was taken and let go, and a
// listener that records what it heard and whether the lock was held then.
#pragma once

#include <string>
#include <vector>

#include "equipment/model/eq_effect.h"
#include "equipment/model/eq_scn_set.h"
#include "tests/support/manual_host.h"
#include "tests/support/rec_support.h"

namespace eq_model_test {

// The set's list structure: instruments, every scene's units, tracks and
// step counts, value lists, effects and their instrument lists.
inline std::string Structure(const CEqScnSet& set);

class WatchingLock final : public CEqWorkLock {
 public:
  void Lock() override {
    host.Lock();
    ++depth;
    if (set) at_lock.push_back(Structure(*set));
  }
  void Unlock() override {
    if (set) at_unlock.push_back(Structure(*set));
    --depth;
    host.Unlock();
  }

  engine_test::ManualHost host;  // its work mutex is the real one
  const CEqScnSet* set = nullptr;
  int depth = 0;
  std::vector<std::string> at_lock;
  std::vector<std::string> at_unlock;
};

struct Heard {
  uint32_t code;
  int32_t a, b, c, d;
  bool locked;
  bool operator==(const Heard&) const = default;
};

inline std::string Structure(const CEqScnSet& set) {
  std::string out = "i" + std::to_string(set.InstrumentCount());
  for (size_t s = 0; s < set.SceneCount(); ++s) {
    const CEqScene& scene = *set.Scene(s);
    out += " s[";
    for (size_t u = 0; u < scene.UnitCount(); ++u) {
      out += "u";
      for (const CEqParamTrack& track : *scene.Unit(u)) out += std::to_string(track.StepCount());
    }
    for (size_t e = 0; e < scene.ValueListCount(); ++e)
      out += " v" + std::to_string(scene.Values(e)->Count());
    out += "]";
  }
  out += " e" + std::to_string(set.EffectCount());
  for (size_t e = 0; e < set.EffectCount(); ++e) {
    out += " [";
    for (const uint16_t unit : set.Effect(e)->Instruments()) out += std::to_string(unit) + ",";
    out += "]";
  }
  return out;
}

class ModelFixture {
 public:
  ModelFixture() : set(lock, CEqCtlChannelMap{{1, 2, 1}, {3, 1, 1}, {12, 1, 1}}) {
    lock.set = &set;
    set.AddListener(this, &ModelFixture::Hear);
  }
  ~ModelFixture() { lock.set = nullptr; }

  static void Hear(void* context, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d) {
    auto* self = static_cast<ModelFixture*>(context);
    self->heard.push_back({code, a, b, c, d, self->lock.depth != 0});
  }
  bool Undo() { return undo.buffer.Replay(false); }
  bool Redo() { return undo.buffer.Replay(true); }
  size_t UndoCount() const { return undo.buffer.UndoCount(); }
  void AddScenes(size_t n) {
    for (size_t i = 0; i < n; ++i) set.InsertScene(nullptr, set.SceneCount(), set.NewScene());
  }

  WatchingLock lock;
  rec_test::UndoHost undo;
  CEqScnSet set;
  std::vector<Heard> heard;
};

}  // namespace eq_model_test
