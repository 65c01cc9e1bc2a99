/*
 * Holds response curves, the curve number of each channel and a gain table, and maps 8-bit level
 * frames through the curves. A point edit clamps and orders the points, raises the curve's
 * generation, files an undo step if a set owns the curve, and notifies listeners; the lookup table
 * is rebuilt on the next use when its generation is behind. Undo records name the set by id and
 * hold the states before and after, and restoring goes through the ordinary edit methods with a
 * null undo parent. When a lock host is given, its lock covers changes to points, curves and
 * assignments.
 */
#include "levels/attenuator/att_curves.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "engine/selsets/sel_set_list.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/undo_strm.h"
#include "foundation/threads/async.h"

namespace {

constexpr uint32_t kTagZozo = FourCC("ZOZO");
constexpr uint32_t kTagName = FourCC("NAME");
constexpr uint32_t kTagPoints = FourCC("PNTS");
constexpr uint32_t kTagList = FourCC("LIST");
constexpr uint32_t kTagChannels = FourCC("CHCV");
constexpr uint32_t kTagGains = FourCC("FDRS");
constexpr uint32_t kTagSets = FourCC("SELS");

// Points one curve may hold: far more than anyone draws, few enough that a
// crafted 'PNTS' chunk cannot make a load crawl.
constexpr uint32_t kMaxPoints = 65536;
// Curves one set may hold: assignments are u16 curve numbers.
constexpr uint32_t kMaxCurves = 65535;

// Live sets by id: undo records name their set by id, never by pointer.
struct CurveSetRegistry {
  std::mutex mutex;
  std::unordered_map<uint64_t, CAttCurveSet*> live;
  // Ids count up and are not handed out again, so a record that outlives its set finds no entry
  // instead of a different set.
  uint64_t next = 1;
};

CurveSetRegistry& CurveSets() {
  static CurveSetRegistry registry;
  return registry;
}

// The low bits of a record's context say what the record holds, so that a
// merge only ever reopens a record of the same kind.
constexpr uint32_t kContextBits = 8;
enum Context : uint64_t {
  kContextCurveList = 0,  // curve inserted or removed
  kContextName = 1,
  kContextPoints = 2,     // whole-curve replacement and point edits
  kContextChannel = 3,
  kContextGains = 4,
};
enum CurveListOp : uint8_t { kOpInsert = 0, kOpRemove = 1 };

// Kinds remembered for merging; point edits remember the point index after
// kKindPoint.
enum MergeKind : int32_t {
  kKindChannel = 0,
  kKindRename = 1,
  kKindPoints = 2,
  kKindMaster = 3,
  kKindGain = 4,
  // Comes last because the point index is added to it: point 3 gives 19, clear of the kinds above.
  kKindPoint = 16,
};

// Clamped to 0..1; anything that is not a number becomes 0.
float Clamp01(float value) noexcept {
  // Negated on purpose: a comparison with NaN is false, so NaN takes this branch, which a plain
  // "value <= 0" would miss.
  if (!(value > 0.0f)) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}

// Holds a lock host's work lock for a scope; nothing without a host.
class OptionalLock {
 public:
  // The host is fixed for the whole scope, so the unlock goes to the same host as the lock.
  explicit OptionalLock(LAsyncHost* host) : m_host(host) {
    if (m_host) m_host->Lock();
  }
  ~OptionalLock() {
    if (m_host) m_host->Unlock();
  }
  OptionalLock(const OptionalLock&) = delete;
  OptionalLock& operator=(const OptionalLock&) = delete;

 private:
  LAsyncHost* m_host;
};

// A curve in an undo record: name, point count, the points (x then y), the
// count again, so it reads forwards (redo) and backwards (undo).
struct CurveImage {
  LStr name;
  std::vector<SAttPoint> points;
};

void WriteImage(CUndoStrm& stream, const LStr& name, const std::vector<SAttPoint>& points) {
  stream.WriteString(name.View());
  stream.WriteU32(static_cast<uint32_t>(points.size()));
  for (const SAttPoint& point : points) {
    stream.WriteFloat(point.x);
    stream.WriteFloat(point.y);
  }
  stream.WriteU32(static_cast<uint32_t>(points.size()));
}

bool ReadImage(CUndoStrm& stream, bool redo, CurveImage& image) {
  if (redo) {
    image.name = stream.ReadString();
    const uint32_t count = stream.ReadU32();
    // The count is checked before the resize, so a damaged record cannot ask for a huge
    // allocation.
    if (stream.Failed() || count > kMaxPoints) return false;
    image.points.resize(count);
    for (SAttPoint& point : image.points) {
      point.x = stream.ReadF32();
      point.y = stream.ReadF32();
    }
    // The count after the points must equal the one before them; a mismatch means the reader has
    // lost its place in the record.
    return stream.ReadU32() == count && !stream.Failed();
  }
  const uint32_t count = stream.PopU32();
  if (stream.Failed() || count > kMaxPoints) return false;
  image.points.resize(count);
  // Popping yields values in the reverse of the order written: the last point first, y before x,
  // and the name at the very end.
  for (uint32_t i = count; i-- > 0;) {
    image.points[i].y = stream.PopFloat();
    image.points[i].x = stream.PopFloat();
  }
  if (stream.PopU32() != count) return false;
  image.name = stream.PopString();
  return !stream.Failed();
}

// A gain table in an undo record: flag, master, the 512 gains (u16 each).
void WriteGainImage(CUndoStrm& stream, const CChanGainTable& table) {
  stream.WriteU16(table.flag);
  stream.WriteU16(table.master);
  for (const uint16_t gain : table.gain) stream.WriteU16(gain);
}

bool ReadGainImage(CUndoStrm& stream, bool redo, CChanGainTable& table) {
  if (redo) {
    table.flag = stream.ReadU16();
    table.master = stream.ReadU16();
    for (uint16_t& gain : table.gain) gain = stream.ReadU16();
  } else {
    // The mirror of WriteGainImage: gains from the last channel down, then the master, then the
    // flag.
    for (uint32_t i = kAttChannels; i-- > 0;) table.gain[i] = stream.PopU16();
    table.master = stream.PopU16();
    table.flag = stream.PopU16();
  }
  return !stream.Failed();
}

// A new curve already has points at x 0 and x 1; image points at those positions overwrite their y
// instead of adding a second point. The curve has no owner yet, so adding points files no undo.
std::unique_ptr<CAttCurve> CurveFromImage(const CurveImage& image) {
  auto curve = std::make_unique<CAttCurve>();
  curve->SetName(image.name.View());
  for (const SAttPoint& point : image.points) curve->AddPoint(point);
  return curve;
}

}  // namespace

