// The font of the remote modules' window texts (labels, fields, status
// lines): the user font, so that they follow the family and size the user
// chose for it.
// Main thread only.
#pragma once

#include "ui/draw/font.h"

inline LFont ModuleTextFont() { return LFont(platform::FontKind::kUser); }
