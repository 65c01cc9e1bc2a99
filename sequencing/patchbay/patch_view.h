// A view of the Patch bay's patch set: the cable view, the pair list or the
// parallel lists. The Patch bay window makes one frame of each, shows exactly
// one, and hands each the set and the editor (the window, whose undo queue
// records the edits the view makes: pass it as the editor of every
// CPatchSet edit). A view listens to the set itself (CPatchSet::AddListener
// in its constructor, RemoveListener in its destructor) and shares the
// set's highlight with the others.
// Each view library registers the maker of its frame (RegisterPatchView) at
// start-up; a mode without a maker gets this base class, an empty frame.
// The window calls the virtual hooks below; a view overrides what it has.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "ui/frames/frame.h"

class CPatchSet;

// The view modes, as the window's preference "vwmode" stores them.
enum class PatchViewMode : uint32_t { kCables = 0, kPairList = 1, kParallel = 2 };
inline constexpr uint32_t kPatchViewModes = 3;

class CPatchViewFrame : public LFrame {
 public:
  // `parent` is the Patch bay window's frame (also the owner).
  CPatchViewFrame(LPane* parent, CPatchSet& set, LHandler* editor);
  ~CPatchViewFrame() override;

  CPatchSet& Set() const noexcept { return m_set; }
  LHandler* Editor() const noexcept { return m_editor; }

  // Shows or hides the channel names (the cells measure themselves again).
  virtual void SetShowNames(bool show);
  // The command line names channels: the cable view selects them in its
  // input list (inputs true) or its output list and scrolls to the first;
  // an empty list clears that list's selection.
  virtual void SelectChannels(bool inputs, std::span<const uint16_t> channels);
  // The cable view's divide box ("divide": the two jack lists scroll apart).
  virtual bool Divide() const;
  virtual void SetDivide(bool divide);
  // Sorts the outputs of each parallel row (the window's Sort by Output in
  // the parallel view) as one undo step; false when the view has no such
  // sort and the window sorts the whole list instead.
  virtual bool SortOutputs();
  // The baselines, in this frame's coordinates, of the input and output
  // texts, where the window puts its two side captions; -1 when none.
  virtual int32_t InputBaseline() const;
  virtual int32_t OutputBaseline() const;
  // The window's layout values: `tlst`, where the view's lists start below
  // the frame's top, and `lext`, the room left of them that the window's
  // side captions take. A view lays itself out again when they change.
  virtual void SetListPlace(int32_t tlst, int32_t lext);

 private:
  CPatchSet& m_set;
  LHandler* const m_editor;
};

using PatchViewMaker = std::unique_ptr<CPatchViewFrame> (*)(LPane* parent, CPatchSet& set, LHandler* editor);

// Registers (replaces; null forgets) the maker of a view mode.
void RegisterPatchView(PatchViewMode mode, PatchViewMaker maker);
// The frame of a mode: the registered maker's, or an empty base frame.
std::unique_ptr<CPatchViewFrame> MakePatchView(PatchViewMode mode, LPane* parent, CPatchSet& set,
                                               LHandler* editor);
