/*
 * Keeps a console's scenes as records under one root record and edits them with optional undo.
 * CSceneHandle wraps one scene, owned or only referenced, and works on its levels, times and
 * sorted per-channel timings; CSceneSet edits the scene list and the channel names and colours
 * beside it. A scene's link is an offset from its own index, so InsertScene, Remove and Move first
 * take the old order, then change the list, then let KeepLinks rewrite the offsets within the same
 * undo group. Numbers are text, and MakeNumber derives new ones from the nearest numbered
 * neighbours.
 */
#include "console/scenes/scene_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/modules/last_used.h"
#include "foundation/files/stream.h"
#include "foundation/four_cc.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/undo_strm.h"
#include "foundation/text/numbers.h"

namespace {

constexpr LRecField kSceneFields[] = {
    RecStringField(FourCC("name")),
    RecStringField(FourCC("numb")),
    RecFloatField(FourCC("udtm"), 0.0f, 2),
    RecFloatField(FourCC("ddtm"), 0.0f, 2),
    RecFloatField(FourCC("uftm"), 0.0f, 2),
    RecFloatField(FourCC("dftm"), 0.0f, 2),
    RecFloatField(FourCC("wttm"), 10.0f, 2),
    RecI32Field(FourCC("link")),
    RecU8Field(FourCC("nmcl")),
    RecArrayField(FourCC("turn"), LRecSubtype::kU8),
    RecListField(FourCC("sctm"), kSceneClass, FourCC("SCTM")),
};

// A scene keeps these records sorted by "chan"; the binary search in ChanTimingPlace depends on
// that order.
constexpr LRecField kSceneTimeFields[] = {
    RecI32Field(FourCC("chan")),
    RecFloatField(FourCC("udtm"), 0.0f, 2),
    RecFloatField(FourCC("ddtm"), 0.0f, 2),
    RecFloatField(FourCC("uftm"), 0.0f, 2),
    RecFloatField(FourCC("dftm"), 0.0f, 2),
};

// The channel name and colour arrays may be shorter than the number of channels: GetChanName and
// GetChanColor answer an empty name or 0 past the end, so only the part up to the highest channel
// set is stored.
constexpr LRecField kSceneSetFields[] = {
    RecArrayField(FourCC("chnm"), LRecSubtype::kString),
    RecArrayField(FourCC("chcl"), LRecSubtype::kU8),
    RecListField(FourCC("scns"), kSceneClass, FourCC("SCNE")),
    RecNestedField(FourCC("sels"), kSceneClass, FourCC("SELS"), kRecOptional),
};

// A new scene's levels are a whole frame of zeros.
int32_t OnSceneEvent(LRecEvent event, LRec* record, LRecChange*) {
  if (event == LRecEvent::kCreated && record) {
    const uint8_t zeros[kSceneTurnSize] = {};
    if (!record->SetArray(kScnTurn, zeros, kSceneTurnSize)) return 1;
  }
  return 0;
}

}  // namespace

const LRecSchema& SceneSchema() {
  static const LRecSchema schema(kSceneClass, FourCC("SCNE"), kSceneFields, &OnSceneEvent);
  return schema;
}
const LRecSchema& SceneTimeSchema() {
  static const LRecSchema schema(kSceneClass, FourCC("SCTM"), kSceneTimeFields);
  return schema;
}
const LRecSchema& SceneSetSchema() {
  static const LRecSchema schema(kSceneClass, FourCC("CSNS"), kSceneSetFields);
  return schema;
}
// Touching each function builds its static schema once; later calls change nothing. It runs before
// scenes or sets are created or read, because the list fields name their item types only by code.
// Item types come before the types that hold them.
void RegisterSceneSchemas() {
  SceneTimeSchema();
  SceneSchema();
  SceneSetSchema();
}

// Only empty text counts as unnumbered; any other text gives the scanned value.
std::optional<double> SceneNumberValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return ScanDouble(text).value;
}

// ---- CSceneHandle -----------------------------------------------------------

