// The Attenuator module's window (kind 6): the owner of an attenuator's curve
// set (att_curves.h), its undo queue and selection sets, the fader list (one
// column per channel: gain slider and curve number), the curve list (one row
// per curve; it owns the curve editor window), the master slider (0..256)
// and the bypass check. It keeps the attenuator driver in step with the
// gains and registers the curve step as the driver's hook, and it reads and
// writes ".dma" documents (type 'DMXA') and imports curves from CSV text.
// How the window makes its lists: each list is built over the window's
// curve set, with the window as owner (its handler chain holds the undo
// queue) and its scroll frame as parent:
//   CAttFaderList(LHandler* owner, LPane* parent, CAttCurveSet& set)
//   CAttCurveList(LHandler* owner, LPane* parent, CAttCurveSet& set)
// The lists listen to the set themselves and edit it through its undoable
// operations with the window as undo parent. What the window calls on them
// is listed under SFaderListOps and SCurveListOps below.
// Gains reach the driver through the set's code-5 notices (master: -1).
// Keys ("atteuator" group per kind; module keys): "fader" (512 integers),
// "master", "bypass", "attenfile", group "crvedit" ("wp"), the base's
// "wpos", group "selsuit". State chunks: 'ATTN' and 'FDRS' (flag = bypass),
// 'ZOZO'/'DMXA' with the set's body without 'SELS', 'CVED' (four 16-bit
// values l, t, r, b), the base's 'DMUI', 'SELS'.
// Texts ('CST#' "FDRWIN"): 0 title, 1 bypass title, 2 caption, 3-6 the menu
// titles of New Curve, Open, Save, Save As.
// Main thread, except the curve hook (worker, engine lock held).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/drivers/pass_drivers.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "levels/attenuator/att_curves.h"
#include "ui/geometry/region.h"

class CAttCurveList;
class CAttFaderList;

// What the window needs of the fader list (implemented by CAttFaderList).
//   void AllMax();                               every gain 256, one undo step
//   int32_t FirstVisibleColumn() const;          for the layout's "tmstrsl"
//   const CLRegion& Selection() const;           selected channels (columns)
//   void SetSelection(const CLRegion& channels); from the selection sets
//   void ScrollSelectionIntoView();
// What the window needs of the curve list (implemented by CAttCurveList).
//   int32_t SelectedRow() const;                 -1 when none
//   void SelectAndEdit(int32_t row);             select, focus the name field
//   CLRect EditorPlace() const;                  the curve editor's content rect
//   void SetEditorPlace(const CLRect& place);
//   void StateChanged(uint32_t state);           7 hides the editor, 6 shows it

class CAttenuatorWin : public CModuleWin, public CModulePlace<CAttenuatorWin> {
 public:
  static constexpr uint32_t kKind = 6;
  static constexpr char kTextsName[] = "FDRWIN";
  static constexpr char kMenuBarName[] = "ATTENUATOR";
  static constexpr uint32_t kTagEditorPlace = FourCC("CVED");
  static constexpr uint32_t kUndoLimit = 0x100000;
  static constexpr int32_t kLayoutColumns = 12;  // "cols" of a new window
  static constexpr int32_t kGrowColumns = 8;     // "cols" of the smallest window

  CAttenuatorWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CAttDriver* driver);
  ~CAttenuatorWin() override;

  // The factory's maker of kind 6: an attenuator driver, then its window.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);

  CAttCurveSet& Curves() noexcept { return *m_curves; }
  CAttFaderList& FaderList() noexcept { return *m_fader_list; }
  CAttCurveList& CurveList() noexcept { return *m_curve_list; }

  // The driver's hook body: the curve step over this window's set.
  static void CurveHook(void* context, CDmxFrame& frame);

  // New curve after the selected row (at the end without one), selected
  // with its name field active; its index.
  int32_t NewCurve();
  // Reads a 'DMXA' document; false, changing nothing, when it is none.
  bool OpenDocument(const LStr& location);
  // Through LFileSave: a failed write leaves the old file as it was.
  bool WriteDocumentTo(const LStr& location);

 private:
  CAttDriver* const m_driver;
  std::unique_ptr<CAttCurveSet> m_curves;
  std::unique_ptr<CAttFaderList> m_fader_list;
  std::unique_ptr<CAttCurveList> m_curve_list;
  LStr m_doc_location;
};
