// The question a scene-file merge asks when the numbered scenes of the
// console and of the file do not match (scenes are matched by their number
// text; unnumbered scenes take no part): whether to keep the console's
// numbered scenes that the file lacks (box 1, shown only when there are
// any) and whether to add the file's numbered scenes that the console lacks
// (box 2, likewise). Both boxes start checked. When the numbers match the
// question is not asked and both answers count as unchecked; any result
// but OK cancels the merge.
// Texts: the 'CST#' list "ASKSCNEXTRADLG": 0 the title, 1 OK, 2 Cancel, 3
// and 4 the boxes. Layout: the 'LAYO' resource "ASKSCNEXTRADLG"; panes 1
// OK, 2 Cancel, 3 and 4 the boxes.
// Main thread only.
#pragma once

#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_check.h"
#include "ui/dialogs/dialog.h"

class CSceneSet;

inline constexpr char kSceneExtraDlgName[] = "ASKSCNEXTRADLG";

class CSceneExtraDlg : public LModalDialog {
 public:
  CSceneExtraDlg(LHandler* owner, LPane* parent);
  ~CSceneExtraDlg() override;

  // Which boxes are shown.
  void ShowBoxes(bool keep_console_extras, bool add_file_extras);

  LStdCheck& KeepBox() noexcept { return m_keep; }
  LStdCheck& AddBox() noexcept { return m_add; }

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LStdCheck m_keep;
  LStdCheck m_add;
};

struct SSceneExtraAnswer {
  bool merge = true;                 // false: the merge is cancelled
  bool keep_console_extras = false;  // keep the console's scenes the file lacks
  bool add_file_extras = false;      // add the file's scenes the console lacks
  friend bool operator==(const SSceneExtraAnswer&, const SSceneExtraAnswer&) = default;
};

// Compares the numbered scenes of the console and of the file and asks when
// they differ (see the header comment). A box that is not shown answers
// unchecked.
SSceneExtraAnswer AskSceneExtras(LHandler* owner, LPane* parent, const CSceneSet& console, const CSceneSet& file);
