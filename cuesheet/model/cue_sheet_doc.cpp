/*
 * Owns a sheet's root record and carries out the edits on its cues, operations, targets and
 * sequences. Cue indices refer to the list CurrentCueList picks, the main one or that of the
 * current sequence, so the same index means another cue once the current sequence changes. Edits
 * go through LRecRef with an undo handler, and the resulting changes come back through Notify,
 * which adds missing targets, keeps the document names parallel to the targets and lets the
 * current index follow its sequence. Edits made of several steps are bracketed in an undo group.
 */
#include "cuesheet/model/cue_sheet_doc.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "cuesheet/playback/cue_play_list.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/records/undo_strm.h"
#include "foundation/text/numbers.h"

namespace {

// Runs while the base class is being initialised, before the constructor's body, so the schemas
// have to be registered here.
LRecPtr NewSheetRoot() {
  RegisterCueSheetSchemas();
  return LRec::Create(&CueSheetSchema());
}

// Takes 64 bits so that a sum of a time and a shift can be passed in unclamped: -5 gives 0, and
// 86,400,000 gives 86,399,999.
int32_t ClampToDay(int64_t t) noexcept { return static_cast<int32_t>(std::clamp<int64_t>(t, 0, kCueDayMs - 1)); }

// An unnumbered cue gives no value here, so searches can skip it; CueNumberValue gives -1 instead,
// which sorts it ahead of numbers from 0 up.
std::optional<double> NumberOf(const LRec* cue) {
  const LStr text = cue->GetString(kCueNumber);
  if (text.IsEmpty()) return std::nullopt;
  return ScanDouble(text.View()).value;
}

bool InRange(int64_t index, uint32_t count) noexcept { return index >= 0 && index < count; }

// The name an operation that names no module stands for: its kind's name.
LStr KindModuleName(std::string_view type_key, const CModuleMgr* modules) {
  // With no module manager, or for a type key without a known kind, the key itself serves as the
  // name.
  const uint32_t kind = ModuleTypeFromName(type_key);
  return modules && kind != 0 ? modules->DefaultModuleName(kind) : LStr(type_key);
}

}  // namespace

// Type key and number have to match exactly; only the module name has some play. Two different
// names that are both filled in never match, and two empty ones do.
bool SameCueTarget(const SCueOpRef& a, const SCueOpRef& b, const CModuleMgr* modules) {
  if (a.number != b.number || a.type_key != b.type_key) return false;
  if (a.module_name == b.module_name) return true;
  // An empty name stands for the module carrying its kind's name (an
  // imported scene file's "" and a dragged "Console" reach the same Console).
  if (a.module_name.empty()) return b.module_name == KindModuleName(a.type_key, modules).View();
  if (b.module_name.empty()) return a.module_name == KindModuleName(b.type_key, modules).View();
  return false;
}

bool SameCueTarget(const LRec* a, const LRec* b, const CModuleMgr* modules) {
  if (!a || !b) return false;
  // The strings are held in locals because the references passed below only view their text.
  const LStr key_a = a->GetString(kCueOpTypeKey);
  const LStr name_a = a->GetString(kCueOpModuleName);
  const LStr key_b = b->GetString(kCueOpTypeKey);
  const LStr name_b = b->GetString(kCueOpModuleName);
  return SameCueTarget({key_a.View(), name_a.View(), a->GetI32(kCueOpNumber), {}},
                       {key_b.View(), name_b.View(), b->GetI32(kCueOpNumber), {}}, modules);
}

LStr CueTargetLabel(const LRec* operation, const CModuleMgr* modules) {
  if (!operation) return LStr();
  std::string label(operation->GetString(kCueOpModuleName).View());
  if (label.empty()) label = KindModuleName(operation->GetString(kCueOpTypeKey).View(), modules).ToString();
  label += " #";
  // Numbers are stored from 0 and shown from 1: module "Console" with number 0 reads "Console #1".
  label += FormatLong(static_cast<long>(operation->GetI32(kCueOpNumber)) + 1).View();
  return LStr(label);
}

double CueNumberValue(std::string_view text) { return text.empty() ? -1.0 : ScanDouble(text).value; }

// ---- CCueSheetDoc -----------------------------------------------------------

CCueSheetDoc::CCueSheetDoc(CModuleMgr* modules) : CRecNotifier(NewSheetRoot()), m_modules(modules) {
  if (m_modules) m_modules->AddListener(this, &CCueSheetDoc::OnModuleNote);
}

