/*
 * Holds the chases and their DMX frames, edits them, and reads and writes them as nested tagged
 * chunks. Adding or removing a chase or a step happens under the host's lock, and the listeners
 * are told before it is released, so a sequencer's running states stay matched to the list. The
 * number fields are atomics and change without the lock; their setters ignore unknown indexes and
 * unchanged values before they mark the set modified and notify. Loading builds the new chases
 * first and then goes through Clear and InsertChase, so listeners follow it like any other edit.
 */
#include "sequencing/chaser/chase_set.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/modules/last_used.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"
#include "foundation/threads/async.h"

namespace {

// These values are part of the stored format: after a change, Read would pass over chunks already
// written with the old ones.
constexpr uint32_t kTagName = 0x4E414D45;  // 'NAME'
constexpr uint32_t kTagParm = 0x5041524D;  // 'PARM'
constexpr uint32_t kTagList = 0x4C495354;  // 'LIST'
constexpr uint32_t kTagFdrs = 0x46445253;  // 'FDRS'
constexpr uint32_t kSetListType = 0x43485353;   // 'CHSS'
constexpr uint32_t kStepListType = 0x53545053;  // 'STPS'
constexpr uint32_t kStepType = 0x53434E45;      // 'SCNE'

// Rates and fade times: a finite number of at least 0. Anything else (from a
// file, a paste or a typing slip) would make the sequencer loop or compute
// levels from NaN.
bool IsSaneTime(float value) noexcept { return std::isfinite(value) && value >= 0.0f; }

std::unique_ptr<CDmxFrame> CopyOf(const CDmxFrame& frame) {
  auto step = std::make_unique<CDmxFrame>();
  step->Assign(frame);
  return step;
}

void WriteChaseItem(LChunkWriter& item, const CChase& chase) {
  item.PutU32(kChsChaseType);
  chase.Write(item);
}

}  // namespace

// --- CChase ---

const CDmxFrame* CChase::Step(uint32_t index) const noexcept {
  return index < m_steps.size() ? m_steps[index].get() : nullptr;
}

// Each atomic is loaded and stored by itself, since atomics cannot be copied; the steps stay as
// they are.
void CChase::CopyFields(const CChase& other) {
  if (&other == this) return;
  m_name = other.m_name;
  m_rate.store(other.Rate(), std::memory_order_relaxed);
  m_fade.store(other.Fade(), std::memory_order_relaxed);
  m_fade_in.store(other.FadeIn(), std::memory_order_relaxed);
  m_fade_out.store(other.FadeOut(), std::memory_order_relaxed);
  m_order.store(other.OrderOf(), std::memory_order_relaxed);
}

// The copies are made in a list of their own and moved in at the end, which frees the old steps.
// No lock is taken and no listener is told here.
void CChase::CopyFrom(const CChase& other) {
  if (&other == this) return;
  CopyFields(other);
  std::vector<std::unique_ptr<CDmxFrame>> steps;
  steps.reserve(other.m_steps.size());
  for (const auto& step : other.m_steps) steps.push_back(CopyOf(*step));
  m_steps = std::move(steps);
}

void CChase::InitFromLast(const SLastUsedValues& last) {
  m_name.SetEmpty();
  m_steps.clear();
  const auto rate = static_cast<float>(last.chase_rate);
  const auto fade_in = static_cast<float>(last.chase_fade_in);
  const auto fade_out = static_cast<float>(last.chase_fade_out);
  // The remembered values are forced into range: a fade of 150 becomes 100, a direction of 7
  // becomes 3, and a rate that is negative or not finite becomes kDefaultRate.
  m_rate.store(IsSaneTime(rate) ? rate : kDefaultRate, std::memory_order_relaxed);
  m_fade.store(static_cast<uint32_t>(std::clamp(last.chase_fade, 0L, 100L)), std::memory_order_relaxed);
  m_fade_in.store(IsSaneTime(fade_in) ? fade_in : 0.0f, std::memory_order_relaxed);
  m_fade_out.store(IsSaneTime(fade_out) ? fade_out : 0.0f, std::memory_order_relaxed);
  m_order.store(static_cast<uint32_t>(std::clamp(last.chase_direction, 0L, 3L)), std::memory_order_relaxed);
}

