#include "engine/timecode/mtc_decoder.h"

namespace {

constexpr int8_t kFullRun = 8;  // steps for a whole sequence
constexpr uint32_t kRateOfCode[4] = {24, 25, 29, 30};

}  // namespace

void CMtcDecoder::Init() noexcept {
  m_time.Init(30);
  m_pieces.fill(0);
  m_backward = false;
  m_last_piece = 0;
  m_run = 0;
}

bool CMtcDecoder::PutQuarterFrame(uint8_t data) noexcept {
  const uint8_t piece = (data >> 4) & 7;
  const uint8_t value = data & 0x0F;
  const uint8_t step = (piece - m_last_piece) & 7;
  const auto store = [&] {
    m_pieces[piece] = value;
    m_last_piece = piece;
  };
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
  if (m_run <= -kFullRun) {
    m_pieces[0] = value;  // backwards, this piece 0 ends the sequence
    m_backward = true;
  } else {
    m_backward = false;  // forwards, this piece 0 begins the next one
  }
  m_time.Init(kRateOfCode[(m_pieces[7] >> 1) & 3]);
  m_time.Set(m_pieces[6] | (m_pieces[7] & 1) << 4, m_pieces[4] | m_pieces[5] << 4,
             m_pieces[2] | m_pieces[3] << 4, m_pieces[0] | m_pieces[1] << 4);
  m_run = 0;
  store();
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