void CSceneHandle::Release() noexcept {
  // A referenced record belongs to someone else, usually the scene list, and must survive the
  // handle.
  if (m_owned && m_record) LRec::Destroy(m_record);
  m_record = nullptr;
  m_owned = false;
}

bool CSceneHandle::CreateNew() {
  RegisterSceneSchemas();
  return AssignRecord(LRec::Create(&SceneSchema()));
}

// The record stays with its owner: Release has already cleared m_owned, so this handle will not
// destroy it.
void CSceneHandle::Reference(LRec* record) noexcept {
  Release();
  m_record = record;
}

// The old record is let go even when the new one is refused. A null record or one that is not a
// scene leaves the handle empty, and the refused record is destroyed with the parameter.
bool CSceneHandle::AssignRecord(LRecPtr record) {
  Release();
  if (!record || !record->Is(kSceneClass, FourCC("SCNE"))) return false;
  m_record = record.release();
  m_owned = true;
  return true;
}

// Hands over ownership and empties the handle. A record that is only referenced cannot be given
// away: the answer is null and the reference stays.
LRecPtr CSceneHandle::Take() noexcept {
  if (!m_owned) return nullptr;
  LRecPtr out(m_record);
  m_record = nullptr;
  m_owned = false;
  return out;
}

bool CSceneHandle::AppendToList(LChunkWriter& parent) const {
  if (!m_record) return false;
  LRec::WriteChunk(parent, m_record);
  return true;
}

bool CSceneHandle::AssignFromList(LChunkReader& parent) {
  RegisterSceneSchemas();
  return AssignRecord(LRec::ReadFromStream(parent.Stream()));
}

// Copies no more than the stored levels, one frame or the capacity, whichever is least, and
// returns that count. Bytes of `out` past the count are left untouched, so a caller needing a full
// frame must clear it first.
uint32_t CSceneHandle::GetLevels(uint8_t* out, uint32_t capacity) const {
  if (!m_record) return 0;
  const auto levels = m_record->U8Items(kScnTurn);
  const uint32_t n = std::min<uint32_t>({static_cast<uint32_t>(levels.size()), kSceneTurnSize, capacity});
  if (n) std::memcpy(out, levels.data(), n);
  return n;
}

// Always stores a full frame: a short input is padded with zeros, a long one is cut, and a null
// `frame` sets every level to zero.
void CSceneHandle::SetLevels(LHandler* undo, const uint8_t* frame, uint32_t length) {
  if (!m_record) return;
  uint8_t turn[kSceneTurnSize] = {};
  if (frame) std::memcpy(turn, frame, std::min(length, kSceneTurnSize));
  LRecRef(m_record).SetArrayUndo(undo, kScnTurn, turn, kSceneTurnSize);
}

void CSceneHandle::ApplyDefaultTimes(LHandler* undo, const CAppSettings* settings, const SLastUsedValues& last) {
  if (!m_record) return;
  const struct {
    std::string_view setting;
    uint8_t field;
    double last_used;
  } times[] = {{"scninidu", kScnUpDelay, last.up_delay},
               {"scninifu", kScnUpFade, last.up_fade},
               {"scninidd", kScnDownDelay, last.down_delay},
               {"scninifd", kScnDownFade, last.down_fade},
               {"scniniwt", kScnWait, last.wait}};
  // The five times undo together as one step.
  CUndoStrmGroup group(undo, {});
  for (const auto& time : times) {
    double seconds = time.last_used;
    if (settings) {
      const LStr text = settings->GetString(time.setting);
      // A setting wins over the last used value only if a number could be read from it. The test
      // is on the scanned length, not the value, so a setting of "0" really gives 0 seconds while
      // an empty one falls back to the last used time.
      if (const auto scan = ScanDouble(text.View()); scan.length > 0) seconds = scan.value;
    }
    LRecRef(m_record).SetFloat(undo, time.field, static_cast<float>(seconds));
  }
}

void CSceneHandle::SetLevel(LHandler* undo, uint32_t n, uint8_t level) {
  // The bound is the stored array's own length, so a slot past it is ignored and the array never
  // grows here.
  if (!m_record || n >= m_record->ItemCount(kScnTurn)) return;
  LRecRef(m_record).SetArrayItem(undo, kScnTurn, n, &level);
}

