/*
 * Instantiates the integer script engine once for the whole program.
 */
#include "script/script_int.h"

#include "script/script_engine_impl.h"

template class LScriptEngine<LScriptIntTraits>;
