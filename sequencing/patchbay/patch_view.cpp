/*
 * Keeps a table of maker functions, one slot per view mode, and builds patch views from it.
 * RegisterPatchView fills a slot and MakePatchView calls it, while the base class's neutral hooks
 * let an empty frame stand in for a real view.
 */
#include "sequencing/patchbay/patch_view.h"

#include <array>

namespace {

std::array<PatchViewMaker, kPatchViewModes>& PatchViewMakers() {
  // Built on the first call, so registering works at start-up whatever the order of static
  // initialisation; slots begin as null.
  static std::array<PatchViewMaker, kPatchViewModes> makers{};
  return makers;
}

}  // namespace

CPatchViewFrame::CPatchViewFrame(LPane* parent, CPatchSet& set, LHandler* editor)
    : LFrame(parent, parent), m_set(set), m_editor(editor) {}

CPatchViewFrame::~CPatchViewFrame() = default;

void CPatchViewFrame::SetShowNames(bool) {}
void CPatchViewFrame::SelectChannels(bool, std::span<const uint16_t>) {}
bool CPatchViewFrame::Divide() const { return false; }
void CPatchViewFrame::SetDivide(bool) {}
bool CPatchViewFrame::SortOutputs() { return false; }
int32_t CPatchViewFrame::InputBaseline() const { return -1; }
int32_t CPatchViewFrame::OutputBaseline() const { return -1; }
void CPatchViewFrame::SetListPlace(int32_t, int32_t) {}

void RegisterPatchView(PatchViewMode mode, PatchViewMaker maker) {
  const auto index = static_cast<uint32_t>(mode);
  if (index < kPatchViewModes) PatchViewMakers()[index] = maker;
}

std::unique_ptr<CPatchViewFrame> MakePatchView(PatchViewMode mode, LPane* parent, CPatchSet& set,
                                               LHandler* editor) {
  const auto index = static_cast<uint32_t>(mode);
  if (index < kPatchViewModes && PatchViewMakers()[index]) {
    // A maker that returns null is treated like a missing one and falls through to the base frame.
    if (std::unique_ptr<CPatchViewFrame> view = PatchViewMakers()[index](parent, set, editor)) return view;
  }
  return std::make_unique<CPatchViewFrame>(parent, set, editor);
}