CCueSheetDoc::~CCueSheetDoc() {
  if (m_modules) m_modules->RemoveListener(this, &CCueSheetDoc::OnModuleNote);
}

// The note's other arguments are not looked at, so one renamed module document refreshes the names
// of all targets.
void CCueSheetDoc::OnModuleNote(void* context, uint32_t kind, uint32_t, uint32_t) {
  if (kind == static_cast<uint32_t>(CModuleNote::kDocNameChanged)) {
    static_cast<CCueSheetDoc*>(context)->RefreshTargetDocNames();
  }
}

// The result is a record and the field of it that holds the cues; edits need both. A current index
// of -1, or one past the last sequence, falls back to the root's main list. Without a root the
// record is null, which callers test for.
CCueSheetDoc::CueList CCueSheetDoc::CurrentCueList() const noexcept {
  const int32_t current = Root() ? Root()->GetI32(kCsCurrentSeq) : -1;
  if (LRec* sequence = SequenceAt(current)) return {sequence, kCsqCues};
  return {Root(), kCsCues};
}

uint32_t CCueSheetDoc::CueCount() const noexcept {
  const CueList list = CurrentCueList();
  return list.record ? list.record->ItemCount(list.field) : 0;
}

// The index is a signed 64-bit value, so -1 from a failed search and a large unsigned index both
// fail the range test and give null instead of wrapping around.
LRec* CCueSheetDoc::CueAt(int64_t index) const noexcept {
  const CueList list = CurrentCueList();
  if (!list.record || !InRange(index, list.record->ItemCount(list.field))) return nullptr;
  return list.record->Item(list.field, static_cast<uint32_t>(index));
}

LRecPtr CCueSheetDoc::NewCue() {
  RegisterCueSheetSchemas();
  return LRec::Create(&CueSchema());
}

LRecPtr CCueSheetDoc::NewOperation() { return LRec::Create(&CueOperationSchema()); }

LRecPtr CCueSheetDoc::NewOperation(std::string_view type_key, std::string_view module_name, int32_t number,
                                   std::string_view command) {
  LRecPtr operation = NewOperation();
  if (!operation) return nullptr;
  operation->SetStringRaw(kCueOpTypeKey, LStr(type_key));
  operation->SetStringRaw(kCueOpModuleName, LStr(module_name));
  operation->SetSlotRaw(kCueOpNumber, static_cast<uint32_t>(number));
  operation->SetStringRaw(kCueOpCommand, LStr(command));
  return operation;
}

uint32_t CCueSheetDoc::TargetCount() const noexcept { return Root() ? Root()->ItemCount(kCsTargets) : 0; }

LRec* CCueSheetDoc::TargetAt(int64_t index) const noexcept {
  return InRange(index, TargetCount()) ? Root()->Item(kCsTargets, static_cast<uint32_t>(index)) : nullptr;
}

// The names can be fewer than the targets, since FillTargetDocName adds entries only once there is
// a name to store; a missing entry reads as empty.
LStr CCueSheetDoc::TargetDocName(int64_t index) const {
  if (!Root() || !InRange(index, Root()->ItemCount(kCsTargetDocs))) return LStr();
  return Root()->StringItems(kCsTargetDocs)[static_cast<size_t>(index)];
}

LRec* CCueSheetDoc::Sequences() const noexcept { return Root() ? Root()->GetNested(kCsSequences) : nullptr; }

uint32_t CCueSheetDoc::SequenceCount() const noexcept {
  const LRec* sequences = Sequences();
  return sequences ? sequences->ItemCount(kCsqsSequences) : 0;
}

LRec* CCueSheetDoc::SequenceAt(int64_t index) const noexcept {
  if (!InRange(index, SequenceCount())) return nullptr;
  return Sequences()->Item(kCsqsSequences, static_cast<uint32_t>(index));
}

// The schema decides how the field is read, so one call serves byte and integer fields. Lists,
// strings and nested records give 0.
int32_t CCueSheetDoc::Param(CueSheetField field) const noexcept {
  if (!Root() || field >= Root()->FieldCount()) return 0;
  const LRecField& descriptor = Root()->Schema().Field(field);
  if (descriptor.type == LRecType::kU8) return Root()->GetU8(field);
  if (descriptor.type == LRecType::kI32) return Root()->GetI32(field);
  return 0;
}

