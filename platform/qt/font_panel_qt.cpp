// The Qt font panel: one process-wide, non-native QFontDialog without a
// parent, made when the panel opens and let go when it closes (deleted on the
// next turn of the event loop, so a caller may close it from inside its own
// report), reporting every font the user moves to (currentFontChanged). A
// font whose family the system lacks opens as the application's font at the
// asked size. QFontDialog offers no text colour.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QPointer>

#include "platform/font_panel.h"
#include "platform/qt/qt_strings.h"

namespace platform {
namespace {

QFont ToQFont(const PanelFont& font) {
  const std::string& family = font.family.empty() ? font.name : font.family;
  QFont made = QApplication::font();
  const QString wanted = qt::ToQString(family);
  if (!wanted.isEmpty() && QFontDatabase::hasFamily(wanted)) made.setFamily(wanted);
  if (font.size > 0.0f) made.setPointSizeF(font.size);
  made.setBold(font.bold);
  made.setItalic(font.italic);
  return made;
}

PanelFont FromQFont(const QFont& font) {
  const QFontInfo info(font);
  PanelFont panel;
  panel.family = qt::FromQString(info.family());
  const QString style = info.styleName();
  panel.name = style.isEmpty() ? panel.family : panel.family + " " + qt::FromQString(style);
  panel.size = static_cast<float>(font.pointSizeF());
  panel.bold = font.weight() >= QFont::Bold;
  panel.italic = font.italic();
  return panel;
}

class QtFontPanel final : public FontPanel {
 protected:
  bool ShowPanel(const PanelFont& font, uint32_t /*attributes*/, bool modal) override {
    QFontDialog& dialog = Dialog();
    m_setting = true;
    dialog.setCurrentFont(ToQFont(font));
    m_setting = false;
    m_last = FromQFont(dialog.currentFont());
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
  PanelFont RunPanelModal() override {
    const QPointer<QFontDialog> dialog(&Dialog());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->exec();
    // A caller that closed the panel from its report has let it go.
    return dialog ? FromQFont(dialog->currentFont()) : m_last;
  }

 private:
  QFontDialog& Dialog() {
    if (!m_dialog) {
      m_dialog = new QFontDialog;
      m_dialog->setOption(QFontDialog::DontUseNativeDialog, true);
      QObject::connect(m_dialog, &QFontDialog::currentFontChanged, [this](const QFont& font) {
        // The dialog may announce one change more than once.
        const PanelFont now = FromQFont(font);
        if (now == m_last) return;
        m_last = now;
        if (!m_setting) Changed(now);
      });
    }
    return *m_dialog;
  }

  QFontDialog* m_dialog = nullptr;
  PanelFont m_last;        // the font shown last
  bool m_setting = false;  // the program, not the user, sets the font
};

}  // namespace

FontPanel& SystemFontPanel() {
  static QtFontPanel panel;
  return panel;
}

}  // namespace platform
