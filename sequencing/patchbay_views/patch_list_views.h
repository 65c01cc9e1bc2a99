// Registers the Patch bay's pair-list view (CPatchAltFrame) and parallel
// view (CPatchParaFrame) as the makers of view modes 1 and 2
// (RegisterPatchView, sequencing/patchbay/patch_view.h). Called once at
// start-up, before the first Patch bay window is made.
// Main thread only.
#pragma once

void RegisterPatchListViews();
