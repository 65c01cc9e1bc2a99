// The Qt colour panel: one process-wide, non-native QColorDialog without a
// parent, made when the panel opens and let go when it closes (deleted on the
// next turn of the event loop, so a caller may close it from inside its own
// report), reporting every colour the user moves to (currentColorChanged),
// colours in other models converted to RGB first.
#include <QColor>
#include <QColorDialog>
#include <QPointer>

#include "platform/color_panel.h"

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
    QColorDialog& dialog = Dialog();
    dialog.setOption(QColorDialog::ShowAlphaChannel, show_alpha);
    m_setting = true;
    dialog.setCurrentColor(QColor::fromRgbF(color.red, color.green, color.blue, show_alpha ? color.alpha : 1.0f));
    m_setting = false;
    if (!modal) {
      dialog.setWindowModality(Qt::NonModal);
      dialog.show();
      dialog.raise();
    }
    return true;
  }
  void HidePanel() override {
    if (!m_dialog) return;
    m_dialog->hide();
    m_dialog->deleteLater();
    m_dialog = nullptr;
  }
  bool IsPanelVisible() const override { return m_dialog && m_dialog->isVisible(); }
  PanelColor RunPanelModal() override {
    const QPointer<QColorDialog> dialog(&Dialog());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->exec();
    // A caller that closed the panel from its report has let it go.
    return dialog ? FromQColor(dialog->currentColor()) : m_last;
  }

 private:
  QColorDialog& Dialog() {
    if (!m_dialog) {
      m_dialog = new QColorDialog;
      m_dialog->setOption(QColorDialog::DontUseNativeDialog, true);
      QObject::connect(m_dialog, &QColorDialog::currentColorChanged, [this](const QColor& color) {
        // The dialog may announce one change more than once.
        const PanelColor now = FromQColor(color);
        if (now == m_last) return;
        m_last = now;
        if (!m_setting) Changed(now);
      });
    }
    return *m_dialog;
  }

  QColorDialog* m_dialog = nullptr;
  PanelColor m_last;       // the colour shown last
  bool m_setting = false;  // the program, not the user, sets the colour
};

}  // namespace

ColorPanel& SystemColorPanel() {
  static QtColorPanel panel;
  return panel;
}

}  // namespace platform
