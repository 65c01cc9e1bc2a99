#include "engine/timecode/mtc_decoder.h"

namespace {

constexpr int8_t kFullRun = 8;  // steps for a whole sequence
constexpr uint32_t kRateOfCode[4] = {24, 25, 29, 30};

}  // namespace

void CMtcDecoder::Init() noexcept {
  m_time.Init(30);
  m_pieces.fill(0);
  m_backward = false;
  m_last_piece = kNoPiece;
  m_run = 0;
}

bool CMtcDecoder::PutQuarterFrame(uint8_t data) noexcept {
  const uint8_t piece = (data >> 4) & 7;
  const uint8_t value = data & 0x0F;
  const auto store = [&] {
    m_pieces[piece] = value;
    m_last_piece = piece;
  };
  if (m_last_piece == kNoPiece) {
    // A first piece starts the run. Piece 7 counts as one step backwards: a
    // backward sequence begins there and ends, whole, at the next piece 0. No
    // forward sequence can complete before its own piece 0 has arrived.
    m_run = piece == 7 ? -1 : 0;
    store();
    return false;
  }
  const uint8_t step = (piece - m_last_piece) & 7;
  if (step == 1) {
    ++m_run;
  } else if (step == 7) {
    --m_run;
  } else {
    m_run = 0;
    store();
    return false;
  }
  if (piece != 0 || (m_run > -kFullRun && m_run < kFullRun)) {
    store();
    return false;
  }
  // Backwards this piece 0 ends the sequence; forwards it begins the next one.
  const bool backward = m_run <= -kFullRun;
  if (backward) m_pieces[0] = value;
  const uint32_t rate = kRateOfCode[(m_pieces[7] >> 1) & 3];
  const auto field = [&](size_t low) { return uint32_t{m_pieces[low]} | uint32_t{m_pieces[low + 1]} << 4; };
  const uint32_t hours = field(6) & 0x1F;  // piece 7 holds only bit 4 of the hours
  const uint32_t minutes = field(4);
  const uint32_t seconds = field(2);
  const uint32_t frames = field(0);
  m_run = 0;
  store();
  // A garbled sequence must not move the transport to a time that cannot be.
  if (hours >= 24 || minutes >= 60 || seconds >= 60 || frames >= CTimeValue::EffectiveRate(rate))
    return false;
  m_backward = backward;
  m_time.Init(rate);
  m_time.Set(hours, minutes, seconds, frames);
  return true;
}

CTimeValue CMtcDecoder::CurrentTime() const noexcept {
  const uint32_t rate = m_time.Rate();
  // Two frames in milliseconds; at 29.97 a frame lasts 1001/30 ms.
  const uint32_t two_frames =
      rate == 29 ? 2 * 1001 / 30 : 2 * 1000 / CTimeValue::EffectiveRate(rate);
  CTimeValue current(rate);
  current.FromUnits(m_time.ToUnits(1000) + two_frames, 1000);
  return current;
}
