// Small tables the equipment model shares with its windows.
// Mark colours of equipment scenes (not the console's): 0 none (black, not
// shown), 1 red, 2 green, 3 blue, 4 yellow, 5 grey; an index above 5 counts
// as 5. The table is built once, on first use.
// Step-in defaults: the delay and fade every new step gets, in tenths of a
// second, held process-wide (delay 0, fade 20); the settings "eqstepinid"
// and "eqstepinif" (decimal seconds) override them per new step when they
// are not empty.
// Main thread.
#pragma once

#include <cstdint>

#include "equipment/model/eq_step.h"

class CAppSettings;

// The mark's colour as 0xRRGGBB.
uint32_t EqMarkColor(uint32_t mark) noexcept;

// The process-wide defaults, as seconds (tenths × 0.1); setting rounds to
// tenths half away from zero, within 0..9999.
double EqDefaultStepDelay() noexcept;
double EqDefaultStepFade() noexcept;
void SetEqDefaultStepDelay(double seconds) noexcept;
void SetEqDefaultStepFade(double seconds) noexcept;

// The values of a new step: level 0, delay and fade from the settings when
// they hold a number, else the process-wide defaults. A null store reads as
// empty.
CEqStepValue EqNewStepValue(const CAppSettings* settings);
