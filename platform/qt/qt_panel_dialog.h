// The dialog behind a shared panel of the Qt backend (colour, font): one
// process-wide, non-native Qt dialog without a parent, made when the panel
// first shows and let go when it hides (deleted on the next turn of the event
// loop, so a caller may close the panel from inside its own report). It
// keeps the value shown last, drops repeated announcements of one change and
// reports only the changes the user makes, not those the program sets.
// While the user works in it, the program's key window stays key
// (kServingPanelProperty, desktop_qt.h).
// Dialog is the Qt dialog class, Shown what its change signal carries
// (QColor, QFont), Value the panel's own value (PanelColor, PanelFont).
// Main thread only.
#pragma once

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <Qt>
#include <functional>
#include <utility>

#include "platform/qt/desktop_qt.h"
#include "platform/system/nested_loop.h"

namespace platform::qt {

template <typename Dialog, typename Shown, typename Value>
class PanelDialog {
 public:
  using Signal = void (Dialog::*)(const Shown&);
  using Current = Shown (Dialog::*)() const;
  using Convert = Value (*)(const Shown&);
  using Report = std::function<void(const Value&)>;

  // `signal` announces a change, `current` reads the dialog's value,
  // `convert` turns it into the panel's, `report` hears the user's changes.
  PanelDialog(Signal signal, Current current, Convert convert, Report report)
      : m_signal(signal), m_current(current), m_convert(convert), m_report(std::move(report)) {}
  PanelDialog(const PanelDialog&) = delete;
  PanelDialog& operator=(const PanelDialog&) = delete;

  // The dialog, made on first use.
  Dialog& Get() {
    if (!m_dialog) {
      m_dialog = new Dialog;
      m_dialog->setOption(Dialog::DontUseNativeDialog, true);
      m_dialog->setProperty(kServingPanelProperty, true);
      QObject::connect(m_dialog, m_signal, [this](const Shown& shown) {
        // The dialog may announce one change more than once.
        const Value now = m_convert(shown);
        if (now == m_last) return;
        m_last = now;
        if (!m_setting) m_report(now);
      });
    }
    return *m_dialog;
  }
  // Runs `set` on the dialog as the program: what it changes is kept as
  // shown, not reported.
  template <typename Set>
  void SetAsProgram(Set&& set) {
    Dialog& dialog = Get();
    m_setting = true;
    set(dialog);
    m_setting = false;
  }
  // Takes what the dialog shows now as the value shown last.
  void Remember() { m_last = m_convert((Get().*m_current)()); }
  // Shown without waiting. Over an application-modal window (a dialog of
  // the program that asks for a colour) the panel is application-modal too,
  // on top of it: a panel that is not would have every click taken from it
  // by the window under it. Its changes are still reported as they come, and
  // the window under it takes the input again when it hides.
  void ShowModeless() {
    Dialog& dialog = Get();
    QWidget* const modal = QApplication::activeModalWidget();
    const Qt::WindowModality modality = modal && modal != &dialog ? Qt::ApplicationModal : Qt::NonModal;
    if (dialog.isVisible() && dialog.windowModality() != modality) dialog.hide();  // taken on the next show
    dialog.setWindowModality(modality);
    dialog.show();
    dialog.raise();
  }
  void Hide() {
    if (!m_dialog) return;
    m_dialog->hide();
    m_dialog->deleteLater();
    m_dialog = nullptr;
  }
  bool IsVisible() const { return m_dialog && m_dialog->isVisible(); }
  // Runs the dialog application-modal, a nested loop (platform/system/
  // nested_loop.h); the value it shows when it closes.
  Value RunModal() {
    const QPointer<Dialog> dialog(&Get());
    dialog->setWindowModality(Qt::ApplicationModal);
    {
      const NestedLoop nested;
      dialog->exec();
    }
    // A caller that closed the panel from its report has let it go.
    return dialog ? m_convert(((*dialog).*m_current)()) : m_last;
  }

 private:
  Signal m_signal;
  Current m_current;
  Convert m_convert;
  Report m_report;
  Dialog* m_dialog = nullptr;
  Value m_last{};          // the value shown last
  bool m_setting = false;  // the program, not the user, sets the value
};

}  // namespace platform::qt
