#include "platform/linux/audio_in_alsa.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log.h"

namespace platform::alsa {

namespace {

constexpr snd_pcm_uframes_t kPeriodFrames = 512;
constexpr int kWaitMs = 50;  // how soon the capture thread hears Stop

// ALSA reads its configuration once per process and then only notices a
// change of its top files, not of the user's ~/.asoundrc: dropping the
// global tree makes the next use read it all again, so a device defined
// while the program runs is listed and opens. Open PCMs keep their own
// reference to the tree they were made from.
void RereadConfiguration() { snd_config_update_free_global(); }

// The card a PCM name names ("hw:1", "plughw:CARD=USB,DEV=0", "sysdefault:CARD=PCH"),
// or -1.
int CardOfName(const std::string& name) {
  const size_t card = name.find("CARD=");
  if (card != std::string::npos) {
    const size_t end = name.find(',', card);
    const std::string id = name.substr(card + 5, end == std::string::npos ? std::string::npos : end - card - 5);
    return snd_card_get_index(id.c_str());
  }
  const size_t colon = name.find(':');
  if (colon == std::string::npos || (name.compare(0, colon, "hw") != 0 && name.compare(0, colon, "plughw") != 0))
    return -1;
  const std::string id = name.substr(colon + 1, name.find(',', colon) - colon - 1);
  return snd_card_get_index(id.c_str());
}

// A mixer on one card, closed with it.
struct Mixer {
  snd_mixer_t* handle = nullptr;
  explicit Mixer(int card) {
    if (card < 0) return;
    const std::string name = "hw:" + std::to_string(card);
    if (snd_mixer_open(&handle, 0) < 0) {
      handle = nullptr;
      return;
    }
    if (snd_mixer_attach(handle, name.c_str()) < 0 || snd_mixer_selem_register(handle, nullptr, nullptr) < 0 ||
        snd_mixer_load(handle) < 0) {
      snd_mixer_close(handle);
      handle = nullptr;
    }
  }
  ~Mixer() {
    if (handle) snd_mixer_close(handle);
  }
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // The "Capture Source" or "Input Source" enumerated control.
  snd_mixer_elem_t* SourceControl() const {
    if (!handle) return nullptr;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle); e; e = snd_mixer_elem_next(e)) {
      const std::string name = snd_mixer_selem_get_name(e);
      if ((name == "Capture Source" || name == "Input Source") && snd_mixer_selem_is_enumerated(e)) return e;
    }
    return nullptr;
  }
  // The "Capture" element, else the first with a capture volume.
  snd_mixer_elem_t* CaptureVolume() const {
    if (!handle) return nullptr;
    snd_mixer_elem_t* first = nullptr;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle); e; e = snd_mixer_elem_next(e)) {
      if (!snd_mixer_selem_has_capture_volume(e)) continue;
      if (std::strcmp(snd_mixer_selem_get_name(e), "Capture") == 0) return e;
      if (!first) first = e;
    }
    return first;
  }
};

std::vector<std::string> SourceNames(const Mixer& mixer) {
  std::vector<std::string> names;
  snd_mixer_elem_t* control = mixer.SourceControl();
  if (!control) return names;
  const int items = snd_mixer_selem_get_enum_items(control);
  for (int i = 0; i < items; ++i) {
    char name[128] = {};
    if (snd_mixer_selem_get_enum_item_name(control, static_cast<unsigned>(i), sizeof name, name) >= 0)
      names.emplace_back(name);
  }
  return names;
}

class AlsaAudioInput final : public AudioInput {
 public:
  ~AlsaAudioInput() override { Close(); }

  int Open(const AudioInputChoice& choice, AudioFormat& format) override;
  std::string ErrorText(int error) const override;
  bool IsRunning() const override { return m_running.load(std::memory_order_acquire); }
  void Stop() override;
  void Close() override;
  void SetCallback(DataCallback callback) override {
    std::lock_guard lock(m_mutex);
    m_callback = std::move(callback);
  }
  void SetGapCallback(GapCallback callback) override {
    std::lock_guard lock(m_mutex);
    m_gap_callback = std::move(callback);
  }
  void SetVolume(uint32_t percent) override;
  uint32_t GetVolume() override;
  void SetMonitor(bool monitor) override;
  std::vector<AudioInputDevice> CaptureDevices() override;

 private:
  void Capture();
  void ApplySoftwareGain(uint8_t* bytes, size_t samples) const;

  snd_pcm_t* m_pcm = nullptr;
  int m_card = -1;
  AudioFormat m_format;
  snd_pcm_format_t m_pcm_format = SND_PCM_FORMAT_S16_LE;
  uint32_t m_frame_bytes = 2;
  uint32_t m_volume = 100;
  bool m_hardware_volume = false;
  std::atomic<uint32_t> m_software_gain{100};  // percent, applied while no mixer volume exists
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_running{false};
  std::thread m_thread;
  std::mutex m_mutex;  // guards the callbacks and the monitor PCM
  DataCallback m_callback;
  GapCallback m_gap_callback;
  snd_pcm_t* m_monitor = nullptr;
};