// The order of the numbers inside PARM is fixed, as Read takes them by position; the chunks
// themselves are found by tag.
void CChase::Write(LChunkWriter& chunk) const {
  {
    LChunkWriter name(chunk, kTagName);
    name.PutText(m_name.View());
  }
  {
    LChunkWriter parm(chunk, kTagParm);
    parm.PutF32(Rate());
    parm.PutU16(static_cast<uint16_t>(OrderOf()));
    parm.PutU16(static_cast<uint16_t>(Fade()));
    parm.PutF32(FadeIn());
    parm.PutF32(FadeOut());
  }
  LChunkWriter list(chunk, kTagList);
  list.PutU32(kStepListType);
  for (const auto& step : m_steps) {
    LChunkWriter scene(list, kChsZozo);
    scene.PutU32(kStepType);
    LChunkWriter levels(scene, kTagFdrs);
    // Writes Length() bytes, start code first, so a short frame gets its own length back when
    // read.
    levels.PutBytes(std::span<const uint8_t>(step->Data().data(), step->Length()));
  }
}

// Steps are added to those already present, so the callers here start from a new CChase. Chunks
// with unknown tags are passed over, and fields not found keep their values.
void CChase::Read(LChunkReader& chunk) {
  bool steps_read = false;
  for (;;) {
    LChunkReader field(chunk);
    if (field.Tag() == 0) break;
    switch (field.Tag()) {
      case kTagName: {
        LStr name;
        if (field.GetLegacyText(name)) m_name = name;
        break;
      }
      case kTagParm: {
        // Fields in the order written; a short chunk keeps the rest.
        float rate = 0.0f;
        if (!field.GetF32(rate)) break;
        if (IsSaneTime(rate)) m_rate.store(rate, std::memory_order_relaxed);
        uint32_t order = 0;
        if (!field.GetU16(order)) break;
        // Kept unchecked: with an order it does not know, the sequencer stays on the current step.
        m_order.store(order, std::memory_order_relaxed);
        uint32_t fade = 0;
        if (!field.GetU16(fade)) break;
        m_fade.store(fade, std::memory_order_relaxed);
        float fade_in = 0.0f;
        if (!field.GetF32(fade_in)) break;
        if (IsSaneTime(fade_in)) m_fade_in.store(fade_in, std::memory_order_relaxed);
        float fade_out = 0.0f;
        if (!field.GetF32(fade_out)) break;
        if (IsSaneTime(fade_out)) m_fade_out.store(fade_out, std::memory_order_relaxed);
        break;
      }
      case kTagList: {
        uint32_t type = 0;
        // Only the first list of the right type counts; one of another type does not use up that
        // chance, since steps_read is set after the test.
        if (steps_read || !field.GetU32(type) || type != kStepListType) break;
        steps_read = true;
        for (;;) {
          LChunkReader scene(field);
          if (scene.Tag() == 0) break;
          uint32_t scene_type = 0;
          if (scene.Tag() != kChsZozo || !scene.GetU32(scene_type) || scene_type != kStepType) continue;
          for (;;) {
            LChunkReader levels(scene);
            if (levels.Tag() == 0) break;
            if (levels.Tag() != kTagFdrs || m_steps.size() >= kMaxSteps) continue;
            auto step = std::make_unique<CDmxFrame>();
            std::array<uint8_t, CDmxFrame::kMaxLength> bytes{};
            uint64_t count = 0;
            levels.GetBytes(bytes, &count);  // bytes past 513 are left unread
            // An empty chunk still becomes a step, with a length of 1: the start code alone.
            step->SetLength(static_cast<uint32_t>(std::max<uint64_t>(count, 1)));
            std::copy_n(bytes.begin(), count, step->Data().begin());
            m_steps.push_back(std::move(step));
          }
        }
        break;
      }
      default:
        break;
    }
  }
}

void CChase::WriteSingle(LStrm& stream) const {
  LChunkWriter item(stream, kChsZozo);
  WriteChaseItem(item, *this);
}

bool CChase::ReadSingle(LStrm& stream) {
  LChunkReader item(stream);
  uint32_t type = 0;
  if (item.Tag() != kChsZozo || !item.GetU32(type) || type != kChsChaseType) return false;
  // Read appends steps and keeps missing fields, so it fills a new chase; the copy then replaces
  // the old steps instead of adding to them.
  CChase read;
  read.Read(item);
  CopyFrom(read);
  return true;
}

// --- CChaseSet ---

CChaseSet::~CChaseSet() = default;

// Without a host, Lock and Unlock do nothing, so the set also works on its own.
void CChaseSet::Lock() {
  if (m_host) m_host->Lock();
}

