// The chase editor's fields and what they do: one control's LFO on the
// selected instruments, each instrument's phase the previous one's plus the
// phase step, so that the wave runs across them. Loading, live driving of
// the effect runner, writing on OK (one undo group) and Cancel as for the
// Lissajous editor (lissajous_motion.h).
// Main thread; every live batch holds the host's work lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CEqFxRunner;
class CEqScnSet;
class LAsyncHost;
class LHandler;

struct SEqChaseFields {
  int32_t depth = 0;        // 0..100 percent
  double frequency = 1.0;   // 0..9.99 Hz
  int32_t symmetry = 50;    // 0..100 percent
  int32_t form = 0;         // 0 sine, 1 triangle, 2 square
  int32_t start_phase = 0;  // 0..359 degrees
  int32_t phase_step = 60;  // -180..180 degrees per instrument
  double delay = 0.0;       // 0..99.9 s
  double transition = 1.0;  // 0..99.9 s
};

class CEqChaseMotion {
 public:
  enum class Field : uint8_t {
    kDepth, kFrequency, kSymmetry, kForm, kStartPhase, kPhaseStep, kDelay, kTransition,
  };

  // `units`: the selected instruments in selection order (the first is the
  // reference); `control`: the channel-map index. Loads the fields.
  CEqChaseMotion(LAsyncHost& host, CEqFxRunner& runner, CEqScnSet& set, size_t scene, size_t control,
                 std::vector<size_t> units);

  SEqChaseFields& Fields() noexcept { return m_fields; }
  const SEqChaseFields& Fields() const noexcept { return m_fields; }
  std::string PeriodText() const;

  void ApplyAll();
  // Depth, rate, symmetry and form on every selected instrument.
  void ApplyValues();
  // With two or more instruments: each following one runs the phase step
  // behind the previous, counted from the first one's running phase.
  void ApplyPhases();
  void OnFieldChanged(Field field);

  void Write(LHandler* undo, std::string_view title);
  void Cancel();

 private:
  void Load();

  LAsyncHost& m_host;
  CEqFxRunner& m_runner;
  CEqScnSet& m_set;
  size_t m_scene;
  size_t m_control;
  std::vector<size_t> m_units;
  SEqChaseFields m_fields;
};
