/*
 * Lets the user pick a capture device and one of its data sources. The pop-ups hold just texts;
 * m_devices holds the data, and a pop-up's index is the index into the matching vector. Each
 * change of device, by the user or by SetChoice, has to be followed by FillSources so that the
 * source pop-up matches the selected device.
 */
#include "cuesheet/timecode/sound_in_sel_dialog.h"

#include <utility>

#include "foundation/res/res_chain.h"

namespace {

constexpr uint32_t kSisDeviceLabel = 3;
constexpr uint32_t kSisSourceLabel = 4;
constexpr uint32_t kSisNoDevice = 5;

}  // namespace

CSoundInSelDialog::CSoundInSelDialog(LHandler* owner, LPane* parent,
                                     std::vector<platform::AudioInputDevice> devices)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_devices(std::move(devices)),
      m_ok(this),
      m_cancel(this),
      m_device_label(this, this),
      m_device(this),
      m_source_label(this, this),
      m_source(this),
      m_note(this, this) {
  m_texts.Open(LResKey(kName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(LDialog::kOkTitleIndex).View());
  m_cancel.SetTitle(m_texts.GetString(LDialog::kCancelTitleIndex).View());
  m_device_label.SetText(m_texts.GetString(kSisDeviceLabel).View());
  m_source_label.SetText(m_texts.GetString(kSisSourceLabel).View());
  // One item per device, in the order of m_devices. SelectedDevice relies on this, so leaving out
  // or sorting items here would make it answer the wrong device.
  for (const platform::AudioInputDevice& device : m_devices) {
    m_device.AddItem(device.description.empty() ? device.name : device.description);
  }
  m_note.SetLineMode(platform::TextLayoutMode::kWrapped);
  if (m_devices.empty()) {
    m_device.ChangeState(LPaneState::kDisable);
    m_note.SetText(m_texts.GetString(kSisNoDevice).View());
  } else {
    m_device.Select(0);
    m_note.ChangeState(LPaneState::kHide);
  }
  // Needs the device selection made above; without a device it empties and disables the source
  // pop-up.
  FillSources();
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CSoundInSelDialog::~CSoundInSelDialog() = default;

const platform::AudioInputDevice* CSoundInSelDialog::SelectedDevice() const {
  const int32_t index = m_device.GetSelection();
  // Covers both no selection and an empty device list. The pointer is into m_devices and lasts no
  // longer than the dialog.
  if (index < 0 || static_cast<size_t>(index) >= m_devices.size()) return nullptr;
  return &m_devices[static_cast<size_t>(index)];
}

void CSoundInSelDialog::FillSources() {
  // Emptied first, or the former device's sources would stay in the list.
  m_source.RemoveAll();
  const platform::AudioInputDevice* device = SelectedDevice();
  if (device) {
    for (const std::string& source : device->sources) m_source.AddItem(source);
  }
  if (m_source.CountItems() == 0) {
    m_source.ChangeState(LPaneState::kDisable);
  } else {
    m_source.ChangeState(LPaneState::kEnable);
    m_source.Select(0);
  }
}

void CSoundInSelDialog::SetChoice(const platform::AudioInputChoice& choice) {
  if (m_devices.empty()) return;
  int32_t index = 0;
  for (size_t i = 0; i < m_devices.size(); ++i) {
    // Compared by name, not by the description the pop-up may show. If two devices share a name,
    // the first is taken.
    if (m_devices[i].name == choice.device) {
      index = static_cast<int32_t>(i);
      break;
    }
  }
  m_device.Select(index);
  FillSources();
  // Searched after the refill, so just the new device's sources can match. When none does, the
  // first source stays selected.
  const int32_t source = m_source.FindItem(choice.source);
  if (source >= 0) m_source.Select(source);
}

platform::AudioInputChoice CSoundInSelDialog::GetChoice() const {
  platform::AudioInputChoice choice;
  const platform::AudioInputDevice* device = SelectedDevice();
  if (!device) return choice;
  // Taken from the device record, since the pop-up's text may be the description.
  choice.device = device->name;
  const int32_t source = m_source.GetSelection();
  // A device without sources fails this test, and the choice then has a device name and an empty
  // source.
  if (source >= 0 && static_cast<size_t>(source) < device->sources.size()) {
    choice.source = device->sources[static_cast<size_t>(source)];
  }
  return choice;
}

LMessage CSoundInSelDialog::Handle(const LMessage& in) {
  if (in.Is(LPopupList_Changed) && in.Origin() == &m_device) {
    FillSources();
    return LMessage::Empty();
  }
  return LModalDialog::Handle(in);
}
