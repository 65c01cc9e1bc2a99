// The Attenuator's curve document: transfer curves (named point lists, each
// with a cached 256-entry lookup table), the curve set that owns them with
// the per-channel curve assignment and the linear gains, every undoable edit
// of them, and their chunk forms.
// A curve holds points (x, y) in 0..1 with strictly increasing x, always one
// at x = 0 and one at x = 1; a new curve is the identity (0,0)-(1,1). Its
// table maps level i to the curve's y at x = i/255 (linear between points),
// times 255, rounded half away from zero. A zero-width segment (two points at
// one x, which no edit leaves behind) gives the upper point's y.
// Channel assignments: 0 = no curve (levels pass), n = the curve of index
// n - 1; an assignment past the curve count passes too. Gains: 256 is unity.
// Chunk forms (tagged chunks, big-endian):
//   curve       'ZOZO' { u32 'ATCV', 'NAME' text, 'PNTS' (f32 x, f32 y)* }
//   body        'LIST' { u32 'ATCS', curve chunk* }, 'CHCV' 512 x u16,
//               'ATTN' { 'ATTN' u16 flag, u16 master; 'FDRS' 512 x u16 },
//               ['SELS' { selection-set list chunks }]
//   document    'ZOZO' { u32 'DMXA', body }            (file type 'DMXA', ".dma")
//   gain scrap  'ZOZO' { u32 'ATTN', 'ATTN', 'FDRS' }
// Reading a body applies 'CHCV' after every curve has been read, whatever
// the chunk order, so assignments always name the curves of the file.
// Set notifications (code, index): 0 curve inserted (new index), 1 curve
// removed (old index), 2 curve renamed, 3 curve points replaced as a whole,
// 4 channel assignment changed (channel 0..511), 5 gain changed (channel, or
// -1 for the master). Curve listeners hear every change of the points.
// Undo: every set edit takes an undo parent, the handler whose chain holds
// the window's undo queue (null: no undo step; loads and replays pass null);
// point edits of an owned curve record under the set's own undo parent.
// Consecutive edits of one target and kind merge into one step. Step names
// come from the 'CST#' list "ATCRVSET" (0-8).
// Threads: edits, listeners and files on the main thread. The worker reads
// curves, assignments and tables in ApplyCurves under the engine's work lock;
// every edit the worker can see is made under that lock (the lock host given
// to the set; none for a set the engine never reads). Each curve carries an
// edit generation: an edit bumps it, and a table is rebuilt whenever it was
// built from an older generation, so an edit during a build is never lost.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/dmx/chan_gain_table.h"
#include "foundation/containers/array.h"
#include "foundation/four_cc.h"
#include "foundation/res/str_list_res.h"
#include "foundation/text/lstr.h"

class CAttCurveSet;
class CSelSetList;
class CUndoStrm;
class LAsyncHost;
class LChunkReader;
class LChunkWriter;
class LHandler;
class LStrm;

inline constexpr char kAttCurveSetLabels[] = "ATCRVSET";
inline constexpr uint32_t kAttDocType = FourCC("DMXA");     // document file type, ".dma"
inline constexpr uint32_t kAttCurveType = FourCC("ATCV");   // curve chunk and scrap item
inline constexpr uint32_t kAttGainType = FourCC("ATTN");    // gain chunk and scrap item
inline constexpr uint32_t kAttCurveListType = FourCC("ATCS");
inline constexpr uint32_t kAttChannels = CChanGainTable::kChannels;

struct SAttPoint {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const SAttPoint&, const SAttPoint&) = default;
};

// One transfer curve. The operations a graph editor uses are virtual, so an
// editor works on any object that offers them.
class CAttCurve {
 public:
  static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
  // Told after every change of the points and after Assign.
  using Listener = void (*)(void* context, CAttCurve* curve);

  // A free-standing identity curve with an empty name (no owner).
  CAttCurve();
  virtual ~CAttCurve();
  CAttCurve(const CAttCurve&) = delete;
  CAttCurve& operator=(const CAttCurve&) = delete;