void CChaseSet::Unlock() {
  if (m_host) m_host->Unlock();
}

const CChase* CChaseSet::Chase(uint32_t index) const noexcept {
  return index < m_chases.size() ? m_chases[index].get() : nullptr;
}

CChase* CChaseSet::Edit(uint32_t index) noexcept {
  return index < m_chases.size() ? m_chases[index].get() : nullptr;
}

int32_t CChaseSet::Find(std::string_view name) const noexcept {
  for (uint32_t i = 0; i < Count(); ++i) {
    if (m_chases[i]->Name() == name) return static_cast<int32_t>(i);
  }
  return -1;
}

void CChaseSet::Notify(uint32_t kind, uint32_t index) {
  // A listener may remove itself (or another) while it is told.
  const std::vector<SListener> listeners = m_listeners;
  // As the copy is walked, a listener removed during the round is still called if its turn is to
  // come, and one added waits for the next notice.
  for (const SListener& listener : listeners) listener.callback(listener.context, kind, index);
}

// Takes over chase in any case: when the set is full, the chase is freed and -1 returned. An index
// past the end appends.
int32_t CChaseSet::InsertChase(uint32_t index, std::unique_ptr<CChase> chase) {
  if (!chase || m_chases.size() >= kMaxChases) return -1;
  Lock();
  const uint32_t at = std::min(index, Count());
  m_chases.insert(m_chases.begin() + at, std::move(chase));
  m_modified = true;
  // Told before Unlock, so a sequencer has its new state in place before a worker waiting for the
  // lock sees the longer list.
  Notify(kInserted, at);
  Unlock();
  return static_cast<int32_t>(at);
}

void CChaseSet::RemoveChase(uint32_t index) {
  if (index >= Count()) return;
  std::unique_ptr<CChase> removed;
  Lock();
  removed = std::move(m_chases[index]);
  m_chases.erase(m_chases.begin() + index);
  m_modified = true;
  Notify(kRemoved, index);
  Unlock();
  // `removed` (its steps) is freed outside the lock.
}

// Each removal sends its own notice; going from the end, no remaining chase changes its index.
void CChaseSet::Clear() {
  while (!m_chases.empty()) RemoveChase(Count() - 1);
}

void CChaseSet::SetName(uint32_t index, std::string_view name) {
  CChase* chase = Edit(index);
  if (!chase || chase->m_name == name) return;
  chase->m_name = LStr(name);
  m_modified = true;
  Notify(kFieldsChanged, index);
}

void CChaseSet::SetRate(uint32_t index, float rate) {
  CChase* chase = Edit(index);
  if (!chase || !IsSaneTime(rate) || chase->Rate() == rate) return;
  chase->m_rate.store(rate, std::memory_order_relaxed);
  m_modified = true;
  Notify(kFieldsChanged, index);
}

void CChaseSet::SetFade(uint32_t index, uint32_t fade) {
  CChase* chase = Edit(index);
  if (!chase || chase->Fade() == fade) return;
  chase->m_fade.store(fade, std::memory_order_relaxed);
  m_modified = true;
  Notify(kFieldsChanged, index);
}

void CChaseSet::SetFadeIn(uint32_t index, float seconds) {
  CChase* chase = Edit(index);
  if (!chase || !IsSaneTime(seconds) || chase->FadeIn() == seconds) return;
  chase->m_fade_in.store(seconds, std::memory_order_relaxed);
  m_modified = true;
  Notify(kFieldsChanged, index);
}

// The sequencer uses this time for the other chases while this one is selected, not for this
// chase's own end.
void CChaseSet::SetFadeOut(uint32_t index, float seconds) {
  CChase* chase = Edit(index);
  if (!chase || !IsSaneTime(seconds) || chase->FadeOut() == seconds) return;
  chase->m_fade_out.store(seconds, std::memory_order_relaxed);
  m_modified = true;
  Notify(kFieldsChanged, index);
}

void CChaseSet::SetOrder(uint32_t index, uint32_t order) {
  CChase* chase = Edit(index);
  if (!chase || chase->OrderOf() == order) return;
  chase->m_order.store(order, std::memory_order_relaxed);
  m_modified = true;
  Notify(kFieldsChanged, index);
}

