// The parallel set: the patch seen one input at a time, the model of the
// Patch bay's parallel view. A row exists for every channel that is the
// input of at least one pair; it holds the non-zero outputs of that input's
// pairs in pair-list order, so a pair (n, 0) gives row n with no outputs.
// Sync brings the rows in line with the patch set: rows whose input has no
// pair go, inputs seen for the first time join at the end (rows keep their
// places), then each row's outputs are replaced, appended or cut to match.
// Edits go through the patch set with undo steps named from the 'CST#' list
// "PBPARASET"; the set's own notifications tell its views what Sync changed:
//   kind 0 row added (row, 0), 1 row removed (former row, 0), 2 output added
//   (row, position), 3 output removed (row, the row's new output count),
//   4 a row's input changed (row, 0), 5 an output changed (row, position).
// Main thread only, like the patch set it reads.
#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/containers/array.h"
#include "foundation/res/str_list_res.h"
#include "foundation/text/lstr.h"
#include "sequencing/patchbay/patch_set.h"

class LHandler;

inline constexpr char kPatchParaSetLabels[] = "PBPARASET";

class CPatchParaSet {
 public:
  enum Notice : uint32_t {
    kRowAdded = 0,
    kRowRemoved = 1,
    kOutputAdded = 2,
    kOutputRemoved = 3,
    kRowInputChanged = 4,
    kOutputChanged = 5,
  };
  // Indexes of the undo-step names in "PBPARASET".
  enum Label : uint32_t {
    kLabelAddOutput = 0,
    kLabelDuplicateOutputs = 1,
    kLabelRemoveRows = 2,
    kLabelRemoveOutputs = 3,
    kLabelRowInput = 4,
    kLabelOutput = 5,
    kLabelSortOutputs = 6,
  };
  static constexpr int32_t kNoPair = -1;

  struct Row {
    uint16_t input = 0;
    std::vector<uint16_t> outputs;
  };

  using Listener = void (*)(void* context, uint32_t kind, uint32_t row, uint32_t k);

  // Reads `set`, which must outlive it; synchronised once.
  explicit CPatchParaSet(CPatchSet& set);
  CPatchParaSet(const CPatchParaSet&) = delete;
  CPatchParaSet& operator=(const CPatchParaSet&) = delete;

  CPatchSet& Set() const noexcept { return m_set; }
  uint32_t RowCount() const noexcept { return static_cast<uint32_t>(m_rows.size()); }
  // Row `row`; an empty row (input 0) past the end.
  const Row& RowAt(uint32_t row) const noexcept;
  // The row showing `input`, or -1.
  int32_t FindRow(uint16_t input) const noexcept;
  // The largest output count of all rows.
  uint32_t MaxOutputs() const noexcept;
  // The undo-step name `label`.
  LStr LabelText(uint32_t label) const { return m_labels.GetString(label); }

  void Sync();

  // The patch-set index of the k-th pair, in list order, whose input is the
  // row's and whose output is not 0; -1 when the row or position does not
  // exist.
  int32_t PairIndex(uint32_t row, uint32_t k) const noexcept;

  // ---- Edits (`editor` finds the undo queue; null records nothing) ----
  // A row and an output position in it.
  struct Place {
    uint32_t row = 0;
    uint32_t k = 0;
    friend auto operator<=>(const Place&, const Place&) = default;
  };

  // Removes every pair of the row's input as one step.
  void RemoveRow(LHandler* editor, uint32_t row);
  // The same for several rows, as one step.
  void RemoveRows(LHandler* editor, std::span<const uint32_t> rows);
  // Moves every pair of the row's input to `input` (1-512; nothing when
  // unchanged) as one step; consecutive changes of one row's input merge.
  // When no other row has `input` the row takes it at once (kind 4); else
  // the next Sync merges the two rows.
  void SetRowInput(LHandler* editor, uint32_t row, uint16_t input);
  // Inserts (row input, output) before the row's k-th output, or at the end
  // of the pair list when there is none.
  void InsertOutput(LHandler* editor, uint32_t row, uint32_t k, uint16_t output);
  // Removes the row's k-th output; a row's only output becomes 0 instead,
  // so the input stays disconnected rather than straight.
  void RemoveOutput(LHandler* editor, uint32_t row, uint32_t k);
  // Several outputs as one step, visited from the last place backwards (so
  // the last two outputs of a row leave its pair to 0).
  void RemoveOutputs(LHandler* editor, std::span<const Place> places);
  // Gives each row a new output, its own input, at its end, as one step.
  void AddOwnOutputs(LHandler* editor, std::span<const uint32_t> rows);
  // Duplicates each output right after itself, as one step.
  void DuplicateOutputs(LHandler* editor, std::span<const Place> places);
  // Sets the row's k-th output (1-512); consecutive edits of one position
  // merge.
  void SetOutput(LHandler* editor, uint32_t row, uint32_t k, uint16_t output);
  // Sorts the outputs of every row ascending, within the same pairs, as one
  // step.
  void SortOutputs(LHandler* editor);

  void AddListener(void* context, Listener listener);
  void RemoveListener(void* context, Listener listener);

 private:
  enum class EditKind : uint8_t { kNone = 0, kRowInput = 1, kOutput = 2 };

  void Notify(uint32_t kind, uint32_t row, uint32_t k);
  void ForgetMerge() noexcept { m_last_kind = EditKind::kNone; }
  // The non-zero outputs of `input`'s pairs, in list order.
  uint32_t OutputCount(uint16_t input) const noexcept;

  CPatchSet& m_set;
  LStrListResRef m_labels;
  std::vector<Row> m_rows;
  LListenerArray<Listener> m_listeners;
  EditKind m_last_kind = EditKind::kNone;
  uint32_t m_last_row = 0;
  uint32_t m_last_k = 0;
};
