/*
 * Registers the runner and the engine with the driver for as long as the link lives. The driver's
 * listeners are plain functions with a context pointer, so the two static functions here cast that
 * pointer back to the runner and forward the frame.
 */
#include "equipment/playback/eq_playback.h"

#include "equipment/playback/eq_driver.h"
#include "equipment/playback/eq_fx_engine.h"
#include "equipment/playback/eq_fx_runner.h"

CEqPlayback::CEqPlayback(CEqDriver& driver, CEqFxRunner* runner, CEqFxEngine* engine)
    : m_driver(driver), m_runner(runner), m_engine(engine) {
  if (m_runner) {
    m_driver.AddFrameListener(m_runner, &CEqPlayback::Tick);
    m_driver.AddFxListener(m_runner, &CEqPlayback::ApplyLfo);
  }
  if (m_engine) m_driver.AddFxListener(m_engine, &CEqFxEngine::ComputeListener);
}

CEqPlayback::~CEqPlayback() {
  // Taken off in the reverse of the joining order, with the same context and function pairs.
  if (m_engine) m_driver.RemoveFxListener(m_engine, &CEqFxEngine::ComputeListener);
  if (m_runner) {
    m_driver.RemoveFxListener(m_runner, &CEqPlayback::ApplyLfo);
    m_driver.RemoveFrameListener(m_runner, &CEqPlayback::Tick);
  }
}

bool CEqPlayback::Tick(void* runner, CDmxFrame& generated) {
  return static_cast<CEqFxRunner*>(runner)->Tick(generated);
}

void CEqPlayback::ApplyLfo(void* runner, CDmxFrame& effect) {
  static_cast<CEqFxRunner*>(runner)->ApplyLfo(effect);
}
