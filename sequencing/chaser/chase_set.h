// The Chaser's data: an ordered set of chases, each an ordered list of steps,
// a step being one whole DMX frame; and the chase document (".dmc", type
// 'DMXC') that holds a set, whose chase chunk is also the clipboard and drag
// item 'CHSE'.
// Chunk forms (tags and numbers big-endian, texts NUL-terminated, read as
// UTF-8 or else as Mac OS Roman):
//   document ZOZO 'DMXC' { LIST 'CHSS' { chase ... } }
//   chase    ZOZO 'CHSE' { NAME text,
//                          PARM f32 rate, u16 order, u16 fade, f32 fade-in, f32 fade-out,
//                          LIST 'STPS' { ZOZO 'SCNE' { FDRS start code + slots } ... } }
// Readers take only the first 'CHSS' list of a document and the first 'STPS'
// list of a chase, skip unknown chunks, keep the default of a field that a
// short 'PARM' lacks, keep the default of a rate or fade time that is not a
// finite number of at least 0 (such a value would stall the sequencer), and
// make each 'FDRS' a step of as many bytes as it holds, at most 513 (an empty
// one is a frame of the start code 0 alone).
// Listeners hear (kind, chase index) after a change: 0 a chase was inserted,
// 1 removed, 2 its fields changed, 3 its steps changed.
// Threads: every operation runs on the main thread. The sequencer reads the
// set on the worker under the engine lock, so every structural change (a
// chase or a step inserted or removed, a step replaced) takes the host's lock
// and kinds 0, 1 and 3 are told while it is held; the chase fields the worker
// reads without the lock (rate, fade, fade-in, fade-out, order) are atomics
// stored without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "foundation/text/lstr.h"

class LAsyncHost;
class LChunkReader;
class LChunkWriter;
class LStrm;
struct SLastUsedValues;

inline constexpr uint32_t kChsZozo = 0x5A4F5A4F;      // 'ZOZO'
inline constexpr uint32_t kChsDocType = 0x444D5843;   // 'DMXC', the document's file type
inline constexpr uint32_t kChsChaseType = 0x43485345;  // 'CHSE', also the clipboard item type

class CChase {
 public:
  enum Order : uint32_t { kForward = 0, kBackward = 1, kBounce = 2, kRandom = 3 };
  static constexpr float kDefaultRate = 2.0f;  // steps per second
  // A chase holds at most this many steps (a file or paste beyond it stops there).
  static constexpr uint32_t kMaxSteps = 1u << 16;

  CChase() = default;
  CChase(const CChase&) = delete;
  CChase& operator=(const CChase&) = delete;

  const LStr& Name() const noexcept { return m_name; }
  float Rate() const noexcept { return m_rate.load(std::memory_order_relaxed); }
  uint32_t Fade() const noexcept { return m_fade.load(std::memory_order_relaxed); }
  float FadeIn() const noexcept { return m_fade_in.load(std::memory_order_relaxed); }
  float FadeOut() const noexcept { return m_fade_out.load(std::memory_order_relaxed); }
  uint32_t OrderOf() const noexcept { return m_order.load(std::memory_order_relaxed); }
  uint32_t StepCount() const noexcept { return static_cast<uint32_t>(m_steps.size()); }
  // Null past the end.
  const CDmxFrame* Step(uint32_t index) const noexcept;

  // Name, fields and every step, each frame copied whole.
  void CopyFrom(const CChase& other);
  // Name and fields only; the steps stay (for a chase no worker reads).
  void CopyFields(const CChase& other);
  // No name and no steps; the fields from the application's last values.
  void InitFromLast(const SLastUsedValues& last);

  // The chase body inside an open chunk, after its type word.
  void Write(LChunkWriter& chunk) const;
  // Reads a body into this chase, which should be new: fields the body lacks
  // keep their values, steps are appended.
  void Read(LChunkReader& chunk);
  // The single chase as a top chunk of `stream` (clipboard, drag).
  void WriteSingle(LStrm& stream) const;
  // True when the stream holds a 'ZOZO'/'CHSE' chunk; only then is this
  // chase changed: it becomes what the chunk holds over a default chase.
  bool ReadSingle(LStrm& stream);

