// Decodes MIDI timecode from the data bytes of quarter-frame messages
// (status 0xF1). Each byte carries a piece number (high bits) and a nibble:
// pieces 0/1 frames, 2/3 seconds, 4/5 minutes, 6/7 hours, where piece 7
// holds hours bit 4 in bit 0 and the rate code in bits 1-2 (0: 24, 1: 25,
// 2: 29.97 drop-frame, 3: 30). The tape may run either way: a time is
// complete at a piece 0 reached after eight steps in a row forwards (the time
// of the eight pieces before it) or backwards (including that piece 0). A
// repeated or skipped piece starts the count again. The first piece after
// Init or ClearRun only starts the count (piece 7 as a backward step), so
// every piece of a first time was received. A time
// whose fields are out of range (hours 24 or more, minutes or seconds 60 or
// more, frames not below the rate) is dropped: the last good time stays and
// the next one needs a whole run again. Since a sequence of
// eight quarter frames spans two frames, the current time is the decoded one
// plus two frames.
// Splitting quarter-frame bytes out of a MIDI stream is the MIDI input's job.
// One thread at a time (the MIDI input's).
#pragma once

#include <array>
#include <cstdint>

#include "engine/timecode/time_value.h"

class CMtcDecoder {
 public:
  CMtcDecoder() noexcept { Init(); }

  // Rate 30, every field and the run cleared, no piece seen.
  void Init() noexcept;
  // Only the low seven bits of `data` count. True when this byte completed a
  // time.
  bool PutQuarterFrame(uint8_t data) noexcept;
  // The last decoded time as sent (the first piece 0 of its sequence).
  const CTimeValue& DecodedTime() const noexcept { return m_time; }
  // The decoded time plus two frames at its rate.
  CTimeValue CurrentTime() const noexcept;
  // Whether the last time came from a backward run.
  bool IsBackward() const noexcept { return m_backward; }
  // Forgets the run and the last piece, so that the next time needs eight
  // steps in a row after a piece received from now on.
  void ClearRun() noexcept {
    m_run = 0;
    m_last_piece = kNoPiece;
  }

 private:
  static constexpr uint8_t kNoPiece = 0xFF;  // before the first piece: no step can be counted

  CTimeValue m_time;
  std::array<uint8_t, 8> m_pieces{};
  bool m_backward = false;
  uint8_t m_last_piece = kNoPiece;
  int8_t m_run = 0;  // steps in a row: up forwards, down backwards
};
