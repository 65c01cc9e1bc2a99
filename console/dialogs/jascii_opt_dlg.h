// The ASCII export options dialog, shown after the save panel when the
// scenes are saved as a cue file: the dialect (JASCII or USITT), the level
// form (hexadecimal or percent), manual fade, the parts limit (0 to 99),
// and the USITT separator style, cue kind and page (1 to 99), which are
// enabled only while USITT is chosen. OK is the default button.
// Texts: 'CST#' "CJASCIIOPTDLG": 0 the title, 1 and 2 the two notes, 3 the
// dialect group, 4 JASCII, 5 USITT, 6 the level group, 7 hexadecimal, 8
// percent, 9 manual fade, 10 the parts group, 11 the USITT group, 12 CUE, 13
// GROUP, 14 SUB, 15 the page group, 16 to 19 the separator styles, 20 OK,
// 21 Cancel. Layout: 'LAYO' "CJASCIIOPTDLG", panes in the order of the
// members below (1 OK ... 20 the page field).
// Main thread only.
#pragma once

#include "console/exchange/ascii_settings.h"
#include "foundation/res/str_list_res.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_check.h"
#include "ui/controls/std_radio.h"
#include "ui/dialogs/dialog.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

inline constexpr char kJAsciiOptDlgName[] = "CJASCIIOPTDLG";

class CJAsciiOptDlg : public LModalDialog {
 public:
  CJAsciiOptDlg(LHandler* owner, LPane* parent);
  ~CJAsciiOptDlg() override;

  // Shows the settings and the level form; the parts controls are enabled
  // only with `separate_fade` (the console gives channels their own times).
  void Load(const SAsciiSettings& settings, bool percent, bool separate_fade);
  // What the controls hold, the USITT ones too whatever the dialect.
  SAsciiSettings Settings();
  bool Percent() const { return m_percent.IsChecked(); }

  // Runs the dialog; true for OK.
  bool Run();

  LMessage Handle(const LMessage& in) override;

  LStdRadio& JAsciiRadio() noexcept { return m_jascii; }
  LStdRadio& UsittRadio() noexcept { return m_usitt; }
  LStdRadio& PercentRadio() noexcept { return m_percent; }
  LStdCheck& ManualFadeBox() noexcept { return m_manual; }
  CNumVol& PartsField() noexcept { return m_parts; }
  LPopupList& SeparatorMenu() noexcept { return m_separator; }
  LStdRadio& CueKindRadio(uint32_t kind) noexcept { return kind == 2 ? m_sub : kind == 1 ? m_group : m_cue; }
  CNumVol& PageField() noexcept { return m_page; }
  LTextPane& PageGroup() noexcept { return m_page_group; }
  LTextPane& PartsGroup() noexcept { return m_parts_group; }

 private:
  // Places in the text list (see above).
  enum Text : uint32_t {
    kTitle = 0,
    kNote = 1,
    kNote2 = 2,
    kDialectGroup = 3,
    kJAsciiText = 4,
    kUsittText = 5,
    kLevelGroup = 6,
    kHexText = 7,
    kPercentText = 8,
    kManualText = 9,
    kPartsGroup = 10,
    kUsittGroup = 11,
    kCueText = 12,
    kGroupText = 13,
    kSubText = 14,
    kPageGroup = 15,
    kFirstSeparatorText = 16,
    kOkText = 20,
    kCancelText = 21,
  };

  // The USITT-only controls follow the dialect.
  void UpdateUsittControls();

  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_note;
  LTextPane m_note2;
  LTextPane m_dialect_group;
  LStdRadio m_jascii;
  LStdRadio m_usitt;
  LTextPane m_level_group;
  LStdRadio m_hex;
  LStdRadio m_percent;
  LStdCheck m_manual;
  LTextPane m_parts_group;
  CNumVol m_parts;
  LTextPane m_usitt_group;
  LPopupList m_separator;
  LStdRadio m_cue;
  LStdRadio m_group;
  LStdRadio m_sub;
  LTextPane m_page_group;
  CNumVol m_page;
};