void CCueSheetDoc::SetParam(LHandler* undo, CueSheetField field, int32_t value) {
  if (!Root() || field >= Root()->FieldCount()) return;
  const LRecField& descriptor = Root()->Schema().Field(field);
  if (descriptor.type == LRecType::kU8) LRecRef(Root()).SetU8(undo, field, static_cast<uint8_t>(value));
  if (descriptor.type == LRecType::kI32) LRecRef(Root()).SetI32(undo, field, value);
}

// ---- Finding ----------------------------------------------------------------

int32_t CCueSheetDoc::FindCueByNumber(std::string_view text) const {
  const uint32_t count = CueCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (CueAt(i)->GetString(kCueNumber) == text) return static_cast<int32_t>(i);
  }
  return -1;
}

// Empty means no key and finds nothing, so SetCueKey can clear a key without taking one from
// another unkeyed cue.
int32_t CCueSheetDoc::FindCueByKey(std::string_view text) const {
  if (text.empty()) return -1;
  const uint32_t count = CueCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (CueAt(i)->GetString(kCueKey) == text) return static_cast<int32_t>(i);
  }
  return -1;
}

// Binary search for the first cue later than t, or the cue count if there is none. It relies on
// the list being in time order. Times 0, 1000, 1000, 2000 with t = 1000 give 3, behind both equal
// cues.
uint32_t CCueSheetDoc::FindCueAfterTime(int32_t t) const noexcept {
  uint32_t lo = 0;
  uint32_t hi = CueCount();
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (CueAt(mid)->GetI32(kCueTime) <= t) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// ---- Numbering ----------------------------------------------------------------

LStr CCueSheetDoc::MakeCueNumber(int64_t index, std::string_view proposal) const {
  const uint32_t count = CueCount();
  const uint32_t place = static_cast<uint32_t>(std::clamp<int64_t>(index, 0, count));
  std::optional<double> before;
  for (uint32_t i = place; i-- > 0 && !before;) before = NumberOf(CueAt(i));
  std::optional<double> after;
  for (uint32_t i = place; i < count && !after; ++i) after = NumberOf(CueAt(i));
  // The callback reports numbers already used in the current list, compared as text.
  return ProposeNumberBetween(before, after, proposal,
                              [this](std::string_view candidate) { return FindCueByNumber(candidate) >= 0; });
}

void CCueSheetDoc::SetCueNumber(LHandler* undo, int64_t index, std::string_view text, bool trim_zeros) {
  if (LRec* cue = CueAt(index)) LRecRef(cue).SetString(undo, kCueNumber, NormalizeNumberText(text, trim_zeros));
}

// Numbers the half-open run [from, to) from the middle outward, so each half then has the new
// number as one of its bounds. From 1 to 4 the order is 2, 1, 3. Recursion ends on an empty run.
void CCueSheetDoc::FillRun(LHandler* undo, uint32_t from, uint32_t to) {
  if (from >= to) return;
  const uint32_t mid = (from + to) / 2;
  SetCueNumber(undo, mid, MakeCueNumber(mid, {}).View(), true);
  FillRun(undo, from, mid);
  FillRun(undo, mid + 1, to);
}

void CCueSheetDoc::FillCueNumbers(LHandler* undo, std::string_view action) {
  CUndoStrmGroup group(undo, action);
  const uint32_t count = CueCount();
  uint32_t start = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (CueAt(i)->GetString(kCueNumber).IsEmpty()) continue;
    // The run ends in front of a numbered cue, so it has an upper bound. Only cues before i are
    // written, which leaves the scan ahead undisturbed.
    FillRun(undo, start, i);
    start = i + 1;
  }
  // Cues behind the last numbered one have no upper bound and are numbered front to back, each
  // building on the one before. If no cue had a number, this covers the whole list.
  for (uint32_t i = start; i < count; ++i) SetCueNumber(undo, i, MakeCueNumber(i, {}).View(), true);
}

void CCueSheetDoc::NumberCuesByOrder(LHandler* undo, std::string_view action) {
  CUndoStrmGroup group(undo, action);
  const uint32_t count = CueCount();
  for (uint32_t i = 0; i < count; ++i) {
    LRecRef(CueAt(i)).SetString(undo, kCueNumber, LStr(FormatLong(static_cast<long>(i) + 1).View()));
  }
}

