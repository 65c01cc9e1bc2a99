/*
 * Holds the pair list, the channel names and the shared highlight, and tells listeners what
 * changed. Whole-list edits build the new list apart and pass it to ReplaceAll; insert, remove and
 * single-field edits change the list in place. Either way the old list is copied first, then the
 * change is made, the undo step written and the listeners told last. Undo steps carry the set's
 * id, through which a replay finds the live set and applies the stored state with a null editor,
 * so that replaying records nothing new.
 */
#include "sequencing/patchbay/patch_set.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "foundation/records/undo_strm.h"

namespace {

// Live sets by id: undo records name their set by id, never by pointer.
struct SetRegistry {
  std::mutex mutex;
  std::unordered_map<uint64_t, CPatchSet*> live;
  // Only counts up, so a record of a destroyed set finds nothing rather than a newer set.
  uint64_t next = 1;
};

SetRegistry& Sets() {
  static SetRegistry registry;
  return registry;
}

// The low bits of a record's context tell what it holds, so that a merge
// only ever reopens a record of the same field.
constexpr uint32_t kContextBits = 8;
// The set's id sits above these 8 bits: a name edit in set 3 gives 3 * 256 + 3 = 771, and 771 >> 8
// gives back 3.
constexpr uint64_t kContextImages = 0;
constexpr uint64_t kContextInput = 1;
constexpr uint64_t kContextOutput = 2;
constexpr uint64_t kContextName = 3;

// Most pairs an undo image may claim (a list holds far fewer in practice).
constexpr uint32_t kMaxImagePairs = 1u << 20;

}  // namespace

CPatchSet::CPatchSet() {
  m_labels.Open(kPatchSetLabels, nullptr, kResTypeStrings);
  SetRegistry& registry = Sets();
  std::lock_guard guard(registry.mutex);
  m_id = registry.next++;
  registry.live.emplace(m_id, this);
}

CPatchSet::~CPatchSet() {
  SetRegistry& registry = Sets();
  std::lock_guard guard(registry.mutex);
  registry.live.erase(m_id);
}

CPatchSet* CPatchSet::FromId(uint64_t id) {
  SetRegistry& registry = Sets();
  std::lock_guard guard(registry.mutex);
  const auto found = registry.live.find(id);
  return found == registry.live.end() ? nullptr : found->second;
}

SPatchPair CPatchSet::Pair(uint32_t index) const noexcept {
  const SPatchPair* pair = m_pairs.At(index);
  return pair ? *pair : SPatchPair{};
}

const LStr& CPatchSet::ChannelName(uint32_t index) const noexcept {
  // The result is a reference, so the out-of-range case needs an object that outlives the call.
  static const LStr empty;
  return index < kChannels ? m_names[index] : empty;
}

LStr CPatchSet::Label(uint32_t label) const { return m_labels.GetString(label); }

void CPatchSet::Notify(uint32_t kind, uint32_t index) {
  LArrayCursor<Listener> cursor(m_listeners);
  LListener<Listener> entry;
  while (cursor.Next(entry)) entry.callback(entry.context, kind, index);
}

void CPatchSet::AddListener(void* context, Listener listener) { m_listeners.Add(context, listener); }

void CPatchSet::RemoveListener(void* context, Listener listener) { m_listeners.Remove(context, listener); }

// ---- Undo ---------------------------------------------------------------------

uint32_t CPatchSet::PairsRestore() {
  // A static local, so the function is registered once, on first use, and all sets share the
  // index.
  static const uint32_t index = CUndoStrm::RegisterRestore(&CPatchSet::RestorePairs);
  return index;
}

uint32_t CPatchSet::NameRestore() {
  static const uint32_t index = CUndoStrm::RegisterRestore(&CPatchSet::RestoreName);
  return index;
}

// The count stands on both sides of the pairs because an image is read from either end: redo meets
// the first count first, undo pops the last one first. Two pairs are stored as 2, pair, pair, 2,
// and an empty list as 0, 0.
void CPatchSet::WriteImage(CUndoStrm& stream, const CPatchPairList& pairs) {
  const uint32_t count = pairs.Count();
  stream.WriteU32(count);
  if (count > 0) {
    stream.WriteBytes({reinterpret_cast<const uint8_t*>(pairs.Data()), size_t{count} * sizeof(SPatchPair)});
  }
  stream.WriteU32(count);
}

