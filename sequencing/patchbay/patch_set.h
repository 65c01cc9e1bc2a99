// The Patch bay's data: the patch pairs that re-route the 512 channels of the
// module's input frame onto its output frame, a name for each channel, the
// highlighted channel the views share (the channel test follows it) and the
// listeners (the views and the window).
// What the pairs mean: an input that is the input of no pair passes straight
// to the output of the same number; an input with pairs goes only to their
// outputs ((n, n) keeps the straight path, (n, 0) goes nowhere); an output
// fed more than once takes the highest level. No pairs at all means every
// channel passes straight through.
// Every edit takes an editor, the handler whose chain holds the window's undo
// queue (null: no undo step), sets the modified flag and tells the listeners:
//   kind 0 the whole list changed (index -1), 1 a pair was inserted, 2 one
//   was removed, 3 a pair's input or output changed (the pair's index), 4 a
//   channel name changed (channel index 0-511), 5 the highlight changed (0).
// Pair-list undo steps hold the whole list before and after the edit; a
// replay hands the image back to Assign without an editor. Pair input,
// pair output and name edits of the same editor, index and field merge into
// one step when the caller asks for it.
// Undo step names come from the 'CST#' list "PATCHSET" (0-8).
// Main thread only: the engine never reads the set; the window copies the
// pairs to the driver after every change.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/dmx/patch_pairs.h"
#include "foundation/containers/array.h"
#include "foundation/res/str_list_res.h"
#include "foundation/text/lstr.h"

class CUndoStrm;
class LHandler;

inline constexpr char kPatchSetLabels[] = "PATCHSET";

class CPatchSet {
 public:
  enum Notice : uint32_t {
    kListChanged = 0,
    kPairInserted = 1,
    kPairRemoved = 2,
    kPairChanged = 3,
    kNameChanged = 4,
    kHighlightChanged = 5,
  };
  // The side of a highlighted channel.
  enum Side : uint8_t { kOutputSide = 0, kInputSide = 1 };
  // Indexes of the undo-step names in "PATCHSET".
  enum Label : uint32_t {
    kLabelSetPairs = 0,
    kLabelSort = 1,
    kLabelInsert = 2,
    kLabelRemove = 3,
    kLabelStraight = 4,
    kLabelDisconnect = 5,
    kLabelNeedless = 6,
    kLabelReverse = 7,
    kLabelName = 8,
  };
  static constexpr uint32_t kChannels = CPatchPairList::kMaxSlot;
  static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

  using Listener = void (*)(void* context, uint32_t kind, uint32_t index);

  CPatchSet();
  ~CPatchSet();
  CPatchSet(const CPatchSet&) = delete;
  CPatchSet& operator=(const CPatchSet&) = delete;

  // ---- Reading ----
  const CPatchPairList& Pairs() const noexcept { return m_pairs; }
  uint32_t PairCount() const noexcept { return m_pairs.Count(); }
  // The pair at `index`, or (0, 0) past the end.
  SPatchPair Pair(uint32_t index) const noexcept;
  // The name of channel index 0-511 (channel 1 is index 0); "" above 511.
  const LStr& ChannelName(uint32_t index) const noexcept;
  bool IsModified() const noexcept { return m_modified; }
  // The window clears it after a save and after reading a document.
  void SetModified(bool modified) noexcept { m_modified = modified; }

  // ---- Pair-list edits (each one undo step named by its label) ----
  // Replaces the list with a copy of `pairs` [kLabelSetPairs]; kind 0.
  void Assign(LHandler* editor, const CPatchPairList& pairs);
  // By (input, output) and by (output, input) [kLabelSort]; kind 0.
  void SortByInput(LHandler* editor);
  void SortByOutput(LHandler* editor);
  // At min(index, count) through the pair list's checks [kLabelInsert];
  // kind 1. False when the pair was refused (nothing changes then).
  bool InsertPair(LHandler* editor, uint32_t index, SPatchPair pair);
  // Nothing when `index` is not below the count [kLabelRemove]; kind 2.
  void RemovePair(LHandler* editor, uint32_t index);
  // Nothing when the index is out of range or the value is unchanged
  // [kLabelSetPairs]; kind 3. Callers pass inputs 1-512 and outputs 0-512.
  void SetPairIn(LHandler* editor, uint32_t index, uint16_t input, bool merge);
  void SetPairOut(LHandler* editor, uint32_t index, uint16_t output, bool merge);
  // Empties the list: every channel passes straight [kLabelStraight]; kind 0.
  void MakeStraight(LHandler* editor);
  // (1, 0) .. (512, 0): nothing passes [kLabelDisconnect]; kind 0.
  void DisconnectAll(LHandler* editor);
  // The pair list's Normalise [kLabelNeedless]; kind 0.
  void RemoveNeedless(LHandler* editor);
  // Every cable i -> o becomes o -> i; a former output keeps its straight
  // path where it had one. One undo step [kLabelReverse]; kind 0.
  void ReverseDirection(LHandler* editor);