// The set's undo routines; they find the set by the id in the context.
struct CAttCurveSet::Impl {
  // Null once the set has been destroyed; each restore routine then returns without touching
  // anything.
  static CAttCurveSet* FromId(uint64_t context) {
    CurveSetRegistry& registry = CurveSets();
    std::lock_guard guard(registry.mutex);
    const auto found = registry.live.find(context >> kContextBits);
    return found == registry.live.end() ? nullptr : found->second;
  }

  static uint32_t Routine(CUndoStrm::RestoreFn fn) { return CUndoStrm::RegisterRestore(fn); }

  // Registered on first use and kept in a static, so all records of this kind carry the same
  // routine index.
  static uint32_t CurveListRestore() {
    static const uint32_t index = Routine(&RestoreCurveList);
    return index;
  }
  static uint32_t NameRestore() {
    static const uint32_t index = Routine(&RestoreName);
    return index;
  }
  static uint32_t PointsRestore() {
    static const uint32_t index = Routine(&RestorePoints);
    return index;
  }
  static uint32_t ChannelRestore() {
    static const uint32_t index = Routine(&RestoreChannel);
    return index;
  }
  static uint32_t GainsRestore() {
    static const uint32_t index = Routine(&RestoreGains);
    return index;
  }

  // Insert: op, index, curve, index, op. Remove: op, index, the 512
  // assignments before, curve, index, op.
  static void RestoreCurveList(uint64_t context, CUndoStrm& stream, bool redo) {
    CAttCurveSet* set = FromId(context);
    if (!set) return;
    const uint8_t op = redo ? stream.ReadU8() : stream.PopU8();
    if (stream.Failed()) return;
    if (redo) {
      const uint32_t index = stream.ReadU32();
      if (op == kOpInsert) {
        CurveImage image;
        if (!ReadImage(stream, true, image)) return;
        // The null undo parent, here and in the other routines, keeps a restore from filing new
        // undo steps.
        set->InsertCurve(nullptr, index, CurveFromImage(image));
      } else if (!stream.Failed()) {
        // Redo of a removal needs only the index: RemoveCurve works out the channel changes again,
        // so the rest of the record is left unread.
        set->RemoveCurve(nullptr, index);
      }
      return;
    }
    const uint32_t index = stream.PopU32();
    if (op == kOpInsert) {
      // Undo of an insertion likewise needs only the index, since the curve is simply dropped.
      if (!stream.Failed()) set->RemoveCurve(nullptr, index);
      return;
    }
    CurveImage image;
    if (!ReadImage(stream, false, image)) return;
    LGrowBuffer<uint8_t> block;
    if (stream.PopBlock(block) != kAttChannels * 2 || stream.Failed()) return;
    // The curve goes in first because InsertCurve itself shifts the curve numbers. The stored
    // assignments are written afterwards and replace whatever that shift produced, including the
    // channels the removal had set to 0.
    set->InsertCurve(nullptr, index, CurveFromImage(image));
    for (uint32_t channel = 0; channel < kAttChannels; ++channel) {
      // High byte first, as RemoveCurve stored it: the bytes 1 and 2 give 258.
      const uint16_t value = static_cast<uint16_t>(block.Data()[channel * 2] << 8 | block.Data()[channel * 2 + 1]);
      set->SetChannelCurve(nullptr, channel, value);
    }
  }

  // Index, the name before, the name after.
  static void RestoreName(uint64_t context, CUndoStrm& stream, bool redo) {
    CAttCurveSet* set = FromId(context);
    if (!set) return;
    if (redo) {
      const uint32_t index = stream.ReadU32();
      (void)stream.ReadString();
      const LStr after = stream.ReadString();
      if (!stream.Failed()) set->RenameCurve(nullptr, index, after.View());
    } else {
      (void)stream.PopString();
      const LStr before = stream.PopString();
      const uint32_t index = stream.PopU32();
      if (!stream.Failed()) set->RenameCurve(nullptr, index, before.View());
    }
  }

  // Index, the curve before, the curve after.
  static void RestorePoints(uint64_t context, CUndoStrm& stream, bool redo) {
    CAttCurveSet* set = FromId(context);
    if (!set) return;
    CurveImage image;
    uint32_t index = 0;
    if (redo) {
      index = stream.ReadU32();
      // Both images are read into the same variable and the second one wins. Forwards that leaves
      // the state after the edit, backwards the state before it.
      if (!ReadImage(stream, true, image) || !ReadImage(stream, true, image)) return;
    } else {
      if (!ReadImage(stream, false, image) || !ReadImage(stream, false, image)) return;
      index = stream.PopU32();
      if (stream.Failed()) return;
    }
    // Only the points are put back; the name in the image is not applied.
    set->SetCurvePoints(nullptr, index, *CurveFromImage(image));
  }