// The wanted order is worked out first on pointers, then the cues are moved one by one inside a
// single undo group. MoveCue goes through InsertCue, so a cue that lands between others can have
// its time fitted to them as well.
void CCueSheetDoc::SortCuesByNumber(LHandler* undo, std::string_view action) {
  const uint32_t count = CueCount();
  std::vector<std::pair<double, LRec*>> order;
  order.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    LRec* cue = CueAt(i);
    const double value = CueNumberValue(cue->GetString(kCueNumber).View());
    // Stable insertion: after the last earlier entry whose number is not greater.
    auto place = std::upper_bound(order.begin(), order.end(), value,
                                  [](double v, const auto& entry) { return v < entry.first; });
    order.insert(place, {value, cue});
  }
  CUndoStrmGroup group(undo, action);
  // Places before p are final, so a cue still out of place sits behind p and moves forward. Its
  // index is read afresh because earlier moves shifted it. Numbers 3, 1, 2 become 1, 3, 2 and then
  // 1, 2, 3.
  for (uint32_t p = 0; p < order.size(); ++p) {
    const int32_t from = order[p].second->ListIndex();
    if (from >= 0 && static_cast<uint32_t>(from) != p) MoveCue(undo, from, p, false);
  }
}

// Finds where a cue belongs by its number without moving it. The result counts places with the cue
// still in the list, the form MoveCue takes: for 5, 1, 2 and index 0 it is 3, which MoveCue turns
// into the last place. The cue's own index means it can stay, -1 that there is no such cue.
int32_t CCueSheetDoc::SortedPlaceByNumber(int64_t index) const {
  const uint32_t count = CueCount();
  if (!InRange(index, count)) return -1;
  const auto at = static_cast<uint32_t>(index);
  const double x = CueNumberValue(CueAt(at)->GetString(kCueNumber).View());
  uint32_t result = at;
  for (uint32_t i = at; i-- > 0;) {
    const std::optional<double> value = NumberOf(CueAt(i));
    if (!value) continue;
    if (*value > x) {
      result = i;
    } else {
      break;
    }
  }
  // The cues behind are looked at only when no numbered cue in front called for a move.
  if (result == at) {
    for (uint32_t k = at + 1; k < count; ++k) {
      const std::optional<double> value = NumberOf(CueAt(k));
      if (!value) continue;
      if (*value < x) {
        result = k + 1;
      } else {
        break;
      }
    }
  }
  return static_cast<int32_t>(result);
}

// ---- Cue edits ------------------------------------------------------------------

int32_t CCueSheetDoc::SetCueTime(LHandler* undo, int64_t index, int32_t t, bool scale) {
  const uint32_t count = CueCount();
  if (!InRange(index, count)) return -1;
  const auto at = static_cast<uint32_t>(index);
  t = ClampToDay(t);
  LRec* cue = CueAt(at);
  const int32_t old = cue->GetI32(kCueTime);
  if (t == old) return static_cast<int32_t>(at);
  CUndoStrmGroup group(undo, "");
  if (scale) {
    const int64_t shift = static_cast<int64_t>(t) - old;
    for (uint32_t i = at; i < count; ++i) {
      LRec* later = CueAt(i);
      // From 5000 to 3000 the shift is -2000, so a later cue at 6000 goes to 4000. Clamping can
      // bring several cues together at either end of the day.
      const int64_t moved = i == at ? t : later->GetI32(kCueTime) + shift;
      LRecRef(later).SetI32(undo, kCueTime, ClampToDay(moved));
    }
    // The last earlier cue at or before t is the fixed point; those beyond it are mapped from the
    // span base to old onto base to t. With cues at 1000 and 4000 and the edited one going from
    // 5000 to 3000, the cue at 4000 goes to 1000 + 2000 * 3000 / 4000 = 2500.
    std::optional<int64_t> prev;
    for (uint32_t i = 0; i < at; ++i) {
      LRec* earlier = CueAt(i);
      const int64_t time = earlier->GetI32(kCueTime);
      if (time <= t) {
        prev = time;
        continue;
      }
      // With no earlier cue at or before t the base is t itself, and the cues in question all land
      // on t.
      const int64_t base = prev.value_or(t);
      // The product of two day-long spans needs 64 bits; an old time equal to
      // the base (a list out of time order) has no span to scale by.
      const int64_t span = old - base;
      const int64_t scaled = span == 0 ? t : base + (t - base) * (time - base) / span;
      LRecRef(earlier).SetI32(undo, kCueTime, ClampToDay(scaled));
    }
    return static_cast<int32_t>(at);
  }
  LRecRef(cue).SetI32(undo, kCueTime, t);
  uint32_t place = at;
  // Both searches compare strictly, so a cue stops at the first neighbour with an equal time and
  // does not pass it.
  if (at > 0 && t < CueAt(at - 1)->GetI32(kCueTime)) {
    while (place > 0 && t < CueAt(place - 1)->GetI32(kCueTime)) --place;
  } else {
    while (place + 1 < count && CueAt(place + 1)->GetI32(kCueTime) < t) ++place;
  }
  if (place != at) {
    const CueList list = CurrentCueList();
    // MoveItem counts the target with the cue still in the list, so a forward move needs one more:
    // going from 0 to final place 2 passes 3.
    LRecRef(list.record).MoveItem(undo, list.field, at, place > at ? place + 1 : place);
  }
  return static_cast<int32_t>(place);
}

