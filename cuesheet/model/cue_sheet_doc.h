// The cue sheet document: the root record 'DMXQ' (cue_schemas.h) and every
// edit on it.
// Cue operations work on the current cue list: the 'cues' list of the
// sequence at index kCsCurrentSeq when that index lies inside the list of
// sequences, otherwise the main list. Edits keep a cue list in time order,
// keep one target per module in kCsTargets (an operation put into a cue of
// the tree adds its module's target when none is there, before the cue or
// operation is inserted, so the addition undoes and redoes with it), keep the
// targets' document names (kCsTargetDocs) beside them, keep a key unique
// within the current list (an inserted cue whose key is in use loses it) and
// keep kCsCurrentSeq on the same sequence while sequences are inserted,
// moved and removed. Each edit takes the undo source of the calling window
// (null: no undo); an edit of several steps is one undo group.
// Two operations denote the same target when module number and module type
// key are equal and so is the module name, an empty name counting as the
// kind's name that it stands for; the command text does not count.
// Notice channels (kCsFireNotice to kCsRunOpNotice): the value is stored
// with a change notice, then -1 is put back silently, so the same value
// notifies again next time.
// Main thread only, like every record.
#pragma once

#include <cstdint>
#include <string_view>

#include "cuesheet/model/cue_schemas.h"
#include "foundation/records/rec.h"

class CModuleMgr;
class LHandler;
struct SCueOpRef;

// True when both operations name the same module: equal number and kind,
// and equal names, an empty name counting as the kind's name (the manager's
// default name of the kind, the key itself without a manager). The one
// comparison of targets: the document, the grid, the print-out and
// playback's back-track all ask it.
bool SameCueTarget(const SCueOpRef& a, const SCueOpRef& b, const CModuleMgr* modules);
// The same for two operation records (null: false).
bool SameCueTarget(const LRec* a, const LRec* b, const CModuleMgr* modules);
// The display label of an operation's module: its name, or without one the
// module kind's label (the manager's default name of the kind whose key is
// 'mdkd'; the key itself without a manager or for an unknown kind), then
// " #" and the module number + 1 ("Console #1").
LStr CueTargetLabel(const LRec* operation, const CModuleMgr* modules);
// The numeric value of a cue number text; -1.0 for an empty one.
double CueNumberValue(std::string_view text);

class CCueSheetDoc : public CRecNotifier {
 public:
  // Where the current cue list lives.
  struct CueList {
    LRec* record = nullptr;
    uint8_t field = kCsCues;
  };

  // A fresh sheet with the defaults. With a module manager, listens to its
  // document-name changes and asks it for labels and document names.
  explicit CCueSheetDoc(CModuleMgr* modules = nullptr);
  ~CCueSheetDoc() override;

  CModuleMgr* Modules() const noexcept { return m_modules; }

  // ---- Access -----------------------------------------------------------
  CueList CurrentCueList() const noexcept;
  uint32_t CueCount() const noexcept;
  // Null when out of range.
  LRec* CueAt(int64_t index) const noexcept;
  // New detached records with their defaults (null when memory runs out).
  static LRecPtr NewCue();
  static LRecPtr NewOperation();
  // A detached operation record naming a module and a command.
  static LRecPtr NewOperation(std::string_view type_key, std::string_view module_name, int32_t number,
                              std::string_view command);

  uint32_t TargetCount() const noexcept;
  LRec* TargetAt(int64_t index) const noexcept;
  // The document name of target `index`'s module; empty when unknown.
  LStr TargetDocName(int64_t index) const;
  uint32_t SequenceCount() const noexcept;
  LRec* SequenceAt(int64_t index) const noexcept;
  // The root's 'CSQS' record.
  LRec* Sequences() const noexcept;

  // A stored parameter (kCsDelay to kCsSeqWinOpen) or a memory field of the
  // root, as a signed value; and its edit.
  int32_t Param(CueSheetField field) const noexcept;
  void SetParam(LHandler* undo, CueSheetField field, int32_t value);

  // ---- Finding ------------------------------------------------------------
  int32_t FindCueByNumber(std::string_view text) const;
  // -1 for an empty text.
  int32_t FindCueByKey(std::string_view text) const;
  // The number of cues whose time is at most t (a binary search).
  uint32_t FindCueAfterTime(int32_t t) const noexcept;