  // Channel, the number before, the number after.
  static void RestoreChannel(uint64_t context, CUndoStrm& stream, bool redo) {
    CAttCurveSet* set = FromId(context);
    if (!set) return;
    if (redo) {
      const uint16_t channel = stream.ReadU16();
      (void)stream.ReadU16();
      const uint16_t after = stream.ReadU16();
      if (!stream.Failed()) set->SetChannelCurve(nullptr, channel, after);
    } else {
      (void)stream.PopU16();
      const uint16_t before = stream.PopU16();
      const uint16_t channel = stream.PopU16();
      if (!stream.Failed()) set->SetChannelCurve(nullptr, channel, before);
    }
  }

  // The gain table before, the table after.
  static void RestoreGains(uint64_t context, CUndoStrm& stream, bool redo) {
    CAttCurveSet* set = FromId(context);
    if (!set) return;
    CChanGainTable table;
    // Reads two tables and keeps the second, as RestorePoints does with its images.
    if (!ReadGainImage(stream, redo, table) || !ReadGainImage(stream, redo, table)) return;
    set->ApplyGainTable(nullptr, table);
  }

  // Whether an edit of (target, kind) continues the previous one; remembers it.
  static bool Merges(CAttCurveSet& set, int32_t target, int32_t kind) {
    // Target and kind must both match. Typing twice in the name of curve 2 returns false and then
    // true; renaming curve 3 in between makes the next edit of curve 2 start a new step.
    const bool same = set.m_last_target == target && set.m_last_kind == kind;
    set.m_last_target = target;
    set.m_last_kind = kind;
    return same;
  }

  static uint32_t MergeMode(bool merge) { return merge ? CUndoStrm::kMergeContinue : CUndoStrm::kMergeNone; }

  static uint64_t ContextOf(const CAttCurveSet& set, Context kind) { return set.m_id << kContextBits | kind; }

  static int32_t IndexOf(const CAttCurveSet& set, const CAttCurve* curve) {
    for (size_t i = 0; i < set.m_curves.size(); ++i) {
      if (set.m_curves[i].get() == curve) return static_cast<int32_t>(i);
    }
    return -1;
  }

  // One undo step holding the curve's points before and after a point edit.
  static void RecordPointEdit(CAttCurveSet& set, const CAttCurve& curve, uint32_t label, uint32_t point_index,
                              const std::vector<SAttPoint>& before) {
    // The curve is recorded by its position in the set, because the object may have been replaced
    // by another one when the step is undone.
    const int32_t index = IndexOf(set, &curve);
    if (index < 0) return;
    // Dragging point 3 gives kind 19 on each move, so the moves join into one step until the
    // point's index changes. Adding and moving share these kinds, so moving a point right after
    // adding it continues the add.
    const bool merge = Merges(set, index, kKindPoint + static_cast<int32_t>(std::min<uint32_t>(point_index, 1u << 20)));
    if (!set.m_undo_parent) return;
    CUndoStrm step(set.m_undo_parent, ContextOf(set, kContextPoints), PointsRestore(), set.Label(label).View(),
                   CUndoStrm::kGroupNone, MergeMode(merge));
    step.WriteU32(static_cast<uint32_t>(index));
    WriteImage(step, curve.Name(), before);  // passed over when a merged step is reopened
    // From here on writing counts again, so a merged step keeps its oldest "before" image and
    // takes the newest "after" image.
    step.ClearSkip();
    WriteImage(step, curve.Name(), curve.Points());
  }

  static void RecordGains(CAttCurveSet& set, LHandler* undo_parent, const CChanGainTable& before, bool merge) {
    if (!undo_parent) return;
    CUndoStrm step(undo_parent, ContextOf(set, kContextGains), GainsRestore(), set.Label(kLabelGains).View(),
                   CUndoStrm::kGroupNone, MergeMode(merge));
    // Whole tables are stored even when one gain changed, so single edits and ApplyGainTable share
    // one record form and one restore routine.
    WriteGainImage(step, before);  // passed over when a merged step is reopened
    step.ClearSkip();
    WriteGainImage(step, set.m_gains);
  }
};

// ---- CAttCurve ----------------------------------------------------------------------

CAttCurve::CAttCurve() : m_points{{0.0f, 0.0f}, {1.0f, 1.0f}} {}

CAttCurve::~CAttCurve() = default;

// A curve outside a set has no lock host, so its edits run unlocked.
LAsyncHost* CAttCurve::LockHost() const noexcept { return m_owner ? m_owner->m_lock_host : nullptr; }

uint32_t CAttCurve::GetCount() const { return static_cast<uint32_t>(m_points.size()); }

SAttPoint CAttCurve::GetPoint(uint32_t i) const { return i < m_points.size() ? m_points[i] : SAttPoint{}; }

// The name is cut at the first NUL; without one, find returns npos and the whole text is kept.
void CAttCurve::SetName(std::string_view name) { m_name = LStr(name.substr(0, name.find('\0'))); }

// Raising the generation is what marks the lookup table stale. The edit methods call this while
// still holding the lock, so new points and new generation become visible to a table build
// together.
void CAttCurve::Changed() {
  m_edit_generation.fetch_add(1, std::memory_order_acq_rel);
  if (m_owner) m_owner->m_modified = true;
}

void CAttCurve::Notify() {
  LArrayCursor<Listener> cursor(m_listeners);
  LListener<Listener> entry;
  while (cursor.Next(entry)) entry.callback(entry.context, this);
}

