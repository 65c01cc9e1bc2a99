/*
 * Sets up the transport controls with their pictures, caption and layout, and keeps the play
 * button in step with the transport. Clicks cause no action here: Handle passes them to the
 * parent, and the play picture changes only when SetPlayState is called.
 */
#include "cuesheet/window/cue_transport_frame.h"

#include "foundation/res/str_list_res.h"
#include "ui/draw/picture.h"

namespace {

constexpr uint32_t kTransportCheckTitle = 0;  // string of kTransportFrameName

// Strings and layout share one resource name, so the type alone selects which of them is opened.
LStrListResRef TransportRes(uint32_t type) {
  LStrListResRef res;
  res.Open(kTransportFrameName, nullptr, type);
  return res;
}

}  // namespace

CCsCtlFrame::CCsCtlFrame(LPane* parent)
    : LFrame(parent, parent),
      m_play(this),
      m_capture(this),
      m_stop(this),
      m_zero(this),
      m_check(this),
      m_timecode(this) {
  LImage::SetChecked(m_play_off, new LPngImage(kPlayOffPicture));
  LImage::SetChecked(m_play_on, new LPngImage(kPlayOnPicture));
  LImage::SetChecked(m_pictures[0], new LPngImage(kCapturePicture));
  LImage::SetChecked(m_pictures[1], new LPngImage(kStopPicture));
  LImage::SetChecked(m_pictures[2], new LPngImage(kZeroPicture));
  m_play.SetPicture(m_play_off.Get());
  m_capture.SetPicture(m_pictures[0].Get());
  m_stop.SetPicture(m_pictures[1].Get());
  m_zero.SetPicture(m_pictures[2].Get());
  m_check.SetTitle(TransportRes(kResTypeStrings).GetString(kTransportCheckTitle).View());
  SetLayout(TransportRes(kResTypeLayout), LLayoutMode::kPasses);
  Relayout();
}

CCsCtlFrame::~CCsCtlFrame() = default;

void CCsCtlFrame::SetPlayState(bool on) {
  // A click may have turned the button's own state: it follows the
  // transport again either way.
  m_play.SetState(on ? 1 : 0);
  // Repeated calls with the same state stop here, after the button's own state has been set again
  // but before the picture is touched.
  if (on == m_playing) return;
  m_playing = on;
  m_play.SetPicture(on ? m_play_on.Get() : m_play_off.Get());
}

LMessage CCsCtlFrame::Handle(const LMessage& in) {
  if (in.Is(LStdCtl_Selected) || in.Is(LStdCheck_Change)) return LMessage::Retarget(in, Parent());
  return LFrame::Handle(in);
}