void CSceneHandle::SetNumber(LHandler* undo, std::string_view text) {
  // Unchanged text returns early, so renumbering passes record nothing for scenes that already
  // have the right number.
  if (!m_record || m_record->GetString(kScnNumb) == text) return;
  LRecRef(m_record).SetString(undo, kScnNumb, LStr(text));
}

// Binary search that gives both the insert place for a channel and, one before it, the only place
// a match can be. With channels 2, 5, 9 both 5 and 6 give 2; the item at 1 is a match for 5 but
// not for 6. The caller must have checked m_record.
uint32_t CSceneHandle::ChanTimingPlace(int32_t channel) const {
  // The first record whose channel is above the wanted one.
  uint32_t lo = 0;
  uint32_t hi = m_record->ItemCount(kScnChanTimes);
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    const LRec* item = m_record->Item(kScnChanTimes, mid);
    if (item && item->GetI32(kSctChan) <= channel) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

LRec* CSceneHandle::FindChanTiming(int32_t channel) const {
  if (!m_record) return nullptr;
  const uint32_t place = ChanTimingPlace(channel);
  if (place == 0) return nullptr;
  LRec* item = m_record->Item(kScnChanTimes, place - 1);
  return item && item->GetI32(kSctChan) == channel ? item : nullptr;
}

// A new timing starts with the scene's own delays and fades, so adding one changes no times until
// it is edited.
LRec* CSceneHandle::GetOrAddChanTiming(LHandler* undo, int32_t channel) {
  if (!m_record) return nullptr;
  if (LRec* found = FindChanTiming(channel)) return found;
  LRecPtr item = LRec::Create(&SceneTimeSchema());
  if (!item) return nullptr;
  item->SetSlotRaw(kSctChan, static_cast<uint32_t>(channel));
  LRecRef ref(item.get());
  // The item is not in the scene yet, so its values are set without undo; undoing the insertion
  // below takes the whole item away.
  ref.SetFloat(nullptr, kSctUpDelay, m_record->GetFloat(kScnUpDelay));
  ref.SetFloat(nullptr, kSctDownDelay, m_record->GetFloat(kScnDownDelay));
  ref.SetFloat(nullptr, kSctUpFade, m_record->GetFloat(kScnUpFade));
  ref.SetFloat(nullptr, kSctDownFade, m_record->GetFloat(kScnDownFade));
  const uint32_t place = ChanTimingPlace(channel);
  if (!LRecRef(m_record).InsertItem(undo, kScnChanTimes, place, std::move(item))) return nullptr;
  // Ownership moved into the list, so the record is fetched back from there.
  return m_record->Item(kScnChanTimes, place);
}

void CSceneHandle::RemoveChanTiming(LHandler* undo, int32_t channel) {
  if (LRec* found = FindChanTiming(channel)) {
    LRecRef(m_record).DeleteItem(undo, kScnChanTimes, static_cast<uint32_t>(found->ListIndex()));
  }
}

// Gives the largest delay plus fade over the channel timings. -1 means there are none, which
// differs from timings that are all 0. With up 1 + 2 and down 2 + 4 the result is 6, or 3 with
// `up_only`.
float CSceneHandle::LongestChanTime(bool up_only) const {
  if (!m_record || m_record->ItemCount(kScnChanTimes) == 0) return -1.0f;
  float longest = 0.0f;
  for (uint32_t i = 0; i < m_record->ItemCount(kScnChanTimes); ++i) {
    const LRec* t = m_record->Item(kScnChanTimes, i);
    if (!t) continue;
    longest = std::max(longest, t->GetFloat(kSctUpDelay) + t->GetFloat(kSctUpFade));
    if (!up_only) longest = std::max(longest, t->GetFloat(kSctDownDelay) + t->GetFloat(kSctDownFade));
  }
  return longest;
}

// ---- CSceneSet --------------------------------------------------------------

namespace {
LRecPtr NewSetRoot() {
  RegisterSceneSchemas();
  return LRec::Create(&SceneSetSchema());
}
}  // namespace

CSceneSet::CSceneSet() : CRecNotifier(NewSetRoot()) {}

uint32_t CSceneSet::Count() const noexcept { return Root() ? Root()->ItemCount(kCsnScenes) : 0; }

// Null for an index past the end or without a root; the setters below rely on this to ignore such
// an index.
LRec* CSceneSet::Scene(uint32_t n) const noexcept {
  return n < Count() ? Root()->Item(kCsnScenes, n) : nullptr;
}

void CSceneSet::SetName(LHandler* undo, uint32_t n, std::string_view text) {
  if (LRec* s = Scene(n)) LRecRef(s).SetString(undo, kScnName, LStr(text));
}
void CSceneSet::SetNumber(LHandler* undo, uint32_t n, std::string_view text) {
  if (LRec* s = Scene(n)) CSceneHandle(s).SetNumber(undo, text);
}
void CSceneSet::SetUpDelay(LHandler* undo, uint32_t n, float seconds) {
  if (LRec* s = Scene(n)) LRecRef(s).SetFloat(undo, kScnUpDelay, seconds);
}
void CSceneSet::SetUpFade(LHandler* undo, uint32_t n, float seconds) {
  if (LRec* s = Scene(n)) LRecRef(s).SetFloat(undo, kScnUpFade, seconds);
}
void CSceneSet::SetDownDelay(LHandler* undo, uint32_t n, float seconds) {
  if (LRec* s = Scene(n)) LRecRef(s).SetFloat(undo, kScnDownDelay, seconds);
}
void CSceneSet::SetDownFade(LHandler* undo, uint32_t n, float seconds) {
  if (LRec* s = Scene(n)) LRecRef(s).SetFloat(undo, kScnDownFade, seconds);
}
void CSceneSet::SetWait(LHandler* undo, uint32_t n, float seconds) {
  if (LRec* s = Scene(n)) LRecRef(s).SetFloat(undo, kScnWait, seconds);
}
void CSceneSet::SetLink(LHandler* undo, uint32_t n, int32_t link) {
  if (LRec* s = Scene(n)) LRecRef(s).SetI32(undo, kScnLink, link);
}
void CSceneSet::SetColor(LHandler* undo, uint32_t n, uint8_t mark) {
  if (LRec* s = Scene(n)) LRecRef(s).SetU8(undo, kScnColor, mark);
}
void CSceneSet::SetLevels(LHandler* undo, uint32_t n, const uint8_t* frame, uint32_t length) {
  if (LRec* s = Scene(n)) CSceneHandle(s).SetLevels(undo, frame, length);
}
void CSceneSet::SetLevel(LHandler* undo, uint32_t n, uint32_t slot, uint8_t level) {
  if (LRec* s = Scene(n)) CSceneHandle(s).SetLevel(undo, slot, level);
}

// The pointers serve as identities for KeepLinks, so this must be called before the list is
// changed.
std::vector<LRec*> CSceneSet::Order() const {
  std::vector<LRec*> order(Count());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = Scene(i);
  return order;
}

// Rewrites links after a change so that each still leads to the same scene. In A B C with A's link
// 2 (to C), inserting X at 1 gives A X B C; C is now at 3, so A's link becomes 3. A link of 0
// means none and is skipped.
void CSceneSet::KeepLinks(LHandler* undo, const std::vector<LRec*>& before) {
  const auto old_count = static_cast<int64_t>(before.size());
  const auto new_count = static_cast<int64_t>(Count());
  for (int64_t pos = 0; pos < new_count; ++pos) {
    LRec* scene = Scene(static_cast<uint32_t>(pos));
    if (!scene || scene->GetI32(kScnLink) == 0) continue;
    const auto old = std::find(before.begin(), before.end(), scene);
    if (old == before.end()) continue;  // newly inserted: keeps its link
    const int64_t target = (old - before.begin()) + scene->GetI32(kScnLink);
    int64_t link = 0;
    // A target before the first scene keeps its distance from the start: a scene at 1 with link -3
    // aims at -2, and after moving to 2 its link is -4.
    if (target < 0) {
      link = target - pos;
    } else if (target >= old_count) {
      // A target past the end keeps its distance from the end. Of 4 scenes the last, with link 1,
      // aims at 4; after an insertion at 0 it sits at 4 of 5 and the link is 4 - 4 - 4 + 5 = 1.
      link = target - old_count - pos + new_count;
    } else {
      // This pointer may belong to a scene just removed, so it is only compared, never followed.
      // If no scene matches, the link stays 0 and is thereby cleared.
      LRec* target_scene = before[static_cast<size_t>(target)];
      for (int64_t k = 0; k < new_count; ++k) {
        if (Scene(static_cast<uint32_t>(k)) == target_scene) {
          link = k - pos;
          break;
        }
      }
    }
    if (link != scene->GetI32(kScnLink)) LRecRef(scene).SetI32(undo, kScnLink, static_cast<int32_t>(link));
  }
}

// Appending shifts no existing scene, so links between scenes hold without KeepLinks. The scene
// gets neither a number nor default times here.
int32_t CSceneSet::AppendNew(LHandler* undo) {
  LRecPtr scene = LRec::Create(&SceneSchema());
  if (!scene || !Root()) return -1;
  const uint32_t n = Count();
  if (!LRecRef(Root()).InsertItem(undo, kCsnScenes, n, std::move(scene))) return -1;
  return static_cast<int32_t>(n);
}

// The caller keeps `scene`; a copy goes into the list. An index past the end appends, and the
// result is the index actually used. The copy keeps its link offset as it is, since KeepLinks does
// not find it in the old order.
int32_t CSceneSet::InsertScene(LHandler* undo, uint32_t n, const LRec* scene) {
  if (!scene || !Root()) return -1;
  // A copy through the record's own chunk form.
  LGrowBuffer<uint8_t> bytes;
  uint64_t length = 0;
  {
    LMemStrm out(bytes);
    LRec::WriteChunkTop(out, scene);
    // After a write error the length is 0, so no partly written scene is read back.
    length = out.Error() == 0 ? out.Length() : 0;
  }
  LRecPtr copy = LRec::ReadFromBytes({bytes.Data(), static_cast<size_t>(length)});
  if (!copy || !copy->Is(kSceneClass, FourCC("SCNE"))) return -1;
  const uint32_t place = std::min(n, Count());
  const auto before = Order();
  CUndoStrmGroup group(undo, "");
  if (!LRecRef(Root()).InsertItem(undo, kCsnScenes, place, std::move(copy))) return -1;
  KeepLinks(undo, before);
  return static_cast<int32_t>(place);
}

void CSceneSet::Remove(LHandler* undo, uint32_t n) {
  if (n >= Count()) return;
  const auto before = Order();
  CUndoStrmGroup group(undo, "");
  LRecRef(Root()).DeleteItem(undo, kCsnScenes, n);
  KeepLinks(undo, before);
}

// `m` is a gap, the position before which scene `n` goes, from 0 to the count. The gaps on either
// side of the scene, n and n + 1, leave it where it is and record nothing.
void CSceneSet::Move(LHandler* undo, uint32_t n, uint32_t m, bool renumber) {
  const uint32_t count = Count();
  if (n >= count) return;
  m = std::min(m, count);
  if (n == m || n + 1 == m) return;
  const auto before = Order();
  CUndoStrmGroup group(undo, "");
  // Taking the scene out shifts later ones down by one, so moving 1 to gap 4 ends at index 3.
  // MoveItem still takes the gap, not this index.
  const uint32_t to = m > n ? m - 1 : m;
  LRecRef(Root()).MoveItem(undo, kCsnScenes, n, m);
  KeepLinks(undo, before);
  if (renumber) {
    LRec* scene = Scene(to);
    const LStr own = scene->GetString(kScnNumb);
    // The neighbours of the new place, the moved scene itself left out.
    LRecPtr taken = LRecRef(Root()).DetachItem(nullptr, kCsnScenes, to);
    // The scene's own number is the proposal. With the scene out of the list, that number does not
    // count as taken by itself.
    const LStr number = MakeNumber(to, own.View());
    // Detaching and putting back cancel out, so neither is recorded for undo; only the number
    // change below is.
    LRecRef(Root()).InsertItem(nullptr, kCsnScenes, to, std::move(taken));
    CSceneHandle(Scene(to)).SetNumber(undo, number.View());
  }
}

void CSceneSet::RemoveAll() {
  if (!Root()) return;
  // Back to front, so the indices still to be visited stay valid. Without undo, and links need no
  // care as no scene remains.
  for (uint32_t n = Count(); n-- > 0;) LRecRef(Root()).DeleteItem(nullptr, kCsnScenes, n);
}

// Compares text, not values: "1" does not find "1.0".
int32_t CSceneSet::FindByNumber(std::string_view text) const {
  for (uint32_t i = 0; i < Count(); ++i) {
    if (Scene(i)->GetString(kScnNumb) == text) return static_cast<int32_t>(i);
  }
  return -1;
}

// Proposes a number for gap `n` without storing it. It walks down from n - 1 and up from n to the
// nearest numbered scenes: with 1, 2, none, 5 and n = 2 the bounds are 2 and 5. A bound stays
// empty when that side has no number, and a candidate is taken if any scene has exactly that text.
LStr CSceneSet::MakeNumber(uint32_t n, std::string_view proposal) const {
  const uint32_t count = Count();
  const uint32_t p = std::min(n, count);
  std::optional<double> before;
  for (uint32_t i = p; i-- > 0 && !before;) before = SceneNumberValue(Scene(i)->GetString(kScnNumb).View());
  std::optional<double> after;
  for (uint32_t i = p; i < count && !after; ++i) after = SceneNumberValue(Scene(i)->GetString(kScnNumb).View());
  return ProposeNumberBetween(before, after, proposal,
                              [this](std::string_view candidate) { return FindByNumber(candidate) >= 0; });
}

// Numbers the unnumbered scenes from `s` up to but not including `e`, middle first, so each half
// then has a numbered scene to bound it. For 1 to 4 the order is 2, 1, 3; going left to right
// would keep cutting into the same remaining gap.
void CSceneSet::FillRun(LHandler* undo, uint32_t s, uint32_t e) {
  if (s >= e) return;
  const uint32_t mid = (s + e) / 2;
  SetNumber(undo, mid, MakeNumber(mid, {}).View());
  FillRun(undo, s, mid);
  FillRun(undo, mid + 1, e);
}

void CSceneSet::FillNumbers(LHandler* undo, std::string_view action) {
  CUndoStrmGroup group(undo, action);
  uint32_t start = 0;
  const uint32_t count = Count();
  for (uint32_t i = 0; i < count; ++i) {
    if (Scene(i)->GetString(kScnNumb).IsEmpty()) continue;
    // Scenes from `start` to here have no number and end at a numbered one. Only scenes before `i`
    // change, so the scan ahead is unaffected.
    FillRun(undo, start, i);
    start = i + 1;
  }
  // The tail has no number after it, so it is filled in order, each scene following the one just
  // numbered. A set without any numbers is handled entirely here.
  for (uint32_t i = start; i < count; ++i) {
    SetNumber(undo, i, MakeNumber(i, {}).View());
  }
}

void CSceneSet::NumberByOrder(LHandler* undo, std::string_view action) {
  CUndoStrmGroup group(undo, action);
  for (uint32_t i = 0; i < Count(); ++i) SetNumber(undo, i, FormatLong(static_cast<long>(i) + 1).View());
}

void CSceneSet::OrderByNumber(LHandler* undo, std::string_view action) {
  const uint32_t count = Count();
  std::vector<std::pair<double, LRec*>> keyed(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Unnumbered scenes get the key -1 and so come before those numbered 0 or more; the stable
    // sort keeps equal keys in list order.
    keyed[i] = {SceneNumberValue(Scene(i)->GetString(kScnNumb).View()).value_or(-1.0), Scene(i)};
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  CUndoStrmGroup group(undo, action);
  for (uint32_t target = 0; target < count; ++target) {
    // The index is read afresh because earlier moves shift scenes. Places before `target` are
    // already filled, so the source is never below it. Numbers 3, 1, 2 become 1, 3, 2 and then 1,
    // 2, 3, with links kept at each move.
    const uint32_t source = static_cast<uint32_t>(keyed[target].second->ListIndex());
    if (source != target) Move(undo, source, target);
  }
}

LStr CSceneSet::GetChanName(uint32_t n) const {
  if (!Root() || n >= Root()->ItemCount(kCsnChanNames)) return LStr();
  return Root()->StringItems(kCsnChanNames)[n];
}

void CSceneSet::SetChanName(LHandler* undo, uint32_t n, std::string_view text) {
  if (!Root() || n >= kSceneChannels) return;
  CUndoStrmGroup group(undo, "");
  const uint32_t have = Root()->ItemCount(kCsnChanNames);
  const LStr value(text);
  if (n >= have) {
    // The list grows with the name already in place: no listener ever sees
    // the channel's item empty while its name is being typed.
    const LStr empty;
    // With 2 names stored and n = 5, blanks go in at 2, 3 and 4 and the name at 5.
    for (uint32_t i = have; i < n; ++i) LRecRef(Root()).InsertArrayItem(undo, kCsnChanNames, i, &empty);
    LRecRef(Root()).InsertArrayItem(undo, kCsnChanNames, n, &value);
    return;
  }
  LRecRef(Root()).SetArrayItem(undo, kCsnChanNames, n, &value);
}

uint8_t CSceneSet::GetChanColor(uint32_t n) const {
  if (!Root() || n >= Root()->ItemCount(kCsnChanColors)) return 0;
  return Root()->U8Items(kCsnChanColors)[n];
}

void CSceneSet::SetChanColor(LHandler* undo, uint32_t n, uint8_t mark) {
  if (!Root() || n >= kSceneChannels) return;
  CUndoStrmGroup group(undo, "");
  const uint32_t have = Root()->ItemCount(kCsnChanColors);
  if (n >= have) {
    std::vector<uint8_t> grown(Root()->U8Items(kCsnChanColors).begin(), Root()->U8Items(kCsnChanColors).end());
    // Channels between the old end and `n` get 0, the same value GetChanColor gives for channels
    // not stored.
    grown.resize(n + 1, 0);
    LRecRef(Root()).SetArrayUndo(undo, kCsnChanColors, grown.data(), n + 1);
  }
  LRecRef(Root()).SetArrayItem(undo, kCsnChanColors, n, &mark);
}

void CSceneSet::ClearChanNames() { ClearField(nullptr, kCsnChanNames); }
void CSceneSet::ClearChanColors() { ClearField(nullptr, kCsnChanColors); }
// Only the two channel arrays may be cleared this way; any other field, such as the scene list, is
// ignored.
void CSceneSet::ClearField(LHandler* undo, uint8_t field) {
  if (Root() && (field == kCsnChanNames || field == kCsnChanColors)) {
    LRecRef(Root()).SetArrayUndo(undo, field, nullptr, 0);
  }
}

// To be run after a set is read: FindByNumber, MakeNumber and the numbering passes use scenes
// without a null check, so null items must go first. Nothing here is undoable.
void CSceneSet::TidyAfterRead() {
  if (!Root()) return;
  for (uint32_t n = Count(); n-- > 0;) {
    if (!Scene(n)) Root()->DeleteItemRaw(kCsnScenes, n);
  }
  if (Root()->ItemCount(kCsnChanNames) > kSceneChannels) {
    // The kept part is copied out first, since the array it comes from is the one being replaced.
    std::vector<LStr> names(Root()->StringItems(kCsnChanNames).begin(),
                            Root()->StringItems(kCsnChanNames).begin() + kSceneChannels);
    Root()->SetArray(kCsnChanNames, names.data(), kSceneChannels);
  }
  if (Root()->ItemCount(kCsnChanColors) > kSceneChannels) {
    std::vector<uint8_t> marks(Root()->U8Items(kCsnChanColors).begin(),
                               Root()->U8Items(kCsnChanColors).begin() + kSceneChannels);
    Root()->SetArray(kCsnChanColors, marks.data(), kSceneChannels);
  }
}
