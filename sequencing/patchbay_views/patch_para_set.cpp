/*
 * Mirrors the patch's pair list as rows, one per input, and turns edits of rows into edits of
 * pairs. Sync carries pairs to rows, changing m_rows step by step and notifying after each change.
 * Edits go the other way and, SetRowInput excepted, leave the rows to the next Sync: bulk edits
 * change a copy of the pairs and hand it to AssignPairsAsStep, single ones call the patch set. The
 * m_last_ fields remember the latest value edit, so that a following one of the same place can
 * merge with it.
 */
#include "sequencing/patchbay_views/patch_para_set.h"

#include <algorithm>
#include <array>

#include "sequencing/patchbay_views/patch_view_edit.h"

namespace {

// Context of the row-input step: equal contexts let a step reopen the
// previous one, so the row is part of it.
constexpr uint64_t kRowInputContext = 0x5042505200000000ull;  // "PBPR"
constexpr uint64_t kBulkContext = 0x5042504200000000ull;      // "PBPB"

// The pair-list index of the k-th pair of `input` with a non-zero output.
int32_t KthOutputPair(const CPatchPairList& pairs, uint16_t input, uint32_t k) noexcept {
  uint32_t seen = 0;
  for (uint32_t i = 0; i < pairs.Count(); ++i) {
    const SPatchPair& pair = pairs[i];
    if (pair.input != input || pair.output == 0) continue;
    // Compared before the increment, so k counts from 0. With pairs (3,5), (3,0), (3,7) and k = 1
    // the answer is index 2, as the pair to 0 is not counted.
    if (seen++ == k) return static_cast<int32_t>(i);
  }
  return CPatchParaSet::kNoPair;
}

uint32_t OutputsOf(const CPatchPairList& pairs, uint16_t input) noexcept {
  uint32_t count = 0;
  for (const SPatchPair& pair : pairs) count += pair.input == input && pair.output != 0 ? 1 : 0;
  return count;
}

// Removing the k-th output of `input` from a working list: a last output
// leaves the pair to 0 behind, so the input stays cut from its own channel.
void RemoveOutputFrom(CPatchPairList& pairs, uint16_t input, uint32_t k) {
  const int32_t index = KthOutputPair(pairs, input, k);
  if (index < 0) return;
  // Counted in the working list, so outputs already taken out by the same bulk edit are no longer
  // included.
  if (OutputsOf(pairs, input) == 1) {
    pairs[static_cast<uint32_t>(index)].output = 0;
  } else {
    pairs.Remove(static_cast<uint32_t>(index));
  }
}

}  // namespace

CPatchParaSet::CPatchParaSet(CPatchSet& set) : m_set(set) {
  m_labels.Open(kPatchParaSetLabels, nullptr, kResTypeStrings);
  Sync();
}

const CPatchParaSet::Row& CPatchParaSet::RowAt(uint32_t row) const noexcept {
  static const Row none;
  return row < m_rows.size() ? m_rows[row] : none;
}

int32_t CPatchParaSet::FindRow(uint16_t input) const noexcept {
  for (size_t row = 0; row < m_rows.size(); ++row) {
    if (m_rows[row].input == input) return static_cast<int32_t>(row);
  }
  return -1;
}

uint32_t CPatchParaSet::MaxOutputs() const noexcept {
  size_t most = 0;
  for (const Row& row : m_rows) most = std::max(most, row.outputs.size());
  return static_cast<uint32_t>(most);
}

void CPatchParaSet::Notify(uint32_t kind, uint32_t row, uint32_t k) {
  LArrayCursor<Listener> cursor(m_listeners);
  LListener<Listener> entry;
  while (cursor.Next(entry)) entry.callback(entry.context, kind, row, k);
}

void CPatchParaSet::AddListener(void* context, Listener listener) { m_listeners.Add(context, listener); }

void CPatchParaSet::RemoveListener(void* context, Listener listener) { m_listeners.Remove(context, listener); }

uint32_t CPatchParaSet::OutputCount(uint16_t input) const noexcept { return OutputsOf(m_set.Pairs(), input); }