int AlsaAudioInput::Open(const AudioInputChoice& choice, AudioFormat& format) {
  if (m_pcm) return 0;
  const std::string name = choice.device.empty() ? "default" : choice.device;
  RereadConfiguration();
  snd_pcm_t* pcm = nullptr;
  int error = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
  if (error < 0) return -error;
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  const auto fail = [&](int code) {
    snd_pcm_close(pcm);
    return code < 0 ? -code : (code == 0 ? 1 : code);
  };
  if ((error = snd_pcm_hw_params_any(pcm, hw)) < 0) return fail(error);
  if ((error = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) return fail(error);
  snd_pcm_format_t wanted = snd_pcm_build_linear_format(format.bits, format.bits <= 8 ? 8 : (format.bits + 7) / 8 * 8,
                                                        format.is_signed ? 0 : 1, format.big_endian ? 1 : 0);
  if (wanted == SND_PCM_FORMAT_UNKNOWN || snd_pcm_hw_params_set_format(pcm, hw, wanted) < 0) {
    wanted = SND_PCM_FORMAT_S16_LE;
    if ((error = snd_pcm_hw_params_set_format(pcm, hw, wanted)) < 0) return fail(error);
  }
  unsigned channels = std::max<unsigned>(format.channels, 1);
  if ((error = snd_pcm_hw_params_set_channels_near(pcm, hw, &channels)) < 0) return fail(error);
  // Rate 0 asks for the device's own: the usual 48 kHz where it can, else
  // the nearest it offers.
  unsigned rate = format.rate ? format.rate : 48000;
  if ((error = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr)) < 0) return fail(error);
  snd_pcm_uframes_t period = kPeriodFrames;
  snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
  snd_pcm_uframes_t buffer = period * 8;
  snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
  if ((error = snd_pcm_hw_params(pcm, hw)) < 0) return fail(error);
  if ((error = snd_pcm_prepare(pcm)) < 0) return fail(error);

  const int width = snd_pcm_format_width(wanted);
  format.rate = rate;
  format.channels = static_cast<uint8_t>(channels);
  format.bits = static_cast<uint8_t>(width);
  format.is_signed = snd_pcm_format_signed(wanted) == 1;
  format.big_endian = snd_pcm_format_big_endian(wanted) == 1;
  m_format = format;
  m_pcm_format = wanted;
  m_frame_bytes = static_cast<uint32_t>(snd_pcm_format_physical_width(wanted) / 8) * channels;
  m_pcm = pcm;

  snd_pcm_info_t* info = nullptr;
  snd_pcm_info_alloca(&info);
  m_card = snd_pcm_info(pcm, info) >= 0 ? snd_pcm_info_get_card(info) : -1;
  if (m_card < 0) m_card = CardOfName(name);
  {
    Mixer mixer(m_card);
    m_hardware_volume = mixer.CaptureVolume() != nullptr;
    if (snd_mixer_elem_t* control = mixer.SourceControl(); control && !choice.source.empty()) {
      const std::vector<std::string> sources = SourceNames(mixer);
      const auto found = std::find(sources.begin(), sources.end(), choice.source);
      if (found != sources.end())
        snd_mixer_selem_set_enum_item(control, SND_MIXER_SCHN_MONO, static_cast<unsigned>(found - sources.begin()));
    }
  }
  SetVolume(m_volume);

  m_stop.store(false);
  m_running.store(true, std::memory_order_release);
  snd_pcm_start(pcm);
  m_thread = std::thread([this] { Capture(); });
  return 0;
}

std::string AlsaAudioInput::ErrorText(int error) const {
  // snd_pcm_open answers ENOENT for a name its configuration does not define.
  if (error == ENOENT) return "no capture device of that name in the ALSA configuration";
  return snd_strerror(-error);
}

