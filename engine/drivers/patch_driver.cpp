/*
 * Runs arriving frames and the driver's own turns through the same PatchFrame, which works in
 * place from a copy of the unpatched levels. The pair list, highlight and blink phase are shared
 * by both routes and guarded by the host's lock.
 */
#include "engine/drivers/patch_driver.h"

#include <algorithm>
#include <cstring>

namespace {

// Sets a channel, growing the frame to reach it; channels above 512 are
// ignored.
void SetChannel(CDmxFrame& frame, uint32_t channel, uint8_t level) {
  if (channel < 1 || channel > CDmxFrame::kMaxSlots) return;
  // The length counts the start code, so channel 5 needs a length of 6.
  if (frame.Length() <= channel) frame.SetLength(channel + 1);
  frame[channel] = level;
}

}  // namespace

void CPBayDriver::SetHold(bool hold) {
  LHostLock lock(*m_host);
  if (hold == m_hold) return;
  m_hold = hold;
  if (!hold) m_turn_gen.Kick();
}

bool CPBayDriver::SetPatches(std::span<const SPatchPair> patches) {
  LHostLock lock(*m_host);
  m_patches.RemoveAll();
  for (const SPatchPair& patch : patches) {
    // Index 0 holds the start code, which PatchFrame would otherwise zero. A pair with output 0 is
    // kept: it clears its input and sends the level nowhere.
    if (patch.input == 0) continue;
    if (!m_patches.Append(patch)) {
      m_patches.RemoveAll();
      return false;
    }
  }
  return true;
}

void CPBayDriver::SetHighlight(bool before_patch, uint16_t channel) {
  LHostLock lock(*m_host);
  // Setting the same highlight again must not restart the blink.
  if (before_patch == m_highlight_before && channel == m_highlight_channel) return;
  m_highlight_before = before_patch;
  m_highlight_channel = channel;
  m_blink_start = m_host->Now();
}

void CPBayDriver::SetSolo(bool solo) {
  LHostLock lock(*m_host);
  m_solo = solo;
}

void CPBayDriver::SetBlink(bool blink) {
  LHostLock lock(*m_host);
  m_blink = blink;
}

uint8_t CPBayDriver::HighlightLevel() {
  if (!m_blink) return 255;
  const uint32_t now = m_host->Now();
  uint32_t into_period = now - m_blink_start;
  if (into_period >= kBlinkPeriodMs) {
    // The phase moves on in whole periods, so it never drifts.
    m_blink_start += into_period - into_period % kBlinkPeriodMs;
    into_period %= kBlinkPeriodMs;
  }
  return into_period < kBlinkOnMs ? 255 : 0;
}

void CPBayDriver::PatchFrame(CDmxFrame& frame) {
  const uint32_t channel = m_highlight_channel;
  uint8_t level = 0;
  if (channel != 0) {
    if (m_solo) std::memset(frame.Data().data() + 1, 0, frame.SlotCount());
    level = HighlightLevel();
    // Set before the copy is taken, the highlight travels through the pairs like an input level;
    // set at the end, it marks an output channel directly.
    if (m_highlight_before) SetChannel(frame, channel, level);
  }

  m_source_copy.Assign(frame);
  // All inputs are cleared before any output is raised, or a later pair would wipe an earlier
  // result. With slots 1 and 2 at 100 and 50, the pairs 1 to 2 and 2 to 1 swap them.
  for (const SPatchPair& patch : m_patches) {
    if (patch.input <= CDmxFrame::kMaxSlots) frame[patch.input] = 0;
  }
  for (const SPatchPair& patch : m_patches) {
    if (patch.input >= m_source_copy.Length() || patch.output == 0 ||
        patch.output > CDmxFrame::kMaxSlots) {
      continue;
    }
    const uint32_t output = patch.output;
    const uint8_t present = output < frame.Length() ? frame[output] : 0;
    SetChannel(frame, output, std::max(m_source_copy[patch.input], present));
  }

  if (channel != 0 && !m_highlight_before) SetChannel(frame, channel, level);
}

void CPBayDriver::Arrived(CDmxFrame& frame) {
  if (frame.StartCode() == 0) {
    m_turn_gen.LatchInput(frame);
    if (!m_hold) PatchFrame(frame);
  }
  PassOn(frame);
}

bool CPBayDriver::Turn() {
  if (m_hold) return false;
  CDmxFrame& own = OwnFromInput();
  PatchFrame(own);
  SendOwn();
  return true;
}