void CPatchParaSet::Sync() {
  const CPatchPairList& pairs = m_set.Pairs();
  std::array<bool, CPatchPairList::kMaxSlot + 1> has_pair{};
  for (const SPatchPair& pair : pairs) {
    if (CPatchPairList::IsSlot(pair.input)) has_pair[pair.input] = true;
  }
  // 1. Rows whose input lost its last pair go, from the last.
  for (size_t row = m_rows.size(); row-- > 0;) {
    if (has_pair[m_rows[row].input]) continue;
    // Going backwards keeps the numbers of the rows still to be checked. The row is gone before
    // the listeners hear of it.
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
    Notify(kRowRemoved, static_cast<uint32_t>(row), 0);
  }
  // 2. New inputs join at the end, in pair-list order.
  std::array<int32_t, CPatchPairList::kMaxSlot + 1> row_of;
  row_of.fill(-1);
  // Built only after the removals, which shift the row numbers.
  for (size_t row = 0; row < m_rows.size(); ++row) row_of[m_rows[row].input] = static_cast<int32_t>(row);
  for (const SPatchPair& pair : pairs) {
    if (!CPatchPairList::IsSlot(pair.input) || row_of[pair.input] >= 0) continue;
    row_of[pair.input] = static_cast<int32_t>(m_rows.size());
    m_rows.push_back(Row{pair.input, {}});
    Notify(kRowAdded, static_cast<uint32_t>(m_rows.size() - 1), 0);
  }
  // 3. Each row's outputs follow its pairs.
  std::vector<std::vector<uint16_t>> wanted(m_rows.size());
  for (const SPatchPair& pair : pairs) {
    if (CPatchPairList::IsSlot(pair.input) && pair.output != 0) wanted[static_cast<size_t>(row_of[pair.input])].push_back(pair.output);
  }
  for (size_t row = 0; row < m_rows.size(); ++row) {
    std::vector<uint16_t>& outputs = m_rows[row].outputs;
    const std::vector<uint16_t>& target = wanted[row];
    // Compared position by position, so losing a front output is reported as changes and a cut:
    // {5, 7, 9} towards {7, 9} gives position 0 changed to 7, position 1 changed to 9, then a
    // removal with the new count 2.
    for (size_t k = 0; k < target.size(); ++k) {
      if (k < outputs.size()) {
        if (outputs[k] == target[k]) continue;
        outputs[k] = target[k];
        Notify(kOutputChanged, static_cast<uint32_t>(row), static_cast<uint32_t>(k));
      } else {
        outputs.push_back(target[k]);
        Notify(kOutputAdded, static_cast<uint32_t>(row), static_cast<uint32_t>(k));
      }
    }
    while (outputs.size() > target.size()) {
      outputs.pop_back();
      Notify(kOutputRemoved, static_cast<uint32_t>(row), static_cast<uint32_t>(outputs.size()));
    }
  }
}

int32_t CPatchParaSet::PairIndex(uint32_t row, uint32_t k) const noexcept {
  if (row >= m_rows.size()) return kNoPair;
  // Searches the current pairs, so after an edit k counts in the new list even when the rows have
  // not been synced.
  return KthOutputPair(m_set.Pairs(), m_rows[row].input, k);
}

void CPatchParaSet::RemoveRow(LHandler* editor, uint32_t row) {
  const uint32_t rows[] = {row};
  RemoveRows(editor, rows);
}

void CPatchParaSet::RemoveRows(LHandler* editor, std::span<const uint32_t> rows) {
  ForgetMerge();
  // Marked by input, so a row given twice counts once and one that does not exist is skipped.
  std::array<bool, CPatchPairList::kMaxSlot + 1> gone{};
  for (const uint32_t row : rows) {
    if (row < m_rows.size()) gone[m_rows[row].input] = true;
  }
  CPatchPairList pairs(m_set.Pairs());
  for (uint32_t i = pairs.Count(); i-- > 0;) {
    if (CPatchPairList::IsSlot(pairs[i].input) && gone[pairs[i].input]) pairs.Remove(i);
  }
  AssignPairsAsStep(m_set, editor, kBulkContext, LabelText(kLabelRemoveRows).View(), pairs, false);
}

void CPatchParaSet::SetRowInput(LHandler* editor, uint32_t row, uint16_t input) {
  if (row >= m_rows.size() || !CPatchPairList::IsSlot(input)) return;
  const uint16_t old_input = m_rows[row].input;
  // Returns before the merge memory is touched, so setting the same value again does not end a
  // run.
  if (old_input == input) return;
  // Must be worked out before the next two lines overwrite what it compares.
  const bool merge = m_last_kind == EditKind::kRowInput && m_last_row == row;
  m_last_kind = EditKind::kRowInput;
  m_last_row = row;
  // The row takes the input before the pairs change, so Sync finds it under the new number instead
  // of removing it and adding a row at the end. If another row has the input, this one keeps the
  // old number, loses its pairs below and goes at the next Sync.
  if (FindRow(input) < 0) {
    m_rows[row].input = input;
    Notify(kRowInputChanged, row, 0);
  }
  CPatchPairList pairs(m_set.Pairs());
  for (SPatchPair& pair : pairs) {
    if (pair.input == old_input) pair.input = input;
  }
  // The low 32 bits of the constant are zero, leaving room for the row number.
  AssignPairsAsStep(m_set, editor, kRowInputContext | row, LabelText(kLabelRowInput).View(), pairs, merge);
}

void CPatchParaSet::InsertOutput(LHandler* editor, uint32_t row, uint32_t k, uint16_t output) {
  if (row >= m_rows.size()) return;
  ForgetMerge();
  const int32_t index = PairIndex(row, k);
  // Without a k-th output the pair goes to the end of the list, which is also the end of the row,
  // since rows follow list order.
  m_set.InsertPair(editor, index < 0 ? m_set.PairCount() : static_cast<uint32_t>(index),
                   SPatchPair{m_rows[row].input, output});
}