  // ---- Names ----
  // Nothing for an index above 511 or an unchanged name [kLabelName]; kind 4.
  void SetName(LHandler* editor, uint32_t index, std::string_view name, bool merge);
  // Empties the pairs and every name with no undo step (kind 4 for each
  // channel that had a name, then kind 0) and forgets the merge state; the
  // modified flag is left alone. Reading a document begins with it.
  void Clear();

  // ---- Highlight (no undo step, the modified flag untouched) ----
  // Each sets its flag with the channel (1-512, 0 none) and side, and tells
  // kind 5 unless the flag was already set with the same side and channel.
  void SetHighlight(Side side, uint16_t channel);        // click
  void SetSecondHighlight(Side side, uint16_t channel);  // focus
  void SetThirdHighlight(Side side, uint16_t channel);   // hover
  // Each clears its flag and tells kind 5, unless it was clear.
  void ClearHighlight();
  void ClearSecondHighlight();
  void ClearThirdHighlight();
  uint16_t HighlightChannel() const noexcept { return m_highlight_channel; }
  Side HighlightSide() const noexcept { return m_highlight_side; }
  bool IsClickHighlight() const noexcept { return m_click_highlight; }
  bool IsFocusHighlight() const noexcept { return m_focus_highlight; }
  bool IsHoverHighlight() const noexcept { return m_hover_highlight; }
  bool HasHighlight() const noexcept { return m_click_highlight || m_focus_highlight || m_hover_highlight; }

  // ---- Listeners ----
  // A listener may remove itself (or others) while it is being told.
  void AddListener(void* context, Listener listener);
  void RemoveListener(void* context, Listener listener);

  // The pairs reversed as ReverseDirection does it, without the removal of
  // needless pairs before and after (exposed for the views' previews).
  static void ReversedPairs(const CPatchPairList& from, CPatchPairList& to);

 private:
  enum EditKind : uint8_t { kEditNone = 255, kEditInput = 1, kEditOutput = 2, kEditName = 3 };

  void Notify(uint32_t kind, uint32_t index);
  LStr Label(uint32_t label) const;
  // Replaces the list with `after` as one undo step named `label`; kind 0.
  void ReplaceAll(LHandler* editor, uint32_t label, const CPatchPairList& after);
  // One undo step holding the list images before and after an edit.
  // `field` is kEditInput or kEditOutput for a pair-field edit (merge asks
  // to join the previous step of that field), else kEditNone.
  void RecordImages(LHandler* editor, uint32_t label, const CPatchPairList& before, EditKind field,
                    bool merge);
  bool MergesWith(LHandler* editor, uint32_t index, EditKind kind, bool merge);
  void SetHighlightFlag(bool& flag, Side side, uint16_t channel);
  void ClearHighlightFlag(bool& flag);
  static void WriteImage(CUndoStrm& stream, const CPatchPairList& pairs);
  static bool ReadImage(CUndoStrm& stream, bool redo, CPatchPairList& image);
  static uint32_t PairsRestore();
  static uint32_t NameRestore();
  static void RestorePairs(uint64_t context, CUndoStrm& stream, bool redo);
  static void RestoreName(uint64_t context, CUndoStrm& stream, bool redo);
  static CPatchSet* FromId(uint64_t id);

  uint64_t m_id = 0;
  LStrListResRef m_labels;
  CPatchPairList m_pairs;
  std::array<LStr, kChannels> m_names;
  LListenerArray<Listener> m_listeners;
  // Merge state of pair-field and name edits.
  LHandler* m_last_editor = nullptr;
  uint32_t m_last_index = kNoIndex;
  EditKind m_last_kind = kEditNone;
  bool m_modified = false;
  uint16_t m_highlight_channel = 0;
  Side m_highlight_side = kOutputSide;
  bool m_click_highlight = false;
  bool m_focus_highlight = false;
  bool m_hover_highlight = false;
};