  // ---- Numbering ----------------------------------------------------------
  // A number text for a cue placed at `index` (clamped to the list): the
  // proposal when it fits between its numbered neighbours, else the halving
  // proposal of ProposeNumberBetween; empty when none is left.
  LStr MakeCueNumber(int64_t index, std::string_view proposal) const;
  // Stores the text tidied by NormalizeNumberText.
  void SetCueNumber(LHandler* undo, int64_t index, std::string_view text, bool trim_zeros);
  // Fills empty numbers: runs between numbered cues by bisection, the run
  // after the last numbered cue front to back.
  void FillCueNumbers(LHandler* undo, std::string_view action);
  // Cue i gets the number i + 1.
  void NumberCuesByOrder(LHandler* undo, std::string_view action);
  // Orders the list by number, stably, unnumbered cues first (each moved
  // through MoveCue, so moved cues get their times clamped into order).
  void SortCuesByNumber(LHandler* undo, std::string_view action);
  // Where cue `index` belongs by its number among the numbered cues around it.
  int32_t SortedPlaceByNumber(int64_t index) const;

  // ---- Cue edits ----------------------------------------------------------
  // Sets cue `index`'s time to t (kept within one day). With `scale` the cues
  // from index on move by the same amount and earlier cues later than t are
  // squeezed proportionally between the last earlier cue at or before t and
  // t (64-bit arithmetic; when that cue's time equals the old time they go to
  // t); the result is index. Without, the cue moves to keep the time order
  // and the result is its new index. -1 when index is out of range.
  int32_t SetCueTime(LHandler* undo, int64_t index, int32_t t, bool scale);
  // Inserts the cue at `index` (clamped), with `renumber` numbered to fit
  // there, its time clamped between its neighbours. The index used, or -1
  // (the record is destroyed then).
  int32_t InsertCue(LHandler* undo, int64_t index, LRecPtr cue, bool renumber);
  // Re-inserts cue `from` through InsertCue at to - (from < to).
  void MoveCue(LHandler* undo, int64_t from, int64_t to, bool renumber);
  void DeleteCue(LHandler* undo, int64_t index);
  void SetCueName(LHandler* undo, int64_t index, std::string_view text);
  // An empty text clears the key; a key another cue of the list holds is
  // taken from it.
  void SetCueKey(LHandler* undo, int64_t index, std::string_view text);

  // ---- Operations and targets -----------------------------------------------
  // Inserts at min(at, count); the index, or -1 (null cue or record; the
  // record is destroyed).
  int32_t InsertOperation(LHandler* undo, LRec* cue, int64_t at, LRecPtr operation);
  void DeleteOperation(LHandler* undo, LRec* cue, int64_t index);
  // Appends unless an equal target is there (then the record is destroyed);
  // true when appended.
  bool AddTarget(LHandler* undo, LRecPtr operation);
  void MoveTarget(LHandler* undo, int64_t from, int64_t to);
  // Deletes every operation of the current list that names the target, then
  // the target.
  void DeleteTarget(LHandler* undo, int64_t index, std::string_view action);
  void DeleteAllTargets(LHandler* undo);
  // Empty the main list; the main list, targets and sequences.
  void ClearCues();
  void ClearAll();

  // ---- Notices ----------------------------------------------------------------
  void FireCueNotice(int32_t cue);
  void KeyCueNotice(int32_t cue);
  void HandCueNotice(int32_t cue);
  void RunOpNotice(int32_t cue, int32_t operation);
  // On: the first sequence becomes current (unless one is); off: the main list.
  void SetSequencesOn(bool on);
  // True when the change concerns the current cue list itself.
  bool IsCurrentListNotice(const LRecChange& change) const noexcept;

  // Fills in the document name of every target's module again.
  void RefreshTargetDocNames();

  void Notify(LRecChange& change) override;

 private:
  static void OnModuleNote(void* context, uint32_t kind, uint32_t a, uint32_t b);
  void EnsureTargetsFor(LHandler* undo, LRec* record);
  void FillTargetDocName(uint32_t index);
  void FollowSequenceChange(const LRecChange& change);
  void SendNotice(uint8_t field, int32_t value);
  void FillRun(LHandler* undo, uint32_t from, uint32_t to);

  CModuleMgr* const m_modules;
};