// Reads one image forwards (redo) or backwards (undo) into `image`.
bool CPatchSet::ReadImage(CUndoStrm& stream, bool redo, CPatchPairList& image) {
  const uint32_t count = redo ? stream.ReadU32() : stream.PopU32();
  // Checked before room is made, so a damaged count cannot ask for a huge list.
  if (stream.Failed() || count > kMaxImagePairs) return false;
  image.RemoveAll();
  if (count > 0) {
    // The pairs were checked when they were recorded; they are taken as they are.
    if (!image.InsertN(0, count, nullptr)) return false;
    const size_t bytes = size_t{count} * sizeof(SPatchPair);
    if (!(redo ? stream.Read(image.Data(), bytes) : stream.Pop(image.Data(), bytes))) return false;
  }
  // The count at the other end has to agree, or the bytes between were not a whole image. On
  // false, `image` may be partly filled, and RestorePairs drops it.
  const uint32_t again = redo ? stream.ReadU32() : stream.PopU32();
  return !stream.Failed() && again == count;
}

// Notes the edit even when `merge` is false, so the first edit of a run opens a step and later
// ones can join it. The index has to be compared here because a record's context holds only the
// set and the field: without it, names typed for two channels in turn could end up in one step.
bool CPatchSet::MergesWith(LHandler* editor, uint32_t index, EditKind kind, bool merge) {
  const bool same = m_last_editor == editor && m_last_index == index && m_last_kind == kind;
  m_last_editor = editor;
  m_last_index = index;
  m_last_kind = kind;
  return merge && same;
}

// Has to be called after the edit, since the second image is taken from m_pairs as it stands.
// Merged changes of an output from 1 to 2 and on to 3 leave one step, with 1 in its first image
// and 3 in its second.
void CPatchSet::RecordImages(LHandler* editor, uint32_t label, const CPatchPairList& before, EditKind field,
                             bool merge) {
  if (!editor) return;
  // kEditInput and kEditOutput serve as the low bits directly; kEditNone is turned into
  // kContextImages.
  const uint64_t context = m_id << kContextBits | (field == kEditNone ? kContextImages : uint64_t{field});
  CUndoStrm step(editor, context, PairsRestore(), Label(label).View(), CUndoStrm::kGroupNone,
                 merge ? CUndoStrm::kMergeContinue : CUndoStrm::kMergeNone);
  WriteImage(step, before);  // passed over when a merged step is reopened: its first image stays
  step.ClearSkip();
  WriteImage(step, m_pairs);
}

void CPatchSet::RestorePairs(uint64_t context, CUndoStrm& stream, bool redo) {
  CPatchSet* set = FromId(context >> kContextBits);
  if (!set) return;
  // The image applied is the one read second: the image after forwards, the
  // image before backwards.
  CPatchPairList image;
  // ReadImage empties `image` before filling it, so nothing of the first image remains after the
  // second call. If either call fails, the set is left untouched.
  if (!ReadImage(stream, redo, image) || !ReadImage(stream, redo, image)) return;
  set->Assign(nullptr, image);
}

void CPatchSet::RestoreName(uint64_t context, CUndoStrm& stream, bool redo) {
  CPatchSet* set = FromId(context >> kContextBits);
  if (!set) return;
  // Redo reads the fields as SetName wrote them: index, old name, new name. Undo pops them the
  // other way round, and the name it does not need still has to be taken off to reach the others.
  if (redo) {
    const uint16_t index = stream.ReadU16();
    (void)stream.ReadString();
    const LStr after = stream.ReadString();
    if (!stream.Failed()) set->SetName(nullptr, index, after.View(), false);
  } else {
    (void)stream.PopString();
    const LStr before = stream.PopString();
    const uint16_t index = stream.PopU16();
    if (!stream.Failed()) set->SetName(nullptr, index, before.View(), false);
  }
}

// ---- Pair-list edits --------------------------------------------------------------

