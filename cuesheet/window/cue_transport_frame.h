// The cue sheet's transport frame "QVCSCTLF": play (its picture shows
// whether the transport runs), capture, stop and return-to-zero buttons, a
// check box captioned by string 0 of "QVCSCTLF", and the place of the
// timecode control frame. The frame only shows: what the buttons do is the
// cue sheet window's business, so their "LStdCtl_Selected" and the check
// box's "LStdCheck_Change" go on to the owner, as do the timecode control
// frame's messages.
// Layout "QVCSCTLF" panes: 1 play, 2 capture, 3 stop, 4 return to zero,
// 5 the check box, 6 the timecode control frame's place.
// Main thread only.
#pragma once

#include <cstdint>

#include "cuesheet/timecode/tc_ctl_frame.h"
#include "foundation/containers/handle.h"
#include "ui/controls/state_button.h"
#include "ui/controls/std_check.h"
#include "foundation/graphics/image.h"
#include "ui/frames/frame.h"

inline constexpr char kTransportFrameName[] = "QVCSCTLF";  // layout and strings
inline constexpr char kPlayOffPicture[] = "PLAYOFBTN";
inline constexpr char kPlayOnPicture[] = "PLAYONBTN";
inline constexpr char kCapturePicture[] = "CAPTBTN";
inline constexpr char kStopPicture[] = "STOPBTN";
inline constexpr char kZeroPicture[] = "ZEROBTN";

class CCsCtlFrame final : public LFrame {
 public:
  // `parent` is also the owner.
  explicit CCsCtlFrame(LPane* parent);
  ~CCsCtlFrame() override;

  // Play on shows the running picture and the pressed look.
  void SetPlayState(bool on);
  bool PlayState() const noexcept { return m_playing; }

  CStateButton& Play() noexcept { return m_play; }
  CStateButton& Capture() noexcept { return m_capture; }
  CStateButton& Stop() noexcept { return m_stop; }
  CStateButton& Zero() noexcept { return m_zero; }
  LStdCheck& Check() noexcept { return m_check; }
  CTcCtlFrame& Timecode() noexcept { return m_timecode; }

  LMessage Handle(const LMessage& in) override;

 private:
  CStateButton m_play;
  CStateButton m_capture;
  CStateButton m_stop;
  CStateButton m_zero;
  LStdCheck m_check;
  CTcCtlFrame m_timecode;
  LHandle<LImage> m_play_off;
  LHandle<LImage> m_play_on;
  LHandle<LImage> m_pictures[3];
  bool m_playing = false;
};