 private:
  friend class CChaseSet;

  LStr m_name;
  std::atomic<float> m_rate{kDefaultRate};
  std::atomic<uint32_t> m_fade{0};  // percent of the step time
  std::atomic<float> m_fade_in{0.0f};   // seconds
  std::atomic<float> m_fade_out{0.0f};  // seconds
  std::atomic<uint32_t> m_order{kForward};
  std::vector<std::unique_ptr<CDmxFrame>> m_steps;
};

class CChaseSet {
 public:
  enum Change : uint32_t { kInserted = 0, kRemoved = 1, kFieldsChanged = 2, kStepsChanged = 3 };
  using Listener = void (*)(void* context, uint32_t kind, uint32_t index);
  // A set holds at most this many chases (a file beyond it stops there).
  static constexpr uint32_t kMaxChases = 1u << 16;

  // `host` is the engine host whose lock guards structural changes; null
  // for a set no worker reads (a scratch copy, a tool).
  explicit CChaseSet(LAsyncHost* host) noexcept : m_host(host) {}
  ~CChaseSet();
  CChaseSet(const CChaseSet&) = delete;
  CChaseSet& operator=(const CChaseSet&) = delete;

  uint32_t Count() const noexcept { return static_cast<uint32_t>(m_chases.size()); }
  // Null past the end.
  const CChase* Chase(uint32_t index) const noexcept;
  // The index of the first chase of that name, or -1.
  int32_t Find(std::string_view name) const noexcept;
  bool IsModified() const noexcept { return m_modified; }
  // The window clears it after a save.
  void SetModified(bool modified) noexcept { m_modified = modified; }

  // Takes the chase; inserts it at min(index, count). Its index, or -1 when
  // the set is full (the chase is then destroyed).
  int32_t InsertChase(uint32_t index, std::unique_ptr<CChase> chase);
  void RemoveChase(uint32_t index);
  // Removes every chase, the last first.
  void Clear();

  // Each stores the value when the index is valid and the value differs,
  // marks the set modified and tells kind 2. A rate or fade time that is
  // not a finite number of at least 0 is refused.
  void SetName(uint32_t index, std::string_view name);
  void SetRate(uint32_t index, float rate);
  void SetFade(uint32_t index, uint32_t fade);
  void SetFadeIn(uint32_t index, float seconds);
  void SetFadeOut(uint32_t index, float seconds);
  void SetOrder(uint32_t index, uint32_t order);
  // Name and fields of `from` (not its steps), through the setters above.
  void SetFields(uint32_t index, const CChase& from);

  // A copy of `frame` as a new step at min(at, step count); its index, or -1
  // (no such chase, or the chase is full).
  int32_t InsertStep(uint32_t chase, uint32_t at, const CDmxFrame& frame);
  // Copies `frame` over an existing step (no notice: the levels are read
  // afresh at every frame).
  void ReplaceStep(uint32_t chase, uint32_t step, const CDmxFrame& frame);
  void RemoveStep(uint32_t chase, uint32_t step);

  void AddListener(void* context, Listener listener);
  void RemoveListener(void* context, Listener listener);

  // The document chunk, as a top chunk of `stream` or inside `parent`.
  void Write(LStrm& stream) const;
  void Write(LChunkWriter& parent) const;
  // True when the top chunk of `stream` (or `chunk`, already opened) is
  // 'ZOZO'/'DMXC'; only then is the set replaced: listeners hear every chase
  // removed, then each chase read inserted. The set is then unmodified.
  bool Read(LStrm& stream);
  bool Read(LChunkReader& chunk);

 private:
  void Notify(uint32_t kind, uint32_t index);
  void WriteBody(LChunkWriter& top) const;
  void Lock();
  void Unlock();
  CChase* Edit(uint32_t index) noexcept;

  LAsyncHost* const m_host;
  std::vector<std::unique_ptr<CChase>> m_chases;
  bool m_modified = false;
  struct SListener {
    void* context;
    Listener callback;
  };
  std::vector<SListener> m_listeners;
};