void CPatchSet::ReplaceAll(LHandler* editor, uint32_t label, const CPatchPairList& after) {
  CPatchPairList before;
  if (editor) before.Assign(m_pairs);
  // When the copy fails the list is emptied, so that no partly copied list stays in use.
  if (!m_pairs.Assign(after)) m_pairs.RemoveAll();
  m_modified = true;
  RecordImages(editor, label, before, kEditNone, false);
  Notify(kListChanged, kNoIndex);
}

void CPatchSet::Assign(LHandler* editor, const CPatchPairList& pairs) { ReplaceAll(editor, kLabelSetPairs, pairs); }

void CPatchSet::SortByInput(LHandler* editor) {
  // Sorted in a copy, because ReplaceAll still needs the unsorted m_pairs for the image before.
  CPatchPairList sorted(m_pairs);
  sorted.SortByInput();
  ReplaceAll(editor, kLabelSort, sorted);
}

void CPatchSet::SortByOutput(LHandler* editor) {
  CPatchPairList sorted(m_pairs);
  sorted.SortByOutput();
  ReplaceAll(editor, kLabelSort, sorted);
}

bool CPatchSet::InsertPair(LHandler* editor, uint32_t index, SPatchPair pair) {
  CPatchPairList before;
  if (editor) before.Assign(m_pairs);
  // Clamped up front so that the listeners get the real place: with 3 pairs, index 10 becomes 3,
  // the end.
  index = std::min(index, m_pairs.Count());
  if (!m_pairs.InsertPair(index, pair)) return false;
  m_modified = true;
  RecordImages(editor, kLabelInsert, before, kEditNone, false);
  Notify(kPairInserted, index);
  return true;
}

void CPatchSet::RemovePair(LHandler* editor, uint32_t index) {
  if (index >= m_pairs.Count()) return;
  CPatchPairList before;
  if (editor) before.Assign(m_pairs);
  m_pairs.Remove(index);
  m_modified = true;
  RecordImages(editor, kLabelRemove, before, kEditNone, false);
  Notify(kPairRemoved, index);
}

void CPatchSet::SetPairIn(LHandler* editor, uint32_t index, uint16_t input, bool merge) {
  SPatchPair* pair = m_pairs.At(index);
  if (!pair || pair->input == input) return;
  CPatchPairList before;
  if (editor) before.Assign(m_pairs);
  // Written straight into the list without the checks that InsertPair applies, so the range is up
  // to the caller.
  pair->input = input;
  m_modified = true;
  RecordImages(editor, kLabelSetPairs, before, kEditInput, MergesWith(editor, index, kEditInput, merge));
  Notify(kPairChanged, index);
}

void CPatchSet::SetPairOut(LHandler* editor, uint32_t index, uint16_t output, bool merge) {
  SPatchPair* pair = m_pairs.At(index);
  if (!pair || pair->output == output) return;
  CPatchPairList before;
  if (editor) before.Assign(m_pairs);
  pair->output = output;
  m_modified = true;
  // The field is part of the match, so changing a pair's input and then its output gives two steps
  // even when `merge` is true.
  RecordImages(editor, kLabelSetPairs, before, kEditOutput, MergesWith(editor, index, kEditOutput, merge));
  Notify(kPairChanged, index);
}

void CPatchSet::MakeStraight(LHandler* editor) { ReplaceAll(editor, kLabelStraight, CPatchPairList()); }

void CPatchSet::DisconnectAll(LHandler* editor) {
  CPatchPairList none;
  none.Reserve(kChannels);
  // An input without pairs would pass straight through, so cutting everything takes an explicit
  // (n, 0) for each channel.
  for (uint16_t channel = 1; channel <= kChannels; ++channel) none.AddPair({channel, 0});
  ReplaceAll(editor, kLabelDisconnect, none);
}

void CPatchSet::RemoveNeedless(LHandler* editor) {
  CPatchPairList needed(m_pairs);
  needed.Normalise();
  ReplaceAll(editor, kLabelNeedless, needed);
}

