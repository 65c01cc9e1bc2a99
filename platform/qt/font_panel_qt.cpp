// The Qt font panel: one process-wide, non-native QFontDialog
// (qt_panel_dialog.h), reporting every font the user moves to
// (currentFontChanged). A
// font whose family the system lacks opens as the application's font at the
// asked size. The panel opens on the face the font really has (the family's
// regular face, "Book" for DejaVu Sans, when neither bold nor italic), and
// while the face is not the caller's to change it keeps showing that face:
// another family chosen shows in its own face of the same boldness and slant.
// QFontDialog offers no text colour.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QObject>
#include <QPointer>
#include <optional>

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
  // A family with condensed faces (DejaVu) holds two bold faces; without a
  // width the match takes whichever the font list gives first, which varies
  // with the fonts' paths. The caller's fonts have the normal width.
  made.setStretch(QFont::Unstretched);
  // The dialog selects a face by its style name; without one it looks for
  // "Normal" or "Regular" and, in a family whose regular face has another
  // name, falls back to the first face it lists, which may be slanted.
  made.setStyleName(QFontInfo(made).styleName());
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
  bool ShowPanel(const PanelFont& font, uint32_t attributes, bool modal) override {
    m_face = (attributes & kFontPanelFace) != 0 ? std::nullopt : std::optional<PanelFont>(font);
    m_dialog.SetAsProgram([&](QFontDialog& dialog) { dialog.setCurrentFont(ToQFont(font)); });
    QFontDialog& dialog = m_dialog.Get();
    if (m_watched != &dialog) {
      m_watched = &dialog;
      QObject::connect(&dialog, &QFontDialog::currentFontChanged, &dialog, [this](const QFont&) { KeepFace(); });
    }
    m_dialog.Remember();
    if (!modal) m_dialog.ShowModeless();
    return true;
  }
  void HidePanel() override { m_dialog.Hide(); }
  bool IsPanelVisible() const override { return m_dialog.IsVisible(); }
  PanelFont RunPanelModal() override { return m_dialog.RunModal(); }

 private:
  // Shows the opening face again after the user moved to another (another
  // family falls back to its first face when it lacks the one shown), in
  // the new family's face of that boldness and slant and the normal width.
  // A family without such a face shows the nearest one.
  void KeepFace() {
    if (!m_face || !m_watched || m_keeping) return;
    const QFont shown = m_watched->currentFont();
    PanelFont kept = FromQFont(shown);
    kept.name.clear();
    kept.bold = m_face->bold;
    kept.italic = m_face->italic;
    // The face of the normal width: the family's first face, which the
    // dialog falls back to, may be a condensed one of the right boldness.
    const QFont wanted = ToQFont(kept);
    if (shown.styleName() == wanted.styleName()) return;
    m_keeping = true;
    m_dialog.SetAsProgram([&](QFontDialog& dialog) { dialog.setCurrentFont(wanted); });
    m_keeping = false;
  }

  std::optional<PanelFont> m_face;  // the face kept while the caller may not change it
  QPointer<QFontDialog> m_watched;  // the dialog whose changes KeepFace follows
  bool m_keeping = false;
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