// Takes the cue over and puts it into the current list at the clamped index. Number and time are
// adjusted on the record before it goes in, so the insertion itself is the only change to the
// list. Returns the index it got, or -1 if the record is missing, of another type or refused.
int32_t CCueSheetDoc::InsertCue(LHandler* undo, int64_t index, LRecPtr cue, bool renumber) {
  const CueList list = CurrentCueList();
  if (!cue || !list.record || !cue->Is(kCueSheetClass, kCueType)) return -1;
  const uint32_t count = list.record->ItemCount(list.field);
  const auto at = static_cast<uint32_t>(std::clamp<int64_t>(index, 0, count));
  if (renumber) {
    // The cue's own number goes in as the proposal, with its new neighbours as bounds.
    const LStr number = MakeCueNumber(at, cue->GetString(kCueNumber).View());
    cue->SetStringRaw(kCueNumber, NormalizeNumberText(number.View(), false));
  }
  int64_t time = ClampToDay(cue->GetI32(kCueTime));
  if (count > 0) {
    // Keeps the list in time order. Between two cues a time outside their span becomes the
    // midpoint: 5000 between 1000 and 3000 gives 2000. At the end it is raised to at least the
    // last cue's time, at the start lowered to at most the first one's. In an empty list it stays.
    if (at > 0 && at < count) {
      const int64_t prev = CueAt(at - 1)->GetI32(kCueTime);
      const int64_t next = CueAt(at)->GetI32(kCueTime);
      if (time < prev || time > next) time = (prev + next) / 2;
    } else if (at == count) {
      time = std::max<int64_t>(time, CueAt(at - 1)->GetI32(kCueTime));
    } else {
      time = std::min<int64_t>(time, CueAt(0)->GetI32(kCueTime));
    }
  }
  cue->SetSlotRaw(kCueTime, static_cast<uint32_t>(static_cast<int32_t>(time)));
  // Kept because the owning pointer is given away in the insertion below.
  LRec* inserted = cue.get();
  CUndoStrmGroup group(undo, "");
  if (!LRecRef(list.record).InsertItem(undo, list.field, at, std::move(cue))) return -1;
  return inserted->ListIndex();
}

// Detaches the cue and inserts it again, so InsertCue's fitting of number and time applies to a
// move too; the group makes both one undo step.
void CCueSheetDoc::MoveCue(LHandler* undo, int64_t from, int64_t to, bool renumber) {
  const CueList list = CurrentCueList();
  const uint32_t count = CueCount();
  if (!InRange(from, count) || to < 0) return;
  CUndoStrmGroup group(undo, "");
  // Once the cue is out, places behind it drop by one: from 1 to 4 inserts at 3. A target past the
  // end is clamped by InsertCue.
  LRecPtr cue = LRecRef(list.record).DetachItem(undo, list.field, static_cast<uint32_t>(from));
  if (!cue) return;
  (void)InsertCue(undo, to - (from < to ? 1 : 0), std::move(cue), renumber);
}

void CCueSheetDoc::DeleteCue(LHandler* undo, int64_t index) {
  const CueList list = CurrentCueList();
  if (InRange(index, CueCount())) LRecRef(list.record).DeleteItem(undo, list.field, static_cast<uint32_t>(index));
}

void CCueSheetDoc::SetCueName(LHandler* undo, int64_t index, std::string_view text) {
  if (LRec* cue = CueAt(index)) LRecRef(cue).SetString(undo, kCueName, LStr(text));
}

