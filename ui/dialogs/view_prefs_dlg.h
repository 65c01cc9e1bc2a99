// The view-preferences window: a list of the four standard fonts, each row
// a label and the font in use, its family and size ("DejaVu Sans 10"; the
// platform's default when the user chose none), drawn in that font itself.
// Every row is as tall as the tallest of the four fonts needs. Clicking a
// row's font opens the font panel for that row; a
// font chosen there is stored for the row (family and size) and every window
// lays out again. Clearing the row's font (Delete or Backspace) resets the
// font to its default, which the row then shows.
// The panel follows the list: it is opened for the focused row when the list
// is focused in the key window, and closed when the list is hidden, leaves
// the screen or loses the focus, and when the list goes. A font chosen while
// a dialog (kind 3) is the front window is ignored.
// Resources: the 'LAYO' "CVIEWPREFSDLG" places the list (pane 1); the 'CST#'
// "CVIEWPREFSDLG" holds the window title (string 0); the 'LAYO'
// "CVPFONTCELL" lays out a row (1 the label, 2 the family slot, 3 the
// separator line); the 'CST#' "CVPFONTLIST" holds the row labels (strings 0
// to 3).
// The window is a module-kind window of style 3 (fixed size, closable): when
// the fonts change it takes exactly its layout's size again. Closing it only
// hides it, so the application keeps one for the whole run.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/res/str_list_res.h"
#include "platform/panels/font_panel.h"
#include "ui/dialogs/dialog.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"
#include "ui/text/text_slot.h"

inline constexpr char kViewPrefsDlgName[] = "CVIEWPREFSDLG";
inline constexpr char kViewPrefsCellName[] = "CVPFONTCELL";
inline constexpr char kViewPrefsListName[] = "CVPFONTLIST";

// A row's font slot: measures for the widest and tallest of the four
// standard fonts, so that one row size fits every row.
class CVPFamilySlot final : public CTextSlot {
 public:
  CVPFamilySlot(LHandler* owner, LPane* parent) : CTextSlot(owner, parent, kClearable) {}

  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
};

// One row: the font's label and the font in use.
class CVPFontCell final : public CCellFrame {
 public:
  explicit CVPFontCell(LPane* list);
  ~CVPFontCell() override;

  LTextPane& Label() noexcept { return m_label; }
  CTextSlot& Family() noexcept { return m_family; }

  // The text a row shows for a font: its family and size.
  static std::string FontText(const platform::PanelFont& font);

 private:
  LStrListResRef m_layout;
  LTextPane m_label;
  CVPFamilySlot m_family;
  CSeparatorPane m_separator;
};

class CVPFontList final : public CCellListPane {
 public:
  // `parent` is also the owner.
  explicit CVPFontList(LPane* parent);
  ~CVPFontList() override;

  // Opens the panel for the focused row when the list is focused in the key
  // window (see the header comment).
  void OpenPanel();

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  LMessage Handle(const LMessage& in) override;
  void StateChanged(LPaneState state) override;
  // As high as all the rows.
  int32_t PrefHeight(int32_t hint) override;

 private:
  // The panel's report of a chosen font.
  static void FontChosen(void* list, const platform::PanelFont& font, int event);
  void ApplyFont(const platform::PanelFont& font);

  LStrListResRef m_labels;
  bool m_applying = false;  // a chosen font is being stored: the focus moves on purpose
};

class CViewPrefsDlg final : public LDialog {
 public:
  CViewPrefsDlg(LHandler* owner, LPane* parent);
  ~CViewPrefsDlg() override;

  CVPFontList& List() noexcept { return m_list; }

  LMessage Handle(const LMessage& in) override;

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  CVPFontList m_list;
};