  virtual uint32_t GetCount() const;
  // Point i; (0, 0) for i >= count.
  virtual SAttPoint GetPoint(uint32_t i) const;
  // Clamps x and y to 0..1; a point at an x already present replaces that
  // point's y. The point's index, or kNoIndex. Undo step when owned.
  virtual uint32_t AddPoint(SAttPoint point);
  // Ignored for the first and last point and past the end. Undo step when
  // owned.
  virtual void DeletePoint(uint32_t i);
  // Clamps to 0..1 (the first point stays at x = 0, the last at x = 1),
  // stores the point and deletes the neighbours it passed (a point dragged
  // past its neighbours swallows them). The point's new index. i >= count
  // adds the point. Undo step when owned.
  virtual uint32_t MovePoint(uint32_t i, SAttPoint point);
  // A pair is added once.
  virtual void AddListener(void* context, Listener listener);
  virtual void RemoveListener(void* context, Listener listener);

  const LStr& Name() const noexcept { return m_name; }
  // For free-standing curves; the set's RenameCurve for owned ones.
  void SetName(std::string_view name);
  const std::vector<SAttPoint>& Points() const noexcept { return m_points; }
  CAttCurveSet* Owner() const noexcept { return m_owner; }

  // Back to the identity; listeners are not told.
  void Reset();
  // Name and points of `other`, then the listeners are told.
  void Assign(const CAttCurve& other);
  // Points of `other` only, then the listeners are told.
  void SetPoints(const CAttCurve& other);

  // Rebuilds the table when it was built from an older edit generation.
  // Worker under the work lock, or the main thread.
  void BuildTable();
  // The current table, rebuilt first when needed.
  const std::array<uint8_t, 256>& Table();
  bool IsTableValid() const noexcept;
  // The table for a curve through these points (no curve object needed).
  static void FillTable(std::span<const SAttPoint> points, std::array<uint8_t, 256>& table);

 private:
  friend class CAttCurveSet;

  // The edits without undo or listeners; the caller notifies.
  uint32_t InsertPoint(SAttPoint point);
  uint32_t StorePoint(uint32_t i, SAttPoint point);
  void RemovePoint(uint32_t i);
  void ReplacePoints(const std::vector<SAttPoint>& points);
  void Changed();
  void Notify();
  LAsyncHost* LockHost() const noexcept;

  CAttCurveSet* m_owner = nullptr;
  LStr m_name;
  std::vector<SAttPoint> m_points;
  LListenerArray<Listener> m_listeners;
  std::array<uint8_t, 256> m_table{};
  std::atomic<uint64_t> m_edit_generation{1};
  std::atomic<uint64_t> m_table_generation{0};
};

// Gain-table chunks and the gain scrap.
// 'ATTN' (flag, master) and 'FDRS' (512 gains) inside `parent`.
void WriteGainChunks(LChunkWriter& parent, const CChanGainTable& table);
// One 'ATTN' or 'FDRS' chunk: a non-zero flag reads as 1; 'ATTN' fails
// without both words; 'FDRS' keeps the gains it read and stops at the
// chunk's end; any other tag fails.
bool ReadGainChunk(LChunkReader& chunk, CChanGainTable& table);
void WriteGainFile(LStrm& stream, const CChanGainTable& table);
// True when the top chunk is 'ZOZO'/'ATTN' and at least one chunk was read.
bool ReadGainFile(LStrm& stream, CChanGainTable& table);

class CAttCurveSet {
 public:
  enum Change : uint32_t {
    kCurveInserted = 0,
    kCurveRemoved = 1,
    kCurveRenamed = 2,
    kCurvePointsReplaced = 3,
    kChannelCurveChanged = 4,
    kGainChanged = 5,
  };
  // Indexes of the undo-step names in "ATCRVSET".
  enum Label : uint32_t {
    kLabelInsertCurve = 0,
    kLabelRemoveCurve = 1,
    kLabelRename = 2,
    kLabelReplacePoints = 3,
    kLabelAddPoint = 4,
    kLabelDeletePoint = 5,
    kLabelMovePoint = 6,
    kLabelChannelCurve = 7,
    kLabelGains = 8,
  };
  static constexpr int32_t kMasterIndex = -1;
  using Listener = void (*)(void* context, uint32_t code, int32_t index);

