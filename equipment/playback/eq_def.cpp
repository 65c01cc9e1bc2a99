#include "equipment/playback/eq_def.h"

#include <array>

CEqDef::CEqDef(std::string_view script, uint32_t now) : m_last_tick(now) {
  m_runs = m_engine.Compile(script) == 0;
  if (m_runs) Call("", {});
}

void CEqDef::AddControl(uint8_t map_index) {
  m_controls.push_back(map_index);
  if (m_runs) m_engine.SetVar("CONTROLS", LScriptValue(static_cast<float>(m_controls.size())));
}

void CEqDef::SetUnits(uint32_t count) {
  if (m_runs) m_engine.SetVar("UNITS", LScriptValue(static_cast<float>(count)));
}

void CEqDef::SetIn(uint32_t k, float value) {
  // An array made for an undeclared "IN" would be dropped at once, and made
  // again on every call.
  if (!m_runs || m_engine.Program().Globals().Find("IN") >= m_engine.Program().Globals().Count())
    return;
  // The cell shares the global's array, so writing its element writes the
  // script's "IN"; only a global without an array has to be stored back.
  LScriptValue in = m_engine.GetVar("IN");
  const bool had_array = static_cast<bool>(in.array);
  LScriptArray::ElementOf(in, k).value = value;
  if (!had_array) m_engine.SetVar("IN", in);
}

float CEqDef::GetOut(uint32_t k) {
  if (!m_runs) return 0.0f;
  LScriptValue out = m_engine.GetVar("OUT");
  if (!out.array) return 0.0f;
  return LScriptArray::ElementOf(out, k).value;
}

bool CEqDef::Call(std::string_view name, std::span<const LScriptValue> args) {
  if (!m_runs) return false;
  LScriptValue result;
  if (m_engine.CallFunction(name, args, result)) return true;
  // An undefined function does nothing; anything else refused (the step
  // budget, memory) stops the script for good.
  if (!name.empty() && m_engine.Program().FindCallable(name) == nullptr) return true;
  m_runs = false;
  return false;
}

bool CEqDef::CallDelta(uint32_t now) {
  const auto elapsed_ms = static_cast<int32_t>(now - m_last_tick);
  m_last_tick = now;
  const std::array<LScriptValue, 1> args{LScriptValue(static_cast<float>(elapsed_ms) * 0.001f)};
  return Call("DELTA", args);
}

bool CEqDef::CallParam(std::span<const float> values) {
  if (!m_runs) return false;
  std::vector<LScriptValue> args(values.begin(), values.end());
  return Call("PARAM", args);
}

bool CEqDef::CallStart() { return Call("START", {}); }

bool CEqDef::CallUpdate() { return Call("UPDATE", {}); }

bool CEqDef::CallCalc(uint32_t unit) {
  const std::array<LScriptValue, 1> args{LScriptValue(static_cast<float>(unit))};
  return Call("CALC", args);
}
