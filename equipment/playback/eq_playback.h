// Joins an equipment module's scene player and effect scripts to its driver
// in the order each turn needs them: the player's step tick as the frame
// listener (it works on the generated frame, which keeps the scene levels),
// then, on the turn's copy, the player's oscillator offsets and after them
// the effect scripts, so that a script reads the levels the LFOs moved.
// Parts left out (null) are not joined. The destructor takes them off the
// driver again, so the driver never calls a part that is gone: destroy the
// link before the player or the engine.
// Main thread; the driver's listener calls take the engine lock.
#pragma once

class CDmxFrame;
class CEqDriver;
class CEqFxEngine;
class CEqFxRunner;

class CEqPlayback {
 public:
  CEqPlayback(CEqDriver& driver, CEqFxRunner* runner, CEqFxEngine* engine);
  ~CEqPlayback();
  CEqPlayback(const CEqPlayback&) = delete;
  CEqPlayback& operator=(const CEqPlayback&) = delete;

 private:
  static bool Tick(void* runner, CDmxFrame& generated);
  static void ApplyLfo(void* runner, CDmxFrame& effect);

  CEqDriver& m_driver;
  CEqFxRunner* const m_runner;
  CEqFxEngine* const m_engine;
};
