// The console's scenes: typed records ('ZOZO'/'SCNE', per-channel times
// 'ZOZO'/'SCTM') held in list order by a scene set ('ZOZO'/'CSNS') together
// with the channel names and colour marks.
// CSceneHandle names one scene record (owned or not); CSceneSet owns the
// root record and offers every edit on it, each undoable through the given
// undo source (null: no undo). Inserts, removes and moves keep each scene's
// link (an offset in list positions) pointing at the same scene.
// Scene numbers are decimal texts ("1", "1.5"); their values are read and
// new ones written through the locale-free number module.
// Main thread only, like every record.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/records/rec.h"

class CAppSettings;
class LHandler;
struct SLastUsedValues;

inline constexpr uint32_t kSceneClass = 0x5A4F5A4F;  // 'ZOZO'
inline constexpr uint32_t kSceneChannels = 512;
inline constexpr uint32_t kSceneTurnSize = 513;  // start code and 512 levels

// Fields of a scene record.
enum SceneField : uint8_t {
  kScnName = 0,
  kScnNumb = 1,
  kScnUpDelay = 2,
  kScnDownDelay = 3,
  kScnUpFade = 4,
  kScnDownFade = 5,
  kScnWait = 6,
  kScnLink = 7,
  kScnColor = 8,
  kScnTurn = 9,
  kScnChanTimes = 10,
};
// Fields of a per-channel times record.
enum SceneTimeField : uint8_t {
  kSctChan = 0,
  kSctUpDelay = 1,
  kSctDownDelay = 2,
  kSctUpFade = 3,
  kSctDownFade = 4,
};
// Fields of the scene set.
enum SceneSetField : uint8_t {
  kCsnChanNames = 0,
  kCsnChanColors = 1,
  kCsnScenes = 2,
  kCsnSels = 3,
};

const LRecSchema& SceneSchema();
const LRecSchema& SceneTimeSchema();
const LRecSchema& SceneSetSchema();
void RegisterSceneSchemas();

// The value of a scene number text; none for an empty text.
std::optional<double> SceneNumberValue(std::string_view text);

class CSceneHandle {
 public:
  CSceneHandle() = default;
  explicit CSceneHandle(LRec* record) noexcept : m_record(record) {}
  ~CSceneHandle() { Release(); }
  CSceneHandle(const CSceneHandle&) = delete;
  CSceneHandle& operator=(const CSceneHandle&) = delete;

  LRec* Record() const noexcept { return m_record; }
  bool Owned() const noexcept { return m_owned; }

  // A new owned scene with 513 zero levels; false when it cannot be made.
  bool CreateNew();
  // Refers to a record it does not own (releasing an owned one first).
  void Reference(LRec* record) noexcept;
  // Takes ownership when the record is a scene; otherwise frees it and
  // leaves the handle empty.
  bool AssignRecord(LRecPtr record);
  // Hands an owned record over (null when not owned).
  LRecPtr Take() noexcept;

  // The scene as one record chunk inside `parent` (drag and clipboard data).
  bool AppendToList(LChunkWriter& parent) const;
  // Reads the record chunk at the reader's position and takes it when it is
  // a scene record.
  bool AssignFromList(LChunkReader& parent);

  // At most 513 bytes of the levels; `out` gets the field size.
  uint32_t GetLevels(uint8_t* out, uint32_t capacity) const;
  // Stores 513 bytes: the first min(length, 513) from `frame`, the rest 0.
  void SetLevels(LHandler* undo, const uint8_t* frame, uint32_t length);
  // Byte n of the levels when n is inside them.
  void SetLevel(LHandler* undo, uint32_t n, uint8_t level);
  void SetNumber(LHandler* undo, std::string_view text);
  // The five times of a new scene: the scene default settings ("scninidu",
  // "scninifu", "scninidd", "scninifd", "scniniwt"), each one that is
  // missing, empty or no number taking the matching last-used time.
  void ApplyDefaultTimes(LHandler* undo, const CAppSettings* settings, const SLastUsedValues& last);

  LRec* FindChanTiming(int32_t channel) const;
  LRec* GetOrAddChanTiming(LHandler* undo, int32_t channel);
  void RemoveChanTiming(LHandler* undo, int32_t channel);
  // The largest up (and unless `up_only` down) delay plus fade over the
  // per-channel times; -1 without any.
  float LongestChanTime(bool up_only) const;

 private:
  void Release() noexcept;
  uint32_t ChanTimingPlace(int32_t channel) const;

  LRec* m_record = nullptr;
  bool m_owned = false;
};

class CSceneSet : public CRecNotifier {
 public:
  CSceneSet();

  uint32_t Count() const noexcept;
  LRec* Scene(uint32_t n) const noexcept;

  void SetName(LHandler* undo, uint32_t n, std::string_view text);
  void SetNumber(LHandler* undo, uint32_t n, std::string_view text);
  void SetUpDelay(LHandler* undo, uint32_t n, float seconds);
  void SetUpFade(LHandler* undo, uint32_t n, float seconds);
  void SetDownDelay(LHandler* undo, uint32_t n, float seconds);
  void SetDownFade(LHandler* undo, uint32_t n, float seconds);
  void SetWait(LHandler* undo, uint32_t n, float seconds);
  void SetLink(LHandler* undo, uint32_t n, int32_t link);
  void SetColor(LHandler* undo, uint32_t n, uint8_t mark);
  void SetLevels(LHandler* undo, uint32_t n, const uint8_t* frame, uint32_t length);
  void SetLevel(LHandler* undo, uint32_t n, uint32_t slot, uint8_t level);

  // Index of the new empty scene, or -1.
  int32_t AppendNew(LHandler* undo);
  // A copy of `scene` inserted before min(n, count); its position or -1.
  int32_t InsertScene(LHandler* undo, uint32_t n, const LRec* scene);
  void Remove(LHandler* undo, uint32_t n);
  // Moves scene n before old position m; with `renumber` the moved scene
  // gets a number fitting its new place (its own when that still fits).
  void Move(LHandler* undo, uint32_t n, uint32_t m, bool renumber = false);
  void RemoveAll();

  int32_t FindByNumber(std::string_view text) const;
  // A number text for a scene at position n, `proposal` when its value
  // lies strictly between the neighbours' numbers; empty when none fits.
  LStr MakeNumber(uint32_t n, std::string_view proposal) const;
  void FillNumbers(LHandler* undo, std::string_view action);
  void NumberByOrder(LHandler* undo, std::string_view action);
  void OrderByNumber(LHandler* undo, std::string_view action);

  // Channel n (0-based). Names and colours exist for channels 0..511 only:
  // a set beyond that is ignored.
  LStr GetChanName(uint32_t n) const;
  void SetChanName(LHandler* undo, uint32_t n, std::string_view text);
  uint8_t GetChanColor(uint32_t n) const;
  void SetChanColor(LHandler* undo, uint32_t n, uint8_t mark);
  void ClearChanNames();
  void ClearChanColors();
  void ClearField(LHandler* undo, uint8_t field);
  // After a read from elsewhere: drops empty places in the scene list and
  // cuts the name and colour tables to 512 entries.
  void TidyAfterRead();

 private:
  std::vector<LRec*> Order() const;
  void KeepLinks(LHandler* undo, const std::vector<LRec*>& before);
  void FillRun(LHandler* undo, uint32_t s, uint32_t e);
};
