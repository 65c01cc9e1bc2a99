/*
 * Lets the user pick the highlight colour through the system's shared colour panel. A click on the
 * swatch opens the panel with the stored colour; the panel then calls back into PanelChanged,
 * which hands the colour as bytes to Take for display and storage. The panel is identified as this
 * dialog's by the pair of dialog pointer and callback, so the same pair must be used to open,
 * query and close it.
 */
#include "console/dialogs/highlight_color_dlg.h"

#include <cmath>

#include "foundation/prefs/app_settings.h"
#include "foundation/res/res_chain.h"

namespace {


uint8_t ByteOf(float component) {
  // The negated comparison is what catches NaN, since every ordered comparison with NaN is false.
  if (!(component > 0.0f)) return 0;  // NaN too
  const float scaled = component * 255.0f;
  // The upper limit is tested before the cast, which would be undefined for values too large for a
  // byte. Fractions are cut: 0.5 gives 127.5 and so 127.
  return scaled >= 255.0f ? uint8_t{255} : static_cast<uint8_t>(scaled);
}

LRGB StoredColor(const CAppSettings& settings) {
  // Red sits in the lowest byte, then green, then blue: 0x80FF80 gives 128, 255, 128.
  const uint32_t color = settings.GetColor();
  return LRGB{static_cast<uint8_t>(color & 0xFF), static_cast<uint8_t>(color >> 8 & 0xFF),
              static_cast<uint8_t>(color >> 16 & 0xFF)};
}

}  // namespace

CHighlightColorDlg::CHighlightColorDlg(LHandler* owner, LPane* parent, CAppSettings& settings)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_settings(settings),
      m_ok(this),
      m_cancel(this),
      m_explanation(this, this),
      m_swatch(this, this) {
  m_texts.Open(LResKey(kHighlightColorDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kHighlightColorDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(1).View());
  m_cancel.SetTitle(m_texts.GetString(2).View());
  m_explanation.SetLineMode(platform::TextLayoutMode::kWrapped);
  m_explanation.SetText(m_texts.GetString(3).View());
  m_swatch.SetColor(StoredColor(m_settings));
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

// The panel holds a plain pointer to this dialog and must not call back once it is gone.
CHighlightColorDlg::~CHighlightColorDlg() { ClosePanel(); }

bool CHighlightColorDlg::OwnsPanel() { return platform::SystemColorPanel().IsOpenFor(this, &PanelChanged); }

void CHighlightColorDlg::OpenPanel() {
  const LRGB rgb = StoredColor(m_settings);
  platform::PanelColor color{static_cast<float>(rgb.red) / 255.0f, static_cast<float>(rgb.green) / 255.0f,
                             static_cast<float>(rgb.blue) / 255.0f, 1.0f};
  platform::SystemColorPanel().Open(false, color, this, &PanelChanged, false);
}

void CHighlightColorDlg::ClosePanel() {
  // The panel is shared, so it is left open if it now works for someone else.
  if (OwnsPanel()) platform::SystemColorPanel().Close(this, &PanelChanged);
}

void CHighlightColorDlg::PanelChanged(void* reference, const platform::PanelColor& color, int event) {
  if (event != platform::kColorPanelChanged) return;
  // The reference is the dialog pointer that OpenPanel passed in.
  static_cast<CHighlightColorDlg*>(reference)->Take(LRGB{ByteOf(color.red), ByteOf(color.green), ByteOf(color.blue)});
}

void CHighlightColorDlg::Take(LRGB rgb) {
  m_swatch.SetColor(rgb);
  // Stored from the bytes, not from the panel's own floats, so the settings hold the very colour
  // the swatch shows: 128 becomes about 0.502.
  const float stored[3] = {static_cast<float>(rgb.red) / 255.0f, static_cast<float>(rgb.green) / 255.0f,
                           static_cast<float>(rgb.blue) / 255.0f};
  LRecRef(m_settings.Root()).SetArrayUndo(nullptr, kSetDisplayColor, stored, 3);
}

LMessage CHighlightColorDlg::Handle(const LMessage& in) {
  if (in.Origin() == &m_swatch) {
    if (in.Is(CColorBtn_rSelected)) {
      OpenPanel();
      return LMessage::Empty();
    }
    if (in.Is(LPane_Unfocus)) ClosePanel();  // the frame hears of it too
  }
  return LModalDialog::Handle(in);
}

bool RunHighlightColorDialog(LHandler* owner, LPane* parent, CAppSettings& settings) {
  CHighlightColorDlg dialog(owner, parent, settings);
  return dialog.DoModal() == LModalDialog::kResultDefault;
}
