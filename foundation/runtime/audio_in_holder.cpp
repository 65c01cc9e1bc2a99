#include "foundation/runtime/audio_in_holder.h"

#include <utility>

int LAudioInHolder::Open(const platform::AudioInputChoice& choice, platform::AudioFormat& format) {
  if (m_device) return 0;
  std::unique_ptr<platform::AudioInput> device = m_factory ? m_factory() : nullptr;
  if (!device) return kNoDevice;
  const int error = device->Open(choice, format);
  if (error != 0) {
    m_error_text = device->ErrorText(error);
    return error;  // the device that failed goes at once
  }
  m_device = std::move(device);
  if (m_volume != 100) m_device->SetVolume(m_volume);
  return 0;
}

void LAudioInHolder::Close() {
  if (!m_device) return;
  m_device->Stop();
  m_device->Close();
  m_device.reset();
}

void LAudioInHolder::Stop() {
  if (m_device) m_device->Stop();
}

void LAudioInHolder::SetCallback(platform::AudioInput::DataCallback callback) {
  if (m_device) m_device->SetCallback(std::move(callback));
}

void LAudioInHolder::SetGapCallback(platform::AudioInput::GapCallback callback) {
  if (m_device) m_device->SetGapCallback(std::move(callback));
}

void LAudioInHolder::SetVolume(uint32_t percent) {
  m_volume = percent > 100 ? 100 : percent;
  if (m_device) m_device->SetVolume(m_volume);
}

uint32_t LAudioInHolder::GetVolume() {
  if (m_device) m_volume = m_device->GetVolume();
  return m_volume;
}

std::vector<platform::AudioInputDevice> LAudioInHolder::CaptureDevices() {
  if (m_device) return m_device->CaptureDevices();
  std::unique_ptr<platform::AudioInput> asked = m_factory ? m_factory() : nullptr;
  return asked ? asked->CaptureDevices() : std::vector<platform::AudioInputDevice>{};
}

void LAudioInHolder::SetMonitor(bool monitor) {
  if (m_device) m_device->SetMonitor(monitor);
}
