/*
 * Builds the engine's record schemas by calling their accessor functions.
 */
#include "engine/rec_registry.h"

#include "engine/cuesheet/cue_sheet_op.h"
#include "engine/selsets/sel_set_list.h"

void RegisterEngineSchemas() {
  CueOperationSchema();
  RegisterSelSetSchemas();
}
