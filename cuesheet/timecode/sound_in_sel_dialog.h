// The sound input chooser: a modal dialog with a pop-up of the audio devices
// that can capture (as the platform lists them: every device with an input
// stream, nothing else) and a pop-up of the chosen device's data sources.
// The device pop-up shows each device's description (its name when it has
// none); choosing another device fills the source pop-up afresh, empty for
// a device without data sources (the input then opens with the device's
// current source). With no device at all both pop-ups are empty and
// disabled, a note under them says so, and OK answers an empty choice (the
// default input).
// SetChoice selects the device of that name (the first when none has it),
// refills the sources and selects the source of that name (the first when
// none has it); GetChoice answers the names selected.
// Texts: 'CST#' "CSOUNDINSEL": 0 the title, 1 OK (the default button), 2
// Cancel (the cancel button), 3 the device label, 4 the source label, 5 the
// note without a device.
// Layout: 'LAYO' of the same name; panes 1 OK, 2 Cancel, 3 device label,
// 4 device pop-up, 5 source label, 6 source pop-up, 7 the note (hidden
// while there are devices). Run it with DoModal: 1
// is OK.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "foundation/res/str_list_res.h"
#include "platform/devices/audio_input.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/panes/text_pane.h"

class CSoundInSelDialog final : public LModalDialog {
 public:
  static constexpr char kName[] = "CSOUNDINSEL";

  CSoundInSelDialog(LHandler* owner, LPane* parent, std::vector<platform::AudioInputDevice> devices);
  ~CSoundInSelDialog() override;

  void SetChoice(const platform::AudioInputChoice& choice);
  platform::AudioInputChoice GetChoice() const;

  LPopupList& DevicePopup() noexcept { return m_device; }
  LPopupList& SourcePopup() noexcept { return m_source; }
  LStdButton& OkButton() noexcept { return m_ok; }
  LTextPane& Note() noexcept { return m_note; }

  LMessage Handle(const LMessage& in) override;

 private:
  // The source pop-up from the selected device's data sources.
  void FillSources();
  const platform::AudioInputDevice* SelectedDevice() const;

  std::vector<platform::AudioInputDevice> m_devices;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LTextPane m_device_label;
  LPopupList m_device;
  LTextPane m_source_label;
  LPopupList m_source;
  LTextPane m_note;
};