void CPatchParaSet::RemoveOutput(LHandler* editor, uint32_t row, uint32_t k) {
  const int32_t index = PairIndex(row, k);
  if (index < 0) return;
  ForgetMerge();
  if (OutputCount(m_rows[row].input) == 1) {
    m_set.SetPairOut(editor, static_cast<uint32_t>(index), 0, false);
  } else {
    m_set.RemovePair(editor, static_cast<uint32_t>(index));
  }
}

void CPatchParaSet::RemoveOutputs(LHandler* editor, std::span<const Place> places) {
  ForgetMerge();
  std::vector<Place> order(places.begin(), places.end());
  std::sort(order.begin(), order.end());
  CPatchPairList pairs(m_set.Pairs());
  // Backwards, so that a removal does not shift the positions still to come: taking 0 and 2 from
  // {4, 5, 6} first leaves {4, 5}, then {5}. Forwards, position 2 would no longer exist after the
  // first removal.
  for (auto place = order.rbegin(); place != order.rend(); ++place) {
    if (place->row < m_rows.size()) RemoveOutputFrom(pairs, m_rows[place->row].input, place->k);
  }
  AssignPairsAsStep(m_set, editor, kBulkContext, LabelText(kLabelRemoveOutputs).View(), pairs, false);
}

void CPatchParaSet::AddOwnOutputs(LHandler* editor, std::span<const uint32_t> rows) {
  ForgetMerge();
  CPatchPairList pairs(m_set.Pairs());
  for (const uint32_t row : rows) {
    if (row < m_rows.size()) pairs.AddPair(SPatchPair{m_rows[row].input, m_rows[row].input});
  }
  AssignPairsAsStep(m_set, editor, kBulkContext, LabelText(kLabelAddOutput).View(), pairs, false);
}

void CPatchParaSet::DuplicateOutputs(LHandler* editor, std::span<const Place> places) {
  ForgetMerge();
  std::vector<Place> order(places.begin(), places.end());
  std::sort(order.begin(), order.end());
  CPatchPairList pairs(m_set.Pairs());
  // From the last place backwards, so the places before stay where they are.
  for (auto place = order.rbegin(); place != order.rend(); ++place) {
    if (place->row >= m_rows.size()) continue;
    const uint16_t input = m_rows[place->row].input;
    const int32_t index = KthOutputPair(pairs, input, place->k);
    if (index < 0) continue;
    const uint16_t output = pairs[static_cast<uint32_t>(index)].output;
    // The copy goes just before the row's next output, past pairs of other inputs in between:
    // duplicating the first pair of (2,8), (3,1), (2,9) gives (2,8), (3,1), (2,8), (2,9), so the
    // row shows 8, 8, 9.
    const int32_t next = KthOutputPair(pairs, input, place->k + 1);
    pairs.InsertPair(next < 0 ? pairs.Count() : static_cast<uint32_t>(next), SPatchPair{input, output});
  }
  AssignPairsAsStep(m_set, editor, kBulkContext, LabelText(kLabelDuplicateOutputs).View(), pairs, false);
}

void CPatchParaSet::SetOutput(LHandler* editor, uint32_t row, uint32_t k, uint16_t output) {
  const int32_t index = PairIndex(row, k);
  if (index < 0 || !CPatchPairList::IsSlot(output)) return;
  // Merges only with a preceding SetOutput of the same row and position; ForgetMerge in the other
  // edits, or a SetRowInput, breaks the run.
  const bool merge = m_last_kind == EditKind::kOutput && m_last_row == row && m_last_k == k;
  m_last_kind = EditKind::kOutput;
  m_last_row = row;
  m_last_k = k;
  m_set.SetPairOut(editor, static_cast<uint32_t>(index), output, merge);
}

void CPatchParaSet::SortOutputs(LHandler* editor) {
  ForgetMerge();
  CPatchPairList pairs(m_set.Pairs());
  // Each input's pairs keep their places in the list; their outputs are
  // written back in ascending order. The pairs decide, not the rows, which
  // may wait for their next Sync.
  std::array<std::vector<uint32_t>, CPatchPairList::kMaxSlot + 1> places;
  for (uint32_t i = 0; i < pairs.Count(); ++i) {
    if (CPatchPairList::IsSlot(pairs[i].input) && pairs[i].output != 0) places[pairs[i].input].push_back(i);
  }
  std::vector<uint16_t> outputs;
  for (const std::vector<uint32_t>& input_places : places) {
    if (input_places.size() < 2) continue;
    outputs.clear();
    for (const uint32_t i : input_places) outputs.push_back(pairs[i].output);
    std::stable_sort(outputs.begin(), outputs.end());
    // With (1,9), (2,4), (1,3) input 1 owns places 0 and 2 and gets 3 and 9 back: (1,3), (2,4),
    // (1,9).
    for (size_t k = 0; k < input_places.size(); ++k) pairs[input_places[k]].output = outputs[k];
  }
  AssignPairsAsStep(m_set, editor, kBulkContext, LabelText(kLabelSortOutputs).View(), pairs, false);
}