// Keeps the points ordered with one point per x. Adding (0.5, 0.8) to a new curve returns index 1;
// adding (0.5, 0.2) afterwards only changes that point's y and returns 1 again.
uint32_t CAttCurve::InsertPoint(SAttPoint point) {
  point.x = Clamp01(point.x);
  point.y = Clamp01(point.y);
  const auto at = std::lower_bound(m_points.begin(), m_points.end(), point.x,
                                   [](const SAttPoint& p, float x) { return p.x < x; });
  const auto index = static_cast<uint32_t>(at - m_points.begin());
  OptionalLock lock(LockHost());
  if (at != m_points.end() && at->x == point.x) {
    at->y = point.y;
  } else {
    // The limit applies only to a new x; a full curve still accepts a new y for an existing point.
    if (m_points.size() >= kMaxPoints) return kNoIndex;
    m_points.insert(at, point);
  }
  Changed();
  return index;
}

uint32_t CAttCurve::AddPoint(SAttPoint point) {
  std::vector<SAttPoint> before;
  // The copy is needed only for the undo record, which a curve without a set does not file.
  if (m_owner) before = m_points;
  const uint32_t index = InsertPoint(point);
  if (index == kNoIndex) return index;
  if (m_owner) CAttCurveSet::Impl::RecordPointEdit(*m_owner, *this, CAttCurveSet::kLabelAddPoint, index, before);
  Notify();
  return index;
}

// Does no range check and files no undo; DeletePoint does the work around it.
void CAttCurve::RemovePoint(uint32_t i) {
  OptionalLock lock(LockHost());
  m_points.erase(m_points.begin() + i);
  Changed();
}

void CAttCurve::DeletePoint(uint32_t i) {
  // The first and last points stay, so the curve keeps a value at x 0 and at x 1: of four points
  // only 1 and 2 can go.
  if (i == 0 || i + 1 >= m_points.size()) return;
  std::vector<SAttPoint> before;
  if (m_owner) before = m_points;
  RemovePoint(i);
  if (m_owner) CAttCurveSet::Impl::RecordPointEdit(*m_owner, *this, CAttCurveSet::kLabelDeletePoint, i, before);
  Notify();
}

uint32_t CAttCurve::StorePoint(uint32_t i, SAttPoint point) {
  // The store and the removal of the neighbours it passed are one locked
  // step: the worker never sees two points at one x.
  OptionalLock lock(LockHost());
  m_points[i] = point;
  // Stays fixed during the loop, because each erase brings the following point to this same
  // position.
  uint32_t next = i + 1;
  while (next < m_points.size() && m_points[next].x <= point.x) m_points.erase(m_points.begin() + next);
  while (i > 0 && m_points[i - 1].x >= point.x) {
    m_points.erase(m_points.begin() + (i - 1));
    --i;
  }
  Changed();
  return i;
}

// An index past the end adds the point instead. The returned index can differ from the one passed
// in, so a caller that is dragging must go on with the returned one.
uint32_t CAttCurve::MovePoint(uint32_t i, SAttPoint point) {
  if (i >= m_points.size()) return AddPoint(point);
  point.x = Clamp01(point.x);
  point.y = Clamp01(point.y);
  // The ends move only in y. An inner point moved to x 1 erases the old last point in StorePoint
  // and takes its place, so the curve still reaches both ends.
  if (i + 1 == m_points.size()) point.x = 1.0f;
  if (i == 0) point.x = 0.0f;
  // Compared after clamping and pinning, so dragging an end point sideways only files no step and
  // sends no notification.
  if (m_points[i] == point) return i;
  std::vector<SAttPoint> before;
  if (m_owner) before = m_points;
  const uint32_t index = StorePoint(i, point);
  if (m_owner) CAttCurveSet::Impl::RecordPointEdit(*m_owner, *this, CAttCurveSet::kLabelMovePoint, index, before);
  Notify();
  return index;
}

void CAttCurve::AddListener(void* context, Listener listener) { m_listeners.Add(context, listener); }

void CAttCurve::RemoveListener(void* context, Listener listener) { m_listeners.Remove(context, listener); }

void CAttCurve::ReplacePoints(const std::vector<SAttPoint>& points) {
  // Points from an undo record or another curve: put through the same rules
  // as added points, so the curve keeps its ends and its order.
  CAttCurve sorted;
  for (const SAttPoint& point : points) sorted.InsertPoint(point);
  // The sorting above ran on a curve without an owner and so without the lock; only the swap of
  // the finished points needs it. Listeners are left to the caller.
  OptionalLock lock(LockHost());
  m_points = std::move(sorted.m_points);
  Changed();
}

void CAttCurve::Reset() {
  OptionalLock lock(LockHost());
  m_points = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  Changed();
}

// Takes over name and points but files no undo step; SetPoints below does the same and keeps the
// name.
void CAttCurve::Assign(const CAttCurve& other) {
  if (&other == this) return;
  m_name = other.m_name;
  ReplacePoints(other.m_points);
  Notify();
}

void CAttCurve::SetPoints(const CAttCurve& other) {
  if (&other != this) ReplacePoints(other.m_points);
  Notify();
}

