/*
 * Hands over the two static Make functions as plain pointers, so registering them builds no frame
 * yet.
 */
#include "sequencing/patchbay_views/patch_list_views.h"

#include "sequencing/patchbay/patch_view.h"
#include "sequencing/patchbay_views/patch_alt_list.h"
#include "sequencing/patchbay_views/patch_para_frame.h"

void RegisterPatchListViews() {
  RegisterPatchView(PatchViewMode::kPairList, &CPatchAltFrame::Make);
  RegisterPatchView(PatchViewMode::kParallel, &CPatchParaFrame::Make);
}
