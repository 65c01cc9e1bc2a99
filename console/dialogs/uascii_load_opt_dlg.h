// The USITT load options dialog, shown while a USITT cue file is opened
// when the file leaves a choice: which kind of record to read (CUE, GROUP
// or SUB lists; a kind the file lacks is disabled, the first one present
// chosen), whether to read the patch (disabled when the file has none or
// no Patch bay can take it), the page (1 to the highest page in the file,
// disabled below 2) and whether CUE lines place their scenes while GROUP or
// SUB lists are read (enabled only then). OK is the default button.
// Texts: 'CST#' "UASCIILOADOPTDLG": 0 the title, 1 and 2 the two notes, 3
// CUE, 4 GROUP, 5 SUB, 6 read the patch, 7 the page group, 8 locate cues,
// 9 OK, 10 Cancel. Layout: 'LAYO' "UASCIILOADOPTDLG", panes in the order of
// the members below (1 OK ... 11 locate cues).
// Main thread only.
#pragma once

#include <cstdint>

#include "console/exchange/usitt_reader.h"
#include "foundation/res/str_list_res.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_check.h"
#include "ui/controls/std_radio.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

inline constexpr char kUAsciiLoadOptDlgName[] = "UASCIILOADOPTDLG";

class CUAsciiLoadOptDlg : public LModalDialog {
 public:
  CUAsciiLoadOptDlg(LHandler* owner, LPane* parent);
  ~CUAsciiLoadOptDlg() override;

  // Fills the controls from what the scan found; the patch box is enabled
  // only when the file has a patch and `patch_target` (a Patch bay can be
  // reached).
  void Prepare(const SUAsciiScan& scan, bool patch_target);
  // The chosen kind, page and locate flag (the patch request is the
  // caller's).
  CUAsciiLoadOptions Options();
  // Checked and enabled.
  bool ReadPatch() const { return m_patch.IsEnabled() && m_patch.IsChecked(); }

  // Runs the dialog; true for OK.
  bool Run();

  LMessage Handle(const LMessage& in) override;

  LStdRadio& KindRadio(uint32_t kind) noexcept { return kind == 2 ? m_sub : kind == 1 ? m_group : m_cue; }
  LStdCheck& PatchBox() noexcept { return m_patch; }
  CNumVol& PageField() noexcept { return m_page; }
  LStdCheck& LocateBox() noexcept { return m_locate; }

 private:
  // Places in the text list (see above).
  enum Text : uint32_t {
    kTitle = 0,
    kNote = 1,
    kNote2 = 2,
    kCueText = 3,
    kGroupText = 4,
    kSubText = 5,
    kPatchText = 6,
    kPageGroup = 7,
    kLocateText = 8,
    kOkText = 9,
    kCancelText = 10,
  };

  void UpdateLocate();

  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_note;
  LTextPane m_note2;
  LStdRadio m_cue;
  LStdRadio m_group;
  LStdRadio m_sub;
  LStdCheck m_patch;
  LTextPane m_page_group;
  CNumVol m_page;
  LStdCheck m_locate;
};
