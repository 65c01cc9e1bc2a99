// The Qt colour panel: one process-wide, non-native QColorDialog
// (qt_panel_dialog.h), reporting every colour the user moves to
// (currentColorChanged), colours in other models converted to RGB first.
#include <QColor>
#include <QColorDialog>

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
    m_dialog.Get().setOption(QColorDialog::ShowAlphaChannel, show_alpha);
    m_dialog.SetAsProgram([&](QColorDialog& dialog) {
      dialog.setCurrentColor(QColor::fromRgbF(color.red, color.green, color.blue, show_alpha ? color.alpha : 1.0f));
    });
    if (!modal) m_dialog.ShowModeless();
    return true;
  }
  void HidePanel() override { m_dialog.Hide(); }
  bool IsPanelVisible() const override { return m_dialog.IsVisible(); }
  PanelColor RunPanelModal() override { return m_dialog.RunModal(); }

 private:
  qt::PanelDialog<QColorDialog, QColor, PanelColor> m_dialog{&QColorDialog::currentColorChanged,
                                                             &QColorDialog::currentColor, &FromQColor,
                                                             [this](const PanelColor& color) { Changed(color); }};
};

}  // namespace

ColorPanel& SystemColorPanel() {
  static QtColorPanel panel;
  return panel;
}

}  // namespace platform