void AlsaAudioInput::Capture() {
  std::vector<uint8_t> block(kPeriodFrames * m_frame_bytes);
  const uint32_t frame_bytes = m_frame_bytes;
  while (!m_stop.load(std::memory_order_acquire)) {
    const snd_pcm_sframes_t got = snd_pcm_readi(m_pcm, block.data(), kPeriodFrames);
    if (got == -EAGAIN) {
      snd_pcm_wait(m_pcm, kWaitMs);
      continue;
    }
    if (got == -EPIPE) {  // overrun: the lost samples are gone, go on
      snd_pcm_prepare(m_pcm);
      snd_pcm_start(m_pcm);
      std::lock_guard lock(m_mutex);
      if (m_gap_callback) m_gap_callback();
      continue;
    }
    if (got < 0) {
      LogLine("audio input stopped: " + std::string(snd_strerror(static_cast<int>(got))));
      break;
    }
    if (got == 0) {
      snd_pcm_wait(m_pcm, kWaitMs);
      continue;
    }
    const size_t bytes = static_cast<size_t>(got) * frame_bytes;
    if (!m_hardware_volume) ApplySoftwareGain(block.data(), bytes / 2);
    std::lock_guard lock(m_mutex);
    if (m_callback) m_callback(std::span<const uint8_t>(block.data(), bytes));
    if (m_monitor) {
      if (snd_pcm_writei(m_monitor, block.data(), static_cast<snd_pcm_uframes_t>(got)) == -EPIPE)
        snd_pcm_prepare(m_monitor);
    }
  }
  m_running.store(false, std::memory_order_release);
}

void AlsaAudioInput::ApplySoftwareGain(uint8_t* bytes, size_t samples) const {
  const uint32_t gain = m_software_gain.load(std::memory_order_relaxed);
  if (gain >= 100 || m_pcm_format != SND_PCM_FORMAT_S16_LE) return;
  for (size_t i = 0; i < samples; ++i) {
    int16_t value;
    std::memcpy(&value, bytes + 2 * i, 2);
    value = static_cast<int16_t>(value * static_cast<int32_t>(gain) / 100);
    std::memcpy(bytes + 2 * i, &value, 2);
  }
}

void AlsaAudioInput::Stop() {
  m_stop.store(true, std::memory_order_release);
  if (m_thread.joinable()) m_thread.join();
  m_running.store(false, std::memory_order_release);
}

void AlsaAudioInput::Close() {
  Stop();
  SetMonitor(false);
  if (m_pcm) snd_pcm_close(m_pcm);
  m_pcm = nullptr;
}

void AlsaAudioInput::SetVolume(uint32_t percent) {
  m_volume = std::min<uint32_t>(percent, 100);
  m_software_gain.store(m_volume, std::memory_order_relaxed);
  if (!m_pcm || !m_hardware_volume) return;
  Mixer mixer(m_card);
  snd_mixer_elem_t* element = mixer.CaptureVolume();
  if (!element) return;
  long low = 0, high = 0;
  snd_mixer_selem_get_capture_volume_range(element, &low, &high);
  snd_mixer_selem_set_capture_volume_all(element, low + (high - low) * static_cast<long>(m_volume) / 100);
}

uint32_t AlsaAudioInput::GetVolume() {
  if (!m_pcm || !m_hardware_volume) return m_volume;
  Mixer mixer(m_card);
  snd_mixer_elem_t* element = mixer.CaptureVolume();
  long low = 0, high = 0, value = 0;
  if (!element || snd_mixer_selem_get_capture_volume_range(element, &low, &high) < 0 || high <= low ||
      snd_mixer_selem_get_capture_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0)
    return m_volume;
  m_volume = static_cast<uint32_t>((value - low) * 100 / (high - low));
  return m_volume;
}

void AlsaAudioInput::SetMonitor(bool monitor) {
  std::lock_guard lock(m_mutex);
  if (!monitor || !m_pcm) {
    if (m_monitor) snd_pcm_close(m_monitor);
    m_monitor = nullptr;
    return;
  }
  if (m_monitor) return;
  snd_pcm_t* out = nullptr;
  if (snd_pcm_open(&out, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return;
  if (snd_pcm_set_params(out, m_pcm_format, SND_PCM_ACCESS_RW_INTERLEAVED, m_format.channels, m_format.rate, 1,
                         200000) < 0) {
    snd_pcm_close(out);
    return;
  }
  m_monitor = out;
}

std::vector<AudioInputDevice> AlsaAudioInput::CaptureDevices() {
  std::vector<AudioInputDevice> devices;
  RereadConfiguration();  // the chooser lists what opens now
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0) return devices;
  for (void** hint = hints; *hint; ++hint) {
    char* name = snd_device_name_get_hint(*hint, "NAME");
    char* description = snd_device_name_get_hint(*hint, "DESC");
    char* direction = snd_device_name_get_hint(*hint, "IOID");
    if (name && (!direction || std::strcmp(direction, "Input") == 0) && std::strcmp(name, "null") != 0) {
      AudioInputDevice device;
      device.name = name;
      device.description = description ? description : name;
      std::replace(device.description.begin(), device.description.end(), '\n', ' ');
      device.sources = SourceNames(Mixer(CardOfName(device.name)));
      devices.push_back(std::move(device));
    }
    free(name);
    free(description);
    free(direction);
  }
  snd_device_name_free_hint(hints);
  return devices;
}

}  // namespace

std::unique_ptr<AudioInput> MakeAlsaAudioInput() { return std::make_unique<AlsaAudioInput>(); }

}  // namespace platform::alsa