void CCueSheetDoc::SetCueKey(LHandler* undo, int64_t index, std::string_view text) {
  LRec* cue = CueAt(index);
  if (!cue) return;
  CUndoStrmGroup group(undo, "");
  const int32_t holder = FindCueByKey(text);
  // A key belongs to one cue of the list, so its former holder loses it first, in the same undo
  // group.
  if (holder >= 0 && holder != index) LRecRef(CueAt(holder)).SetString(undo, kCueKey, LStr());
  LRecRef(cue).SetString(undo, kCueKey, LStr(text));
}

// ---- Operations and targets ---------------------------------------------------------

int32_t CCueSheetDoc::InsertOperation(LHandler* undo, LRec* cue, int64_t at, LRecPtr operation) {
  if (!cue || !operation || !cue->Is(kCueSheetClass, kCueType) || !operation->Is(kCueOpClass, kCueOpType)) {
    return -1;
  }
  const auto place = static_cast<uint32_t>(std::clamp<int64_t>(at, 0, cue->ItemCount(kCueOperations)));
  LRec* inserted = operation.get();
  CUndoStrmGroup group(undo, "");
  if (!LRecRef(cue).InsertItem(undo, kCueOperations, place, std::move(operation))) return -1;
  return inserted->ListIndex();
}

void CCueSheetDoc::DeleteOperation(LHandler* undo, LRec* cue, int64_t index) {
  if (cue && InRange(index, cue->ItemCount(kCueOperations))) {
    LRecRef(cue).DeleteItem(undo, kCueOperations, static_cast<uint32_t>(index));
  }
}

// Appends a target unless an equal one is listed, with equality as in SameCueTarget, so an empty
// module name can match a filled one. False means nothing was added.
bool CCueSheetDoc::AddTarget(LHandler* undo, LRecPtr operation) {
  if (!Root() || !operation || !operation->Is(kCueOpClass, kCueOpType)) return false;
  const uint32_t count = TargetCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (SameCueTarget(TargetAt(i), operation.get(), m_modules)) return false;
  }
  return LRecRef(Root()).InsertItem(undo, kCsTargets, count, std::move(operation));
}

void CCueSheetDoc::MoveTarget(LHandler* undo, int64_t from, int64_t to) {
  if (!InRange(from, TargetCount()) || to < 0) return;
  // The target count itself is a valid place and means behind the last one.
  LRecRef(Root()).MoveItem(undo, kCsTargets, static_cast<uint32_t>(from),
                           static_cast<uint32_t>(std::min<int64_t>(to, TargetCount())));
}

// Removes the matching operations from the cues of the current list and then the target, all in
// one undo group.
void CCueSheetDoc::DeleteTarget(LHandler* undo, int64_t index, std::string_view action) {
  LRec* target = TargetAt(index);
  if (!target) return;
  CUndoStrmGroup group(undo, action);
  const uint32_t count = CueCount();
  for (uint32_t c = 0; c < count; ++c) {
    LRec* cue = CueAt(c);
    // Backwards, so a deletion does not shift the operations still to be checked.
    for (uint32_t o = cue->ItemCount(kCueOperations); o-- > 0;) {
      if (SameCueTarget(cue->Item(kCueOperations, o), target, m_modules)) LRecRef(cue).DeleteItem(undo, kCueOperations, o);
    }
  }
  // Last, because the loop above compares against this record.
  LRecRef(Root()).DeleteItem(undo, kCsTargets, static_cast<uint32_t>(index));
}

void CCueSheetDoc::DeleteAllTargets(LHandler* undo) {
  if (!Root()) return;
  CUndoStrmGroup group(undo, "");
  // From the end, so the remaining indices stay valid. The operations in the cues are left alone.
  for (uint32_t i = TargetCount(); i-- > 0;) LRecRef(Root()).DeleteItem(undo, kCsTargets, i);
}

void CCueSheetDoc::ClearCues() { LRecRef(Root()).ResetField(kCsCues); }

void CCueSheetDoc::ClearAll() {
  LRecRef root(Root());
  root.ResetField(kCsCues);
  root.ResetField(kCsTargets);
  root.ResetField(kCsSequences);
}

// ---- Notices ---------------------------------------------------------------------

void CCueSheetDoc::SendNotice(uint8_t field, int32_t value) {
  if (!Root()) return;
  // The value travels with the change this write sends; the raw write after it puts the field back
  // to -1. The channel thus rests at -1, and firing cue 4 twice in a row changes the field both
  // times.
  LRecRef(Root()).SetI32(nullptr, field, value);
  Root()->SetSlotRaw(field, static_cast<uint32_t>(-1));
}

