// The Qt font panel: one process-wide, non-native QFontDialog
// (qt_panel_dialog.h), reporting every font the user moves to
// (currentFontChanged). A
// font whose family the system lacks opens as the application's font at the
// asked size. QFontDialog offers no text colour.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>

#include "platform/panels/font_panel.h"
#include "platform/qt/qt_panel_dialog.h"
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
    m_dialog.SetAsProgram([&](QFontDialog& dialog) { dialog.setCurrentFont(ToQFont(font)); });
    m_dialog.Remember();
    if (!modal) m_dialog.ShowModeless();
    return true;
  }
  void HidePanel() override { m_dialog.Hide(); }
  bool IsPanelVisible() const override { return m_dialog.IsVisible(); }
  PanelFont RunPanelModal() override { return m_dialog.RunModal(); }

 private:
  qt::PanelDialog<QFontDialog, QFont, PanelFont> m_dialog{&QFontDialog::currentFontChanged, &QFontDialog::currentFont,
                                                          &FromQFont,
                                                          [this](const PanelFont& font) { Changed(font); }};
};

}  // namespace

FontPanel& SystemFontPanel() {
  static QtFontPanel panel;
  return panel;
}

}  // namespace platform