// From the single pair (1, 2) come (2, 1), the turned cable; (1, 0), which gives 1 a pair so that
// it does not pass straight; and (2, 2), because 2 was the input of no pair and so fed output 2
// itself. `to` is emptied first and therefore must not be the same list as `from`.
void CPatchSet::ReversedPairs(const CPatchPairList& from, CPatchPairList& to) {
  to.RemoveAll();
  std::array<bool, kChannels + 1> is_input{};
  for (const SPatchPair& pair : from) {
    if (pair.input <= kChannels) is_input[pair.input] = true;
  }
  for (const SPatchPair& pair : from) {
    // An output of 0 has no cable to turn. The last AddPair is then offered (0, 0), which the pair
    // checks refuse.
    if (pair.output != 0) to.AddPair({pair.output, pair.input});
    to.AddPair({pair.input, 0});
    if (pair.output <= kChannels && !is_input[pair.output]) to.AddPair({pair.output, pair.output});
  }
}

void CPatchSet::ReverseDirection(LHandler* editor) {
  CPatchPairList current(m_pairs);
  // Needless pairs go first so that they are not turned into cables, and again afterwards because
  // ReversedPairs adds (n, 0) and (n, n) pairs that may not be needed.
  current.Normalise();
  CPatchPairList reversed;
  ReversedPairs(current, reversed);
  reversed.Normalise();
  ReplaceAll(editor, kLabelReverse, reversed);
}

// ---- Names ------------------------------------------------------------------------

void CPatchSet::SetName(LHandler* editor, uint32_t index, std::string_view name, bool merge) {
  if (index >= kChannels) return;
  // A name ends at its first NUL, as it is stored in documents and undo steps.
  name = name.substr(0, name.find('\0'));
  // Compared after the cut at the NUL, so a name that differs only behind it makes no step and no
  // notice.
  if (m_names[index].View() == name) return;
  const LStr before = m_names[index];
  m_names[index] = LStr(name);
  m_modified = true;
  // Worked out without an editor too, so that such an edit ends a run of merges.
  const bool merged = MergesWith(editor, index, kEditName, merge);
  if (editor) {
    CUndoStrm step(editor, m_id << kContextBits | kContextName, NameRestore(), Label(kLabelName).View(),
                   CUndoStrm::kGroupNone, merged ? CUndoStrm::kMergeContinue : CUndoStrm::kMergeNone);
    // Also passed over when the step is reopened, which is right because MergesWith lets only the
    // same index continue.
    step.WriteU16(static_cast<uint16_t>(index));
    step.WriteString(before.View());  // passed over when the step is reopened: its first name stays
    step.ClearSkip();
    step.WriteString(name);
  }
  Notify(kNameChanged, index);
}

void CPatchSet::Clear() {
  m_pairs.RemoveAll();
  for (uint32_t index = 0; index < kChannels; ++index) {
    if (m_names[index].IsEmpty()) continue;
    m_names[index].SetEmpty();
    Notify(kNameChanged, index);
  }
  // Otherwise the first edit after a load could count as the continuation of one made before it.
  m_last_editor = nullptr;
  m_last_index = kNoIndex;
  m_last_kind = kEditNone;
  Notify(kListChanged, kNoIndex);
}

// ---- Highlight ----------------------------------------------------------------------

void CPatchSet::SetHighlightFlag(bool& flag, Side side, uint16_t channel) {
  // Side and channel are shared by the three flags, so the latest setter decides them for all. A
  // flag that was clear causes a notice even when the channel stays the same.
  if (flag && m_highlight_side == side && m_highlight_channel == channel) return;
  flag = true;
  m_highlight_side = side;
  m_highlight_channel = channel;
  Notify(kHighlightChanged, 0);
}

void CPatchSet::ClearHighlightFlag(bool& flag) {
  if (!flag) return;
  // Side and channel keep their last values, so HasHighlight has to be asked whether they still
  // count.
  flag = false;
  Notify(kHighlightChanged, 0);
}

void CPatchSet::SetHighlight(Side side, uint16_t channel) { SetHighlightFlag(m_click_highlight, side, channel); }
void CPatchSet::SetSecondHighlight(Side side, uint16_t channel) {
  SetHighlightFlag(m_focus_highlight, side, channel);
}
void CPatchSet::SetThirdHighlight(Side side, uint16_t channel) {
  SetHighlightFlag(m_hover_highlight, side, channel);
}
void CPatchSet::ClearHighlight() { ClearHighlightFlag(m_click_highlight); }
void CPatchSet::ClearSecondHighlight() { ClearHighlightFlag(m_focus_highlight); }
void CPatchSet::ClearThirdHighlight() { ClearHighlightFlag(m_hover_highlight); }