void CCueSheetDoc::FireCueNotice(int32_t cue) { SendNotice(kCsFireNotice, cue); }
void CCueSheetDoc::KeyCueNotice(int32_t cue) { SendNotice(kCsKeyNotice, cue); }
void CCueSheetDoc::HandCueNotice(int32_t cue) { SendNotice(kCsHandNotice, cue); }

void CCueSheetDoc::RunOpNotice(int32_t cue, int32_t operation) {
  if (!Root()) return;
  // Listeners to the operation channel read the cue from this field, so it has to be filled first.
  // The raw write keeps it from going out as a fire notice of its own.
  Root()->SetSlotRaw(kCsFireNotice, static_cast<uint32_t>(cue));
  LRecRef(Root()).SetI32(nullptr, kCsRunOpNotice, operation);
  Root()->SetSlotRaw(kCsRunOpNotice, static_cast<uint32_t>(-1));
  Root()->SetSlotRaw(kCsFireNotice, static_cast<uint32_t>(-1));
}

void CCueSheetDoc::SetSequencesOn(bool on) {
  // Any index from 0 up counts as on, so switching on again keeps the sequence that is current.
  if (!Root() || (Root()->GetI32(kCsCurrentSeq) >= 0) == on) return;
  LRecRef(Root()).SetI32(nullptr, kCsCurrentSeq, on ? 0 : -1);
}

bool CCueSheetDoc::IsCurrentListNotice(const LRecChange& change) const noexcept {
  const CueList list = CurrentCueList();
  // Both have to match: the root's main cue list shares its record with the targets and the
  // transport fields.
  return change.record == list.record && change.field == list.field;
}

// ---- Notice handling -------------------------------------------------------------

void CCueSheetDoc::FillTargetDocName(uint32_t index) {
  LRec* target = TargetAt(index);
  if (!m_modules || !target) return;
  const LStr name = m_modules->GetModuleDocName(target->GetString(kCueOpTypeKey).View(),
                                                target->GetString(kCueOpModuleName).View(),
                                                static_cast<uint32_t>(target->GetI32(kCueOpNumber)));
  // With no name to store, the entry keeps what it had.
  if (name.IsEmpty()) return;
  const LStr empty;
  // Pads with empty names up to the index: one stored name and index 3 add three entries. A failed
  // insertion has to leave, or the loop would not end.
  while (Root()->ItemCount(kCsTargetDocs) <= index) {
    if (!Root()->InsertArrayItemRaw(kCsTargetDocs, Root()->ItemCount(kCsTargetDocs), &empty)) return;
  }
  Root()->SetItemRaw(kCsTargetDocs, &name, index);
}

void CCueSheetDoc::RefreshTargetDocNames() {
  for (uint32_t i = 0; i < TargetCount(); ++i) FillTargetDocName(i);
}

// Every operation inside `record` (an operation, a cue or a sequence) that
// sits in a cue gets its target.
void CCueSheetDoc::EnsureTargetsFor(LHandler* undo, LRec* record) {
  if (!record) return;
  if (record->Is(kCueOpClass, kCueOpType)) {
    // Only an operation inside a cue calls for a target. The targets are operation records too,
    // but their parent is the root, so adding one does not set off another.
    const LRec* parent = record->Parent();
    if (!parent || !parent->Is(kCueSheetClass, kCueType)) return;
    for (uint32_t i = 0; i < TargetCount(); ++i) {
      if (SameCueTarget(TargetAt(i), record, m_modules)) return;
    }
    // The target is a separate record with the type key, module name, label and number of the
    // operation; its command is not copied.
    LRecPtr target = NewOperation();
    if (!target) return;
    for (uint8_t field : {kCueOpTypeKey, kCueOpModuleName, kCueOpLabel}) {
      target->SetStringRaw(field, record->GetString(field));
    }
    target->SetSlotRaw(kCueOpNumber, record->Slot(kCueOpNumber));
    LRecRef(Root()).InsertItem(undo, kCsTargets, TargetCount(), std::move(target));
    return;
  }
  uint8_t field = kRecNoField;
  if (record->Is(kCueSheetClass, kCueType)) field = kCueOperations;
  if (record->Is(kCueSheetClass, kCueSequenceType)) field = kCsqCues;
  if (field == kRecNoField) return;
  // A sequence leads to its cues and a cue to its operations, where the branch above ends the
  // recursion.
  for (uint32_t i = 0; i < record->ItemCount(field); ++i) EnsureTargetsFor(undo, record->Item(field, i));
}

