#include "platform/headless/audio_in_fake.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform::headless {

FakeAudioInput::FakeAudioInput(AudioFormat format, std::vector<uint8_t> samples, Options options)
    : m_format(format), m_samples(std::move(samples)), m_options(std::move(options)) {}

std::optional<std::pair<AudioFormat, std::vector<uint8_t>>> FakeAudioInput::ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<uint32_t>(file[at + 3]) << 24);
  };
  const auto u16 = [&](size_t at) { return static_cast<uint32_t>(file[at] | file[at + 1] << 8); };
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
    return std::nullopt;
  AudioFormat format;
  bool have_format = false;
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = u32(at + 4);
    const size_t body = at + 8;
    if (size > file.size() - body) return std::nullopt;
    if (std::memcmp(file.data() + at, "fmt ", 4) == 0 && size >= 16) {
      if (u16(body) != 1 && u16(body) != 0xFFFE) return std::nullopt;  // PCM only
      format.channels = static_cast<uint8_t>(u16(body + 2));
      format.rate = u32(body + 4);
      format.bits = static_cast<uint8_t>(u16(body + 14));
      format.is_signed = format.bits > 8;
      format.big_endian = false;
      have_format = format.channels > 0 && format.bits > 0 && format.bits <= 32;
    } else if (std::memcmp(file.data() + at, "data", 4) == 0 && have_format) {
      return std::make_pair(format, std::vector<uint8_t>(file.begin() + static_cast<long>(body),
                                                         file.begin() + static_cast<long>(body + size)));
    }
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

int FakeAudioInput::Open(const AudioInputChoice& choice, AudioFormat& format) {
  if (m_options.open_answer != 0) return m_options.open_answer;
  if (m_thread.joinable()) return 0;
  m_choice = choice;
  format = m_format;
  m_stop.store(false);
  m_running.store(true, std::memory_order_release);
  m_thread = std::thread([this] { Push(); });
  return 0;
}

void FakeAudioInput::SetCallback(DataCallback callback) {
  std::lock_guard lock(m_mutex);
  m_callback = std::move(callback);
  m_started = true;
  m_changed.notify_all();
}

void FakeAudioInput::Push() {
  const size_t frame = static_cast<size_t>((m_format.bits + 7) / 8) * std::max<uint8_t>(m_format.channels, 1);
  const size_t block = frame * std::max<uint32_t>(m_options.block_frames, 1);
  {
    // Nothing is lost to a callback installed just after Open.
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_started || m_stop.load(); });
  }
  const auto start = std::chrono::steady_clock::now();
  size_t at = 0;
  size_t loss = 0;
  while (!m_stop.load(std::memory_order_acquire) && m_samples.size() - at >= frame) {
    if (loss < m_options.losses.size() && at / frame >= m_options.losses[loss].at_frame) {
      at += std::min(m_options.losses[loss].frames, (m_samples.size() - at) / frame) * frame;
      ++loss;
      std::lock_guard lock(m_mutex);
      if (m_gap_callback) m_gap_callback();
      continue;
    }
    size_t bytes = std::min(block, (m_samples.size() - at) / frame * frame);
    if (loss < m_options.losses.size()) bytes = std::min(bytes, m_options.losses[loss].at_frame * frame - at);
    if (m_options.speed > 0) {
      const double due_s = static_cast<double>(at / frame) / m_format.rate / m_options.speed;
      std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(due_s)));
    }
    std::unique_lock lock(m_mutex);
    if (m_options.stepped) {
      m_changed.wait(lock, [&] { return m_permits > 0 || m_stop.load(); });
      if (m_stop.load()) break;
    }
    if (m_callback) m_callback(std::span<const uint8_t>(m_samples.data() + at, bytes));
    at += bytes;
    if (m_options.stepped) {
      --m_permits;
      m_changed.notify_all();
    }
  }
  std::lock_guard lock(m_mutex);
  m_done = true;
  m_changed.notify_all();
}

bool FakeAudioInput::Step() {
  std::unique_lock lock(m_mutex);
  if (m_done || !m_thread.joinable()) return false;
  ++m_permits;
  m_changed.notify_all();
  m_changed.wait(lock, [&] { return m_permits == 0 || m_done; });
  if (m_permits == 0) return true;
  m_permits = 0;
  return false;
}

void FakeAudioInput::WaitUntilDone() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [&] { return m_done || !m_thread.joinable(); });
}

void FakeAudioInput::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stop.store(true);
    m_changed.notify_all();
  }
  if (m_thread.joinable()) m_thread.join();
  m_running.store(false, std::memory_order_release);
}

}  // namespace platform::headless
