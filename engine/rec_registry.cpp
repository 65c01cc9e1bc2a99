#include "engine/rec_registry.h"

#include "engine/cuesheet/cue_sheet_op.h"

void RegisterEngineSchemas() { CueOperationSchema(); }
