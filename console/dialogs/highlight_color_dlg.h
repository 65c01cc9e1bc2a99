// The dialog of the colour in which the console's scene list marks the
// running scene: an explanation and a colour swatch showing the
// application's highlight colour (CAppSettings::GetColor; 128, 255, 128
// while none is stored).
// Clicking the swatch opens the shared colour panel modelessly with that
// colour, for this dialog; every colour the panel reports is turned into
// bytes (each component x 255, cut, within 0..255), shown in the swatch and
// stored at once as the highlight colour, before and whatever the dialog's
// result. When the swatch loses the focus, and when the dialog goes, the
// panel is closed if it still works for this dialog.
// Texts: the 'CST#' list "CSLHLTRUNSCNDLG": 0 the title, 1 OK, 2 Cancel, 3
// the explanation. Layout: the 'LAYO' resource "CSLHLTRUNSCNDLG"; panes 1
// OK, 2 Cancel, 3 the explanation, 4 the swatch.
// Main thread only.
#pragma once

#include "foundation/graphics/rgb.h"
#include "foundation/res/str_list_res.h"
#include "platform/panels/color_panel.h"
#include "ui/buttons/color_btn.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/panes/text_pane.h"

class CAppSettings;

inline constexpr char kHighlightColorDlgName[] = "CSLHLTRUNSCNDLG";

class CHighlightColorDlg : public LModalDialog {
 public:
  // Works on `settings`, which must outlive the dialog.
  CHighlightColorDlg(LHandler* owner, LPane* parent, CAppSettings& settings);
  ~CHighlightColorDlg() override;

  CColorBtn& Swatch() noexcept { return m_swatch; }
  // The colour panel reports to this dialog.
  bool OwnsPanel();

  LMessage Handle(const LMessage& in) override;

 private:
  static void PanelChanged(void* reference, const platform::PanelColor& color, int event);
  void OpenPanel();
  void ClosePanel();
  void Take(LRGB rgb);

  CAppSettings& m_settings;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_explanation;
  CColorBtn m_swatch;
};

// Runs the dialog until OK or Cancel; the colour is stored as it is picked.
// True when it ended with OK.
bool RunHighlightColorDialog(LHandler* owner, LPane* parent, CAppSettings& settings);