// Joins the points with straight lines and samples them at 256 inputs. With the points (0, 0),
// (0.5, 1) and (1, 1), input 51 is x 0.2, y becomes 0.4 and the entry is 102; input 204 lies in
// the second segment and gives 255.
void CAttCurve::FillTable(std::span<const SAttPoint> points, std::array<uint8_t, 256>& table) {
  if (points.size() < 2) {
    // No segment at all: the identity.
    for (uint32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    return;
  }
  // Index of the segment's right end. Since x only grows, it only moves forward, and one pass over
  // the points serves the whole table. It stops at the last point, whose segment also covers
  // anything beyond.
  size_t upper = 1;
  for (uint32_t i = 0; i < 256; ++i) {
    const auto x = static_cast<float>(i / 255.0);
    while (upper + 1 < points.size() && points[upper].x < x) ++upper;
    const SAttPoint& a = points[upper - 1];
    const SAttPoint& b = points[upper];
    const float width = b.x - a.x;
    // A zero-width (or reversed) segment has no slope: it gives its upper y.
    const float y = width > 0.0f ? a.y + (x - a.x) * (b.y - a.y) / width : b.y;
    const double out = std::round(static_cast<double>(y) * 255.0);
    // Limits come before the cast because converting a double outside the range of uint8_t is
    // undefined. The negated test also sends NaN to 0.
    table[i] = !(out > 0.0) ? 0 : out >= 255.0 ? 255 : static_cast<uint8_t>(out);
  }
}

void CAttCurve::BuildTable() {
  OptionalLock lock(LockHost());
  const uint64_t generation = m_edit_generation.load(std::memory_order_acquire);
  // Without an edit since the last build this is the whole cost of a call, apart from the lock.
  if (m_table_generation.load(std::memory_order_acquire) == generation) return;
  FillTable(m_points, m_table);
  // The generation read before the build: an edit that raced it leaves the
  // table marked stale and the next frame builds it again.
  m_table_generation.store(generation, std::memory_order_release);
}

// The reference is to the curve's own array, so a later rebuild changes the values behind it.
const std::array<uint8_t, 256>& CAttCurve::Table() {
  BuildTable();
  return m_table;
}

bool CAttCurve::IsTableValid() const noexcept {
  return m_table_generation.load(std::memory_order_acquire) == m_edit_generation.load(std::memory_order_acquire);
}

// ---- Gain chunks -------------------------------------------------------------------

void WriteGainChunks(LChunkWriter& parent, const CChanGainTable& table) {
  {
    // The block closes this chunk before the next one opens, so the two become neighbours and not
    // one inside the other.
    LChunkWriter flags(parent, kAttGainType);
    flags.PutU16(table.flag);
    flags.PutU16(table.master);
  }
  LChunkWriter gains(parent, kTagGains);
  for (const uint16_t gain : table.gain) gains.PutU16(gain);
}

// Returns false for a tag it does not know and for a flags chunk that is too short. In the short
// case the table is untouched, because both values are read into locals first.
bool ReadGainChunk(LChunkReader& chunk, CChanGainTable& table) {
  if (chunk.Tag() == kAttGainType) {
    uint32_t flag = 0;
    uint32_t master = 0;
    if (!chunk.GetU16(flag) || !chunk.GetU16(master)) return false;
    // Any nonzero flag in the stream becomes 1.
    table.flag = flag != 0 ? 1 : 0;
    table.master = static_cast<uint16_t>(master);
    return true;
  }
  if (chunk.Tag() != kTagGains) return false;
  for (uint16_t& gain : table.gain) {
    uint32_t value = 0;
    // A short chunk is accepted: the gains it lacks keep the values the table already had.
    if (!chunk.GetU16(value)) break;
    gain = static_cast<uint16_t>(value);
  }
  return true;
}

void WriteGainFile(LStrm& stream, const CChanGainTable& table) {
  LChunkWriter top(stream, kTagZozo);
  top.PutU32(kAttGainType);
  WriteGainChunks(top, table);
}

bool ReadGainFile(LStrm& stream, CChanGainTable& table) {
  LChunkReader top(stream);
  uint32_t type = 0;
  // The header is checked before a single gain is read, so a stream of another type leaves the
  // table as it was.
  if (top.Tag() != kTagZozo || !top.GetU32(type) || type != kAttGainType) return false;
  bool any = false;
  for (;;) {
    LChunkReader chunk(top);
    if (chunk.Tag() == 0) break;
    // The read stands to the left of ||, since the other way round the first success would keep
    // later chunks from being read.
    any = ReadGainChunk(chunk, table) || any;
  }
  return any;
}

// ---- CAttCurveSet ------------------------------------------------------------------

CAttCurveSet::CAttCurveSet(LHandler* undo_parent, LAsyncHost* lock_host)
    : m_undo_parent(undo_parent), m_lock_host(lock_host) {
  m_labels.Open(kAttCurveSetLabels, nullptr, kResTypeStrings);
  CurveSetRegistry& registry = CurveSets();
  // Taking the id and entering the set in the map happen under one guard, so two sets built on
  // different threads cannot get the same id.
  std::lock_guard guard(registry.mutex);
  m_id = registry.next++;
  registry.live.emplace(m_id, this);
}

CAttCurveSet::~CAttCurveSet() {
  CurveSetRegistry& registry = CurveSets();
  std::lock_guard guard(registry.mutex);
  // From here on, undo records that still name this id restore nothing.
  registry.live.erase(m_id);
}

LStr CAttCurveSet::Label(uint32_t label) const { return m_labels.GetString(label); }

void CAttCurveSet::Notify(uint32_t code, int32_t index) {
  LArrayCursor<Listener> cursor(m_listeners);
  LListener<Listener> entry;
  while (cursor.Next(entry)) entry.callback(entry.context, code, index);
}

void CAttCurveSet::AddListener(void* context, Listener listener) { m_listeners.Add(context, listener); }

void CAttCurveSet::RemoveListener(void* context, Listener listener) { m_listeners.Remove(context, listener); }

CAttCurve* CAttCurveSet::GetCurve(uint32_t n) const noexcept { return n < m_curves.size() ? m_curves[n].get() : nullptr; }

// A position past the end appends. Returns the index used, or -1 for a null curve or a full set,
// in which case the curve passed in is destroyed.
int32_t CAttCurveSet::InsertCurve(LHandler* undo_parent, uint32_t n, std::unique_ptr<CAttCurve> curve) {
  if (!curve || m_curves.size() >= kMaxCurves) return -1;
  n = std::min(n, CurveCount());
  // Kept because the unique_ptr is moved into the list before the undo record needs the curve.
  CAttCurve* added = curve.get();
  std::vector<uint32_t> moved;
  {
    OptionalLock lock(m_lock_host);
    added->m_owner = this;
    m_curves.insert(m_curves.begin() + n, std::move(curve));
    for (uint32_t channel = 0; channel < kAttChannels; ++channel) {
      // Channels hold curve numbers, which are index + 1, with 0 for no curve. Inserting at index
      // 1 turns number 2 into 3 and leaves 0 and 1 alone, so each channel keeps the curve it had.
      // List and numbers change under one lock, because either alone would point channels at the
      // wrong curve.
      if (m_channel_curve[channel] >= n + 1) {
        ++m_channel_curve[channel];
        moved.push_back(channel);
      }
    }
  }
  m_modified = true;
  if (undo_parent) {
    CUndoStrm step(undo_parent, Impl::ContextOf(*this, kContextCurveList), Impl::CurveListRestore(),
                   Label(kLabelInsertCurve).View());
    // Op and index stand at both ends of the record, so redo finds them reading forwards and undo
    // finds them popping backwards.
    step.WriteU8(kOpInsert);
    step.WriteU32(n);
    WriteImage(step, added->Name(), added->Points());
    step.WriteU32(n);
    step.WriteU8(kOpInsert);
  }
  // Notifications go out after the lock is released and with the list and the numbers already
  // consistent.
  Notify(kCurveInserted, static_cast<int32_t>(n));
  for (const uint32_t channel : moved) Notify(kChannelCurveChanged, static_cast<int32_t>(channel));
  return static_cast<int32_t>(n);
}

void CAttCurveSet::RemoveCurve(LHandler* undo_parent, uint32_t n) {
  if (n >= m_curves.size()) return;
  // The record is written before anything changes, since it needs the curve's points and the
  // assignments that the removal is about to alter.
  if (undo_parent) {
    CUndoStrm step(undo_parent, Impl::ContextOf(*this, kContextCurveList), Impl::CurveListRestore(),
                   Label(kLabelRemoveCurve).View());
    step.WriteU8(kOpRemove);
    step.WriteU32(n);
    uint8_t assignments[kAttChannels * 2];
    for (uint32_t channel = 0; channel < kAttChannels; ++channel) {
      assignments[channel * 2] = static_cast<uint8_t>(m_channel_curve[channel] >> 8);
      assignments[channel * 2 + 1] = static_cast<uint8_t>(m_channel_curve[channel]);
    }
    step.WriteBlock(assignments);
    WriteImage(step, m_curves[n]->Name(), m_curves[n]->Points());
    step.WriteU32(n);
    step.WriteU8(kOpRemove);
  }
  // Holds the curve until the method returns, so listeners that still point at it can let go
  // during the notifications below.
  std::unique_ptr<CAttCurve> removed;
  std::vector<uint32_t> changed;
  {
    OptionalLock lock(m_lock_host);
    for (uint32_t channel = 0; channel < kAttChannels; ++channel) {
      uint16_t& value = m_channel_curve[channel];
      // Removing index 1 sets number 2 to 0, turns 3 into 2 and leaves 1 as it is. Undo cannot
      // derive which channels had 2, which is why the record stores the assignments.
      if (value == n + 1) {
        value = 0;
        changed.push_back(channel);
      } else if (value > n + 1) {
        --value;
        changed.push_back(channel);
      }
    }
    removed = std::move(m_curves[n]);
    m_curves.erase(m_curves.begin() + n);
  }
  m_modified = true;
  for (const uint32_t channel : changed) Notify(kChannelCurveChanged, static_cast<int32_t>(channel));
  Notify(kCurveRemoved, static_cast<int32_t>(n));
}

void CAttCurveSet::RemoveAll() {
  while (!m_curves.empty()) RemoveCurve(nullptr, CurveCount() - 1);
  m_modified = false;
  // Forgetting the last edit makes the next one start its own undo step, even if it has the same
  // target and kind.
  m_last_target = -1;
  m_last_kind = -1;
}

void CAttCurveSet::RenameCurve(LHandler* undo_parent, uint32_t n, std::string_view name) {
  if (n >= m_curves.size()) return;
  // Cut the same way SetName cuts it, so the comparison below and the undo record both see the
  // name as it will be stored.
  name = name.substr(0, name.find('\0'));
  CAttCurve& curve = *m_curves[n];
  // An unchanged name files no step, sets no modified flag and sends no notification.
  if (curve.Name() == name) return;
  const LStr before = curve.Name();
  curve.SetName(name);
  m_modified = true;
  const bool merge = Impl::Merges(*this, static_cast<int32_t>(n), kKindRename);
  if (undo_parent) {
    CUndoStrm step(undo_parent, Impl::ContextOf(*this, kContextName), Impl::NameRestore(),
                   Label(kLabelRename).View(), CUndoStrm::kGroupNone, Impl::MergeMode(merge));
    step.WriteU32(n);
    step.WriteString(before.View());  // passed over when a merged step is reopened
    step.ClearSkip();
    step.WriteString(name);
  }
  Notify(kCurveRenamed, static_cast<int32_t>(n));
}

// Gives curve n the points of the source and keeps its name. Undo, redo and a drop with Shift all
// come through here.
void CAttCurveSet::SetCurvePoints(LHandler* undo_parent, uint32_t n, const CAttCurve& source) {
  if (n >= m_curves.size()) return;
  CAttCurve& curve = *m_curves[n];
  std::vector<SAttPoint> before = curve.Points();
  // A source that is the curve itself changes no points, yet the step is still filed and the
  // listeners are still told.
  if (&source != &curve) curve.ReplacePoints(source.Points());
  m_modified = true;
  const bool merge = Impl::Merges(*this, static_cast<int32_t>(n), kKindPoints);
  if (undo_parent) {
    CUndoStrm step(undo_parent, Impl::ContextOf(*this, kContextPoints), Impl::PointsRestore(),
                   Label(kLabelReplacePoints).View(), CUndoStrm::kGroupNone, Impl::MergeMode(merge));
    step.WriteU32(n);
    WriteImage(step, curve.Name(), before);  // passed over when a merged step is reopened
    step.ClearSkip();
    WriteImage(step, curve.Name(), curve.Points());
  }
  // The curve's own listeners hear of it first, then those of the set, which get the index.
  curve.Notify();
  Notify(kCurvePointsReplaced, static_cast<int32_t>(n));
}

uint16_t CAttCurveSet::ChannelCurve(uint32_t channel) const noexcept {
  // An unknown channel answers 0, the number that stands for no curve.
  return channel < kAttChannels ? m_channel_curve[channel] : 0;
}

// The number is not checked against the curve count; ApplyCurves leaves a channel alone when its
// number has no curve.
void CAttCurveSet::SetChannelCurve(LHandler* undo_parent, uint32_t channel, uint16_t curve_number) {
  if (channel >= kAttChannels || m_channel_curve[channel] == curve_number) return;
  const uint16_t before = m_channel_curve[channel];
  {
    OptionalLock lock(m_lock_host);
    m_channel_curve[channel] = curve_number;
  }
  m_modified = true;
  const bool merge = Impl::Merges(*this, static_cast<int32_t>(channel), kKindChannel);
  if (undo_parent) {
    CUndoStrm step(undo_parent, Impl::ContextOf(*this, kContextChannel), Impl::ChannelRestore(),
                   Label(kLabelChannelCurve).View(), CUndoStrm::kGroupNone, Impl::MergeMode(merge));
    step.WriteU16(static_cast<uint16_t>(channel));
    step.WriteU16(before);  // passed over when a merged step is reopened
    step.ClearSkip();
    step.WriteU16(curve_number);
  }
  Notify(kChannelCurveChanged, static_cast<int32_t>(channel));
}

void CAttCurveSet::SetMaster(LHandler* undo_parent, uint16_t master) {
  if (m_gains.master == master) return;
  const CChanGainTable before = m_gains;
  m_gains.master = master;
  m_modified = true;
  // There is one master, so the target is a fixed 0 and the kind alone decides whether consecutive
  // changes merge.
  Impl::RecordGains(*this, undo_parent, before, Impl::Merges(*this, 0, kKindMaster));
  Notify(kGainChanged, kMasterIndex);
}

void CAttCurveSet::SetChannelGain(LHandler* undo_parent, uint32_t channel, uint16_t gain) {
  if (channel >= kAttChannels || m_gains.gain[channel] == gain) return;
  // The whole table is copied because RecordGains stores complete tables.
  const CChanGainTable before = m_gains;
  m_gains.gain[channel] = gain;
  m_modified = true;
  Impl::RecordGains(*this, undo_parent, before, Impl::Merges(*this, static_cast<int32_t>(channel), kKindGain));
  Notify(kGainChanged, static_cast<int32_t>(channel));
}

// The setters run with a null undo parent, so each changed value notifies its listeners while a
// single step records the whole change. Here the caller, not Merges, decides whether that step
// continues the previous one.
void CAttCurveSet::ApplyGainTable(LHandler* undo_parent, const CChanGainTable& table, bool merge) {
  const CChanGainTable before = m_gains;
  SetMaster(nullptr, table.master);
  for (uint32_t channel = 0; channel < kAttChannels; ++channel) SetChannelGain(nullptr, channel, table.gain[channel]);
  // The setters above have left their own target and kind behind; clearing them keeps the next
  // single gain edit from joining this step.
  m_last_target = -1;
  m_last_kind = -1;
  Impl::RecordGains(*this, undo_parent, before, merge);
}

void CAttCurveSet::ApplyCurves(std::span<uint8_t> frame) {
  // The first byte of the frame is not a level and stays as it is: channel k is at k + 1, so a
  // frame of 4 bytes covers channels 0 to 2. An empty frame is handled apart because size() - 1
  // would wrap around.
  const size_t slots = frame.empty() ? 0 : std::min<size_t>(frame.size() - 1, kAttChannels);
  const size_t curves = m_curves.size();
  for (size_t k = 0; k < slots; ++k) {
    const uint16_t number = m_channel_curve[k];
    if (number == 0 || number > curves) continue;
    uint8_t& level = frame[k + 1];
    // The old level is the index and the table entry the new level. Number 2 uses the curve at
    // index 1; Table rebuilds a stale table first, so edits show in the next frame.
    level = m_curves[number - 1]->Table()[level];
  }
}

// ---- Chunks ------------------------------------------------------------------------

namespace {

// The curve chunk's type word and its two chunks, inside an open 'ZOZO'.
void PutCurve(LChunkWriter& top, const CAttCurve& curve) {
  top.PutU32(kAttCurveType);
  {
    // The block ends the name chunk before the points chunk opens beside it.
    LChunkWriter name(top, kTagName);
    name.PutText(curve.Name().View());
  }
  LChunkWriter points(top, kTagPoints);
  for (const SAttPoint& point : curve.Points()) {
    points.PutF32(point.x);
    points.PutF32(point.y);
  }
}

// Reads the curve chunk whose header `top` has read; false unless it is
// 'ZOZO'/'ATCV'.
bool ReadCurveBody(LChunkReader& top, CAttCurve& read) {
  uint32_t type = 0;
  if (top.Tag() != kTagZozo || !top.GetU32(type) || type != kAttCurveType) return false;
  for (;;) {
    LChunkReader chunk(top);
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() == kTagName) {
      LStr name;
      // A name that cannot be read leaves the curve's name unchanged and does not fail the curve.
      if (chunk.GetLegacyText(name)) read.SetName(name.View());
    } else if (chunk.Tag() == kTagPoints) {
      for (uint32_t added = 0; added < kMaxPoints; ++added) {
        SAttPoint point;
        // Ends at the first incomplete pair, so a trailing x without its y is dropped.
        if (!chunk.GetF32(point.x) || !chunk.GetF32(point.y)) break;
        // AddPoint clamps and sorts, so stream order does not matter, and points at x 0 and x 1
        // replace the y of the ends a new curve starts with.
        read.AddPoint(point);
      }
    }
  }
  return true;
}

}  // namespace

