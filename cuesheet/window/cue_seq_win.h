// The cue sequences window of a cue sheet: the list of the sheet's
// sequences (cuesheet/lists/cue_seq_list.h) in a scroll frame. Clicking a
// row makes that sequence the current cue list of the sheet. While the
// window is on screen the sheet works on a sequence (the first one when
// none was current); hidden, on the main cue list again.
// Commands: "CAppCmd_Create" (titled with string 1) appends a new sequence,
// selected, its name being edited; cut, copy, paste and delete of the
// selected sequences.
// The window's place is kept as the application setting "csseqplace" (left,
// top, right, bottom of its content): taken when it is a proper rectangle,
// stored when the window goes and when the cue sheet window saves places.
// Texts: 'CST#' "CSSEQWIN": 0 the title, 1 the create command's title.
// Layout 'LAYO' "CSSEQWIN": pane 1 the scroll frame.
// Main thread only.
#pragma once

#include "foundation/res/str_list_res.h"
#include "cuesheet/lists/cue_seq_list.h"
#include "ui/frames/frame.h"
#include "ui/frames/scroll_frame.h"

class CCueSheetDoc;

class CCsSeqWin final : public LFrame {
 public:
  static constexpr char kWindowName[] = "CSSEQWIN";
  static constexpr char kPlaceKey[] = "csseqplace";
  static constexpr CLRect kDefaultPlace{60, 120, 60 + 220, 120 + 260};

  // `owner` (the cue sheet window) hears "LFrame_Close"; edits record their
  // undo under `undo_source`. The document outlives the window.
  CCsSeqWin(LHandler* owner, LPane* parent, CCueSheetDoc& doc, LHandler* undo_source);
  ~CCsSeqWin() override;

  CCsSeqList& List() noexcept { return m_list; }
  LScrollFrame& Scroll() noexcept { return m_scroll; }

  // Stores the window's content rectangle under "csseqplace".
  void SavePlace() const;

  void StateChanged(LPaneState state) override;
  LMessage Handle(const LMessage& in) override;

 private:
  CCueSheetDoc& m_doc;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LScrollFrame m_scroll;
  CCsSeqList m_list;
};