// Keeps the current index on the same sequence while the set changes around it. With none current
// (a negative index) there is nothing to follow.
void CCueSheetDoc::FollowSequenceChange(const LRecChange& change) {
  if (!Root() || change.record != Sequences() || change.field != kCsqsSequences) return;
  const int32_t current = Root()->GetI32(kCsCurrentSeq);
  if (current < 0) return;
  const int32_t i = change.item;
  int32_t next = current;
  switch (change.kind) {
    case LRecChangeKind::kInsert:
      // An insertion at the current index pushes that sequence back as well: current 2 and a new
      // item at 2 give 3.
      if (i <= current) next = current + 1;
      break;
    case LRecChangeKind::kMove: {
      const int32_t j = change.extra;
      if (i == current) {
        next = j;
      } else {
        // Worked as a removal followed by an insertion. With current 2, moving 4 to 0 gives 3;
        // moving 0 to 3 gives 1.
        next = current - (i < current ? 1 : 0);
        if (j <= next) ++next;
      }
      break;
    }
    case LRecChangeKind::kRemove:
      if (i == current) {
        // Out of the list, so the main list shows.
        Root()->SetSlotRaw(kCsCurrentSeq, static_cast<uint32_t>(-1));
        // The sequence count is the first index outside the list and still counts as on in
        // SetSequencesOn. Removing the last of three while it is current gives 2 again, so without
        // the -1 written above the field would not change.
        next = static_cast<int32_t>(SequenceCount());
      } else if (i < current) {
        next = current - 1;
      }
      break;
    default:
      return;
  }
  LRecRef(Root()).SetI32(nullptr, kCsCurrentSeq, next);
}

// Runs in three stages: the document first completes the change, then the listeners hear it, and
// last the current index follows. Listeners thus find targets and names already updated, and a
// sequence list has adjusted its rows before the new current index reaches it.
void CCueSheetDoc::Notify(LRecChange& change) {
  LRec* record = change.record;
  if (record && Root()) {
    if (change.kind == LRecChangeKind::kWillInsert) {
      if (record->Is(kCueSheetClass, kCueType)) {
        const LStr key = record->GetString(kCueKey);
        // The cue is not in the list yet, so a hit is another cue. That one keeps the key and the
        // arriving cue loses it.
        if (!key.IsEmpty() && FindCueByKey(key.View()) >= 0) record->SetStringRaw(kCueKey, LStr());
      }
      EnsureTargetsFor(change.undo_parent, record);
    } else if (change.kind == LRecChangeKind::kAttach && record->Is(kCueOpClass, kCueOpType)) {
      // The label is made anew on attaching, before EnsureTargetsFor copies it into a new target.
      record->SetStringRaw(kCueOpLabel, CueTargetLabel(record, m_modules));
      EnsureTargetsFor(change.undo_parent, record);
    } else if (record == Root() && change.field == kCsTargets && change.item >= 0) {
      // Entry i of the document names belongs to target i, so each insertion, removal or move of a
      // target is repeated on the names.
      const auto i = static_cast<uint32_t>(change.item);
      const LStr empty;
      switch (change.kind) {
        case LRecChangeKind::kInsert:
          // A place past the stored names needs no entry here; FillTargetDocName pads up to it if
          // the module has a name.
          if (i < Root()->ItemCount(kCsTargetDocs)) Root()->InsertArrayItemRaw(kCsTargetDocs, i, &empty);
          FillTargetDocName(i);
          break;
        case LRecChangeKind::kRemove:
          Root()->RemoveArrayItemRaw(kCsTargetDocs, i);
          break;
        case LRecChangeKind::kMove: {
          const auto j = static_cast<uint32_t>(std::max(change.extra, 0));
          // The old name is dropped and looked up again at the new place, which is counted with
          // the entry already removed.
          Root()->RemoveArrayItemRaw(kCsTargetDocs, i);
          if (j < Root()->ItemCount(kCsTargetDocs)) Root()->InsertArrayItemRaw(kCsTargetDocs, j, &empty);
          FillTargetDocName(j);
          break;
        }
        default:
          break;
      }
    }
  }
  CRecNotifier::Notify(change);
  FollowSequenceChange(change);
}