void CAttCurveSet::WriteCurveChunk(LStrm& stream, const CAttCurve& curve) {
  LChunkWriter top(stream, kTagZozo);
  PutCurve(top, curve);
}

bool CAttCurveSet::ReadCurveChunk(LStrm& stream, CAttCurve& curve) {
  LChunkReader top(stream);
  // Read into a temporary first, so a chunk of another kind leaves the caller's curve as it was.
  CAttCurve read;
  if (!ReadCurveBody(top, read)) return false;
  curve.Assign(read);
  return true;
}

void CAttCurveSet::WriteChunks(LChunkWriter& parent, const CSelSetList* sets) const {
  {
    LChunkWriter list(parent, kTagList);
    list.PutU32(kAttCurveListType);
    for (const auto& curve : m_curves) {
      LChunkWriter item(list, kTagZozo);
      PutCurve(item, *curve);
    }
  }
  {
    LChunkWriter channels(parent, kTagChannels);
    for (const uint16_t number : m_channel_curve) channels.PutU16(number);
  }
  {
    // This outer chunk has the same tag as the flags chunk that WriteGainChunks puts inside it, so
    // ReadChunks must open it before handing the inner chunks to ReadGainChunk.
    LChunkWriter gains(parent, kAttGainType);
    WriteGainChunks(gains, m_gains);
  }
  if (sets) {
    LChunkWriter chunk(parent, kTagSets);
    sets->WriteChunks(chunk, SSelChanInfo{});
  }
}