  // `undo_parent` files the curves' point edits; `lock_host` (may be null)
  // guards what the worker reads.
  CAttCurveSet(LHandler* undo_parent, LAsyncHost* lock_host);
  ~CAttCurveSet();
  CAttCurveSet(const CAttCurveSet&) = delete;
  CAttCurveSet& operator=(const CAttCurveSet&) = delete;

  LHandler* UndoParent() const noexcept { return m_undo_parent; }
  void SetUndoParent(LHandler* undo_parent) noexcept { m_undo_parent = undo_parent; }
  LAsyncHost* LockHost() const noexcept { return m_lock_host; }

  // ---- Curves ----
  uint32_t CurveCount() const noexcept { return static_cast<uint32_t>(m_curves.size()); }
  // Null when n >= count.
  CAttCurve* GetCurve(uint32_t n) const noexcept;
  // Inserts at min(n, count) and takes the curve; channels assigned to a
  // curve at or after n follow it. The index, or -1 (null curve).
  int32_t InsertCurve(LHandler* undo_parent, uint32_t n, std::unique_ptr<CAttCurve> curve);
  // Channels of curve n go to 0, later curves' channels move down one.
  void RemoveCurve(LHandler* undo_parent, uint32_t n);
  // Every curve, no undo; clears the modified flag and the merge state.
  void RemoveAll();
  void RenameCurve(LHandler* undo_parent, uint32_t n, std::string_view name);
  // The points of `source` into curve n.
  void SetCurvePoints(LHandler* undo_parent, uint32_t n, const CAttCurve& source);

  // ---- Channels and gains ----
  // 0 for channel >= 512.
  uint16_t ChannelCurve(uint32_t channel) const noexcept;
  // Nothing for channel >= 512 or an unchanged value.
  void SetChannelCurve(LHandler* undo_parent, uint32_t channel, uint16_t curve_number);
  const CChanGainTable& Gains() const noexcept { return m_gains; }
  void SetMaster(LHandler* undo_parent, uint16_t master);
  void SetChannelGain(LHandler* undo_parent, uint32_t channel, uint16_t gain);
  // Master and gains from `table` as one undo step (its flag is ignored);
  // `merge` joins the previous gain step (the fader list's gang edit asks
  // for it when the channel and selection are those of its last edit).
  void ApplyGainTable(LHandler* undo_parent, const CChanGainTable& table, bool merge = false);

  // ---- State ----
  bool IsModified() const noexcept { return m_modified; }
  void SetModified(bool modified) noexcept { m_modified = modified; }
  void AddListener(void* context, Listener listener);
  void RemoveListener(void* context, Listener listener);

  // ---- The worker's step ----
  // `frame` holds the start code then the slots; each slot of a channel
  // with a curve goes through that curve's table. Worker under the work lock
  // (or any thread of a set without a lock host).
  void ApplyCurves(std::span<uint8_t> frame);

  // ---- Chunks ----
  // The body inside `parent`; 'SELS' only when `sets` is given.
  void WriteChunks(LChunkWriter& parent, const CSelSetList* sets) const;
  // Replaces everything with the body read from `parent` (no undo); leaves
  // the modified flag set, for the caller to clear.
  void ReadChunks(LChunkReader& parent, CSelSetList* sets);
  void WriteFile(LStrm& stream, const CSelSetList* sets) const;
  // False (after RemoveAll has not run) unless the top chunk is 'ZOZO'/'DMXA'.
  bool ReadFile(LStrm& stream, CSelSetList* sets);
  static void WriteCurveChunk(LStrm& stream, const CAttCurve& curve);
  // False unless the top chunk is 'ZOZO'/'ATCV'; else `curve` takes the
  // name and points read (Assign).
  static bool ReadCurveChunk(LStrm& stream, CAttCurve& curve);

 private:
  friend class CAttCurve;
  struct Impl;

  void Notify(uint32_t code, int32_t index);
  LStr Label(uint32_t label) const;

  uint64_t m_id = 0;
  LHandler* m_undo_parent;
  LAsyncHost* m_lock_host;
  LStrListResRef m_labels;
  std::vector<std::unique_ptr<CAttCurve>> m_curves;
  LListenerArray<Listener> m_listeners;
  std::array<uint16_t, kAttChannels> m_channel_curve{};
  CChanGainTable m_gains;
  int32_t m_last_target = -1;
  int32_t m_last_kind = -1;
  bool m_modified = false;
};
