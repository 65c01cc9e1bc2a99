// The script holder of one effect instance: a float script (LScriptMath)
// compiled from the effect's "calc" text, and the list of fixture controls it
// drives, each the index of a channel-map entry (kNoChannel when the fixture
// lacks the control).
// The script and the host talk through globals the script declares itself:
// "CONTROLS" (the number of controls, set as each is added), "UNITS" (the
// instruments of the effect, set before each frame), the arrays "IN" and
// "OUT" (element k: control k, 0 ... 1), and the functions "DELTA" (seconds
// since the previous DELTA, before every other call and once per frame),
// "PARAM" (the parameter values), "START", "UPDATE" and "CALC" (the
// instrument's position in the effect's list). Setting a global the script
// does not declare does nothing; calling a function it does not define does
// nothing.
// Script text comes from the effects library and from documents, so it is
// untrusted: a text that does not compile leaves a holder whose calls do
// nothing, and a call that runs past the engine's step budget is refused
// (one log line); after such a call the holder stops running the script
// altogether, so a looping script costs one late frame rather than every
// frame.
// One thread at a time: the worker under the engine lock once the holder is
// shared with the effect engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "script/script_flt.h"

class CEqDef {
 public:
  // The control of a word that names nothing on this fixture.
  static constexpr uint8_t kNoChannel = 255;

  // Compiles `script` and runs its top level once; `now` (ms ticks) is the
  // time the first DELTA measures from.
  CEqDef(std::string_view script, uint32_t now);
  CEqDef(const CEqDef&) = delete;
  CEqDef& operator=(const CEqDef&) = delete;

  // 0 when the text compiled, else the compiler's error code.
  uint32_t CompileError() const noexcept { return m_engine.ErrorCode(); }
  // False once the script failed to compile or a call was refused: every
  // call does nothing from then on.
  bool Runs() const noexcept { return m_runs; }

  // Appends a control (a channel-map index, or kNoChannel) and sets
  // "CONTROLS".
  void AddControl(uint8_t map_index);
  size_t ControlCount() const noexcept { return m_controls.size(); }
  uint8_t Control(size_t k) const noexcept {
    return k < m_controls.size() ? m_controls[k] : kNoChannel;
  }

  // Sets "UNITS".
  void SetUnits(uint32_t count);
  // Element k of "IN"; an "IN" that holds no array gets one.
  void SetIn(uint32_t k, float value);
  // Element k of "OUT"; 0 when "OUT" holds no array or the element was
  // never set (it is created then).
  float GetOut(uint32_t k);

  // Each answers false when the call was refused (a failed script, the step
  // budget); a function the script does not define answers true.
  bool CallDelta(uint32_t now);
  bool CallParam(std::span<const float> values);
  bool CallStart();
  bool CallUpdate();
  bool CallCalc(uint32_t unit);

  // The time of the previous DELTA (ms ticks).
  uint32_t LastTick() const noexcept { return m_last_tick; }
  // The steps one call may run (the engine's default otherwise).
  void SetStepBudget(uint64_t steps) noexcept { m_engine.SetStepBudget(steps); }

 private:
  bool Call(std::string_view name, std::span<const LScriptValue> args);

  LScriptMath m_engine;
  std::vector<uint8_t> m_controls;
  uint32_t m_last_tick;
  bool m_runs = false;
};