void CAttCurveSet::ReadChunks(LChunkReader& parent, CSelSetList* sets) {
  // Clears the curves before reading, so what the set held is gone even if the parent turns out to
  // have no curve list.
  RemoveAll();
  std::vector<std::unique_ptr<CAttCurve>> curves;
  std::vector<uint16_t> assignments;
  std::optional<CChanGainTable> gains;
  bool list_read = false;
  for (;;) {
    LChunkReader chunk(parent);
    if (chunk.Tag() == 0) break;
    switch (chunk.Tag()) {
      case kAttGainType: {
        // Starts from a default table, so values absent from the chunk come out as defaults and
        // not as the set's current gains.
        CChanGainTable table;
        for (;;) {
          LChunkReader inner(chunk);
          if (inner.Tag() == 0) break;
          ReadGainChunk(inner, table);
        }
        gains = table;
        break;
      }
      case kTagChannels: {
        assignments.clear();
        for (uint32_t channel = 0; channel < kAttChannels; ++channel) {
          uint32_t value = 0;
          // A short chunk gives a short vector, and channels beyond it are not assigned below.
          if (!chunk.GetU16(value)) break;
          assignments.push_back(static_cast<uint16_t>(value));
        }
        break;
      }
      case kTagList: {
        uint32_t kind = 0;
        // Only the first list of the right kind counts. The flag is set after the type check, so a
        // list of another kind does not use up that chance.
        if (list_read || !chunk.GetU32(kind) || kind != kAttCurveListType) break;
        list_read = true;
        for (;;) {
          LChunkReader item(chunk);
          if (item.Tag() == 0) break;
          // Items beyond the limit are still opened, which is how the loop gets past them, but
          // their curves are not kept.
          if (curves.size() >= kMaxCurves) continue;
          auto curve = std::make_unique<CAttCurve>();
          if (ReadCurveBody(item, *curve)) curves.push_back(std::move(curve));
        }
        break;
      }
      case kTagSets:
        if (sets) sets->ReadChunks(chunk, SSelChanInfo{});
        break;
      default:
        break;
    }
  }
  // The assignments name curves of this file: they are applied once every
  // curve is in, whatever order the chunks came in.
  for (auto& curve : curves) InsertCurve(nullptr, CurveCount(), std::move(curve));
  for (uint32_t channel = 0; channel < assignments.size(); ++channel) {
    SetChannelCurve(nullptr, channel, assignments[channel]);
  }
  // Skipped when there was no gain chunk, so the set then keeps the gains it had.
  if (gains) ApplyGainTable(nullptr, *gains);
}

void CAttCurveSet::WriteFile(LStrm& stream, const CSelSetList* sets) const {
  LChunkWriter top(stream, kTagZozo);
  top.PutU32(kAttDocType);
  WriteChunks(top, sets);
}

bool CAttCurveSet::ReadFile(LStrm& stream, CSelSetList* sets) {
  LChunkReader top(stream);
  uint32_t type = 0;
  // The type is checked before ReadChunks clears the set, so a wrong file leaves the present
  // curves in place.
  if (top.Tag() != kTagZozo || !top.GetU32(type) || type != kAttDocType) return false;
  ReadChunks(top, sets);
  return true;
}