// Each changed field sends its own notice, so one call may send six; a value that a setter refuses
// leaves the old one in place.
void CChaseSet::SetFields(uint32_t index, const CChase& from) {
  SetName(index, from.Name().View());
  SetRate(index, from.Rate());
  SetFade(index, from.Fade());
  SetFadeIn(index, from.FadeIn());
  SetFadeOut(index, from.FadeOut());
  SetOrder(index, from.OrderOf());
}

int32_t CChaseSet::InsertStep(uint32_t chase_index, uint32_t at, const CDmxFrame& frame) {
  CChase* chase = Edit(chase_index);
  if (!chase || chase->m_steps.size() >= CChase::kMaxSteps) return -1;
  auto step = CopyOf(frame);  // allocated before the lock
  Lock();
  const uint32_t place = std::min(at, chase->StepCount());
  chase->m_steps.insert(chase->m_steps.begin() + place, std::move(step));
  m_modified = true;
  Notify(kStepsChanged, chase_index);
  Unlock();
  return static_cast<int32_t>(place);
}

void CChaseSet::ReplaceStep(uint32_t chase_index, uint32_t step, const CDmxFrame& frame) {
  CChase* chase = Edit(chase_index);
  if (!chase || step >= chase->StepCount()) return;
  // The worker renders steps under the lock: it never sees half a copy.
  Lock();
  chase->m_steps[step]->Assign(frame);
  Unlock();
  m_modified = true;
}

// The last step may go too, leaving an empty chase, which the sequencer renders as zeros. A
// running chase whose step lies past the new end is clamped at the next advance.
void CChaseSet::RemoveStep(uint32_t chase_index, uint32_t step) {
  CChase* chase = Edit(chase_index);
  if (!chase || step >= chase->StepCount()) return;
  std::unique_ptr<CDmxFrame> removed;
  Lock();
  removed = std::move(chase->m_steps[step]);
  chase->m_steps.erase(chase->m_steps.begin() + step);
  m_modified = true;
  Notify(kStepsChanged, chase_index);
  Unlock();
}

// The pair of context and callback is the identity: adding it twice still gives one call per
// notice, and RemoveListener needs the same pair.
void CChaseSet::AddListener(void* context, Listener listener) {
  for (const SListener& known : m_listeners) {
    if (known.context == context && known.callback == listener) return;
  }
  m_listeners.push_back({context, listener});
}

void CChaseSet::RemoveListener(void* context, Listener listener) {
  std::erase_if(m_listeners, [&](const SListener& l) { return l.context == context && l.callback == listener; });
}

void CChaseSet::WriteBody(LChunkWriter& top) const {
  top.PutU32(kChsDocType);
  LChunkWriter list(top, kTagList);
  list.PutU32(kSetListType);
  for (const auto& chase : m_chases) {
    LChunkWriter item(list, kChsZozo);
    WriteChaseItem(item, *chase);
  }
}

void CChaseSet::Write(LStrm& stream) const {
  LChunkWriter top(stream, kChsZozo);
  WriteBody(top);
}

void CChaseSet::Write(LChunkWriter& parent) const {
  LChunkWriter top(parent, kChsZozo);
  WriteBody(top);
}

bool CChaseSet::Read(LStrm& stream) {
  LChunkReader top(stream);
  return Read(top);
}

// False leaves the set as it was. A right header without a list of chases gives true and an empty
// set.
bool CChaseSet::Read(LChunkReader& chunk) {
  uint32_t type = 0;
  if (chunk.Tag() != kChsZozo || !chunk.GetU32(type) || type != kChsDocType) return false;
  // Everything is read first, so the set is replaced whole.
  std::vector<std::unique_ptr<CChase>> read;
  for (;;) {
    LChunkReader list(chunk);
    if (list.Tag() == 0) break;
    uint32_t list_type = 0;
    if (list.Tag() != kTagList || !list.GetU32(list_type) || list_type != kSetListType) continue;
    for (;;) {
      LChunkReader item(list);
      // Stopping at kMaxChases means InsertChase below has room for each chase read.
      if (item.Tag() == 0 || read.size() >= kMaxChases) break;
      uint32_t item_type = 0;
      if (item.Tag() != kChsZozo || !item.GetU32(item_type) || item_type != kChsChaseType) continue;
      auto chase = std::make_unique<CChase>();
      chase->Read(item);
      read.push_back(std::move(chase));
    }
    break;  // only the first list of chases counts
  }
  Clear();
  for (auto& chase : read) InsertChase(Count(), std::move(chase));
  // Clear and InsertChase may have set the flag, but a set just loaded has no changes to save.
  m_modified = false;
  return true;
}
