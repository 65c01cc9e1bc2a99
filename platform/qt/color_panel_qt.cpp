// The Qt colour panel: one process-wide, non-native QColorDialog
// (qt_panel_dialog.h), reporting every colour the user moves to
// (currentColorChanged), colours in other models converted to RGB first.
// The caller applies each reported colour at once, so Cancel (the button,
// Escape or closing the dialog) puts back the colour the panel was opened
// with: it is reported again when the user had moved away from it, and a
// modal run answers it.
#include <QColor>
#include <QColorDialog>
#include <QObject>
#include <QPointer>

#include "platform/panels/color_panel.h"
#include "platform/qt/qt_panel_dialog.h"

namespace platform {
namespace {

PanelColor FromQColor(const QColor& color) {
  if (!color.isValid()) return {0.0f, 0.0f, 0.0f, 0.0f};
  const QColor rgb = color.toRgb();
  return {static_cast<float>(rgb.redF()), static_cast<float>(rgb.greenF()), static_cast<float>(rgb.blueF()),
          static_cast<float>(rgb.alphaF())};
}

class QtColorPanel final : public ColorPanel {
 protected:
  bool ShowPanel(const PanelColor& color, bool show_alpha, bool modal) override {
    QColorDialog& dialog = m_dialog.Get();
    if (m_watched != &dialog) {
      m_watched = &dialog;
      QObject::connect(&dialog, &QDialog::rejected, &dialog, [this] { PutBackOpened(); });
    }
    dialog.setOption(QColorDialog::ShowAlphaChannel, show_alpha);
    m_dialog.SetAsProgram([&](QColorDialog& shown) {
      shown.setCurrentColor(QColor::fromRgbF(color.red, color.green, color.blue, show_alpha ? color.alpha : 1.0f));
    });
    m_opened = color;
    m_moved = false;
    m_cancelled = false;
    if (!modal) m_dialog.ShowModeless();
    return true;
  }
  void HidePanel() override { m_dialog.Hide(); }
  bool IsPanelVisible() const override { return m_dialog.IsVisible(); }
  PanelColor RunPanelModal() override {
    const PanelColor shown = m_dialog.RunModal();
    return m_cancelled ? m_opened : shown;
  }

 private:
  void UserChanged(const PanelColor& color) {
    m_moved = true;
    Changed(color);
  }
  // Cancel: the dialog shows the opening colour again, and the caller, which
  // took every change, hears it back.
  void PutBackOpened() {
    m_cancelled = true;
    const PanelColor opened = m_opened;
    const bool show_alpha = m_dialog.Get().testOption(QColorDialog::ShowAlphaChannel);
    m_dialog.SetAsProgram([&](QColorDialog& shown) {
      shown.setCurrentColor(
          QColor::fromRgbF(opened.red, opened.green, opened.blue, show_alpha ? opened.alpha : 1.0f));
    });
    if (!m_moved) return;
    m_moved = false;
    Changed(opened);
  }

  qt::PanelDialog<QColorDialog, QColor, PanelColor> m_dialog{&QColorDialog::currentColorChanged,
                                                             &QColorDialog::currentColor, &FromQColor,
                                                             [this](const PanelColor& color) { UserChanged(color); }};
  QPointer<QColorDialog> m_watched;  // the dialog whose Cancel is heard
  PanelColor m_opened;               // the colour the panel was opened with
  bool m_moved = false;              // the user changed the colour since
  bool m_cancelled = false;          // the last run ended by Cancel
};

}  // namespace

ColorPanel& SystemColorPanel() {
  static QtColorPanel panel;
  return panel;
}

}  // namespace platform
