// The Lissajous editor's fields and what they do: the pan and tilt LFOs of
// the selected instruments set so that each beam draws a Lissajous figure,
// with a phase offset from instrument to instrument. The dialog shows these
// fields; this class loads them from the reference instrument's records,
// drives the effect runner's oscillators live while they change, writes the
// records on OK (one undo group) and restarts the oscillators on Cancel.
// The base axis runs at the frequency f, the other one at f x ratio and the
// phase difference ahead; each instrument's base phase is the previous one's
// plus the phase step (floor modulo 360, so negative steps walk backwards).
// The base axis is pan, or tilt when `pan_base` is false.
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

// The dialog's fields, with their defaults.
struct SEqLissajousFields {
  double frequency = 1.0;   // 0..3 Hz
  double ratio = 1.0;       // 1..3
  int32_t phase_diff = 90;  // -180..180 degrees, other axis relative to base
  int32_t pan_depth = 10;   // 0..50 percent
  int32_t tilt_depth = 10;  // 0..50 percent
  int32_t start_phase = 0;  // 0..359 degrees
  int32_t phase_step = 0;   // -180..180 degrees per instrument
  double delay = 0.0;       // 0..99.9 s
  double transition = 1.0;  // 0..99.9 s
  bool pan_base = true;     // the first axis button
  bool preset_applied = false;
};

// The three preset figures of the editor's menu.
enum class EqLissajousPreset : uint8_t {
  kP1T1,  // pan base, ratio 1: a circle or an ellipse
  kP1T2,  // pan base, tilt at twice the frequency: a figure eight
  kP2T1,  // tilt base, pan at twice the frequency
};

class CEqLissajousMotion {
 public:
  // A field of the dialog, for OnFieldChanged.
  enum class Field : uint8_t {
    kFrequency, kRatio, kPhaseDiff, kPanDepth, kTiltDepth, kStartPhase, kPhaseStep, kDelay,
    kTransition, kAxis,
  };

  // `units`: the selected instruments in selection order, the first being
  // the reference; `pan` and `tilt`: their channel-map indices. Loads the
  // fields from the scene's records (nothing is applied yet).
  CEqLissajousMotion(LAsyncHost& host, CEqFxRunner& runner, CEqScnSet& set, size_t scene, size_t pan,
                     size_t tilt, std::vector<size_t> units);

  SEqLissajousFields& Fields() noexcept { return m_fields; }
  const SEqLissajousFields& Fields() const noexcept { return m_fields; }
  // "2.00s" for 0.5 Hz; empty at 0 Hz.
  std::string PeriodText() const;

  // Frequencies, depths and phases at once (the dialog does this when it
  // opens).
  void ApplyAll();
  // Depths and both rates on every selected instrument.
  void ApplyFrequencies();
  // The phases, from the reference's running base phase (the start phase
  // while f is 0).
  void ApplyPhases();
  // A field the user fixed: re-applies what it touches.
  void OnFieldChanged(Field field);
  // Selects the preset's axis and ratio with a difference of 90 degrees,
  // applies them and sets sine waves of symmetry 50 on both axes.
  void ApplyPreset(EqLissajousPreset preset);

  // OK: writes two records per instrument as one undo step titled `title`
  // (`undo` null: not recorded).
  void Write(LHandler* undo, std::string_view title);
  // Cancel: the oscillators start again from the stored records.
  void Cancel();

 private:
  size_t BaseControl() const noexcept { return m_fields.pan_base ? m_pan : m_tilt; }
  size_t OtherControl() const noexcept { return m_fields.pan_base ? m_tilt : m_pan; }
  void Load();

  LAsyncHost& m_host;
  CEqFxRunner& m_runner;
  CEqScnSet& m_set;
  size_t m_scene;
  size_t m_pan;
  size_t m_tilt;
  std::vector<size_t> m_units;
  SEqLissajousFields m_fields;
};
