#include "ui/buttons/opener.h"

#include <algorithm>

#include "ui/draw/picture.h"

struct COpener::Pictures {
  std::array<LHandle<LImage>, kOpenerPictureNames.size()> images;
  uint32_t users = 0;
  int32_t width = 0;
  int32_t height = 0;

  void Load() {
    for (size_t i = 0; i < images.size(); ++i) {
      LImage::SetChecked(images[i], new LPngImage(kOpenerPictureNames[i]));
    }
    width = height = 0;
    for (LOpenerPicture sized : {LOpenerPicture::kClosed, LOpenerPicture::kOpened, LOpenerPicture::kMoving}) {
      const LImage& image = *images[static_cast<size_t>(sized)];
      width = std::max(width, image.Width());
      height = std::max(height, image.Height());
    }
  }
  void Release() {
    for (LHandle<LImage>& image : images) image.Reset();
  }
};

COpener::Pictures& COpener::Shared() {
  static Pictures pictures;
  return pictures;
}

COpener::COpener(LHandler* owner, LPane* parent) : LPicturePane(owner, parent) {
  if (Shared().users++ == 0) Shared().Load();
  ChangeState(LPaneState::kNoClickThrough);
  SetFitMode(kCentre);
  SetPicture(Shared().images[static_cast<size_t>(m_showing)]);
}

COpener::~COpener() {
  if (--Shared().users == 0) Shared().Release();
}

void COpener::SetState(bool opened) {
  if (opened == m_opened) return;
  m_opened = opened;
  m_timer.Stop();
  Show(RestingPicture());
}

LMessage COpener::Handle(const LMessage& in) {
  if (in.Origin() == &m_timer && in.Is(LTimer_Expire)) {
    Show(RestingPicture());
    return LMessage::Empty();
  }
  if (in.Origin() == this && in.Is(COpener_Selected)) {
    // The owner let the choice pass: the opener acts on it itself.
    m_opened = !m_opened;
    Show(LOpenerPicture::kMoving);
    m_timer.Start(kMovingMs);
    return LMessage(COpener_Change, this, Parent());
  }
  const LPressEvent event = ReadPressGesture(in, *this);
  if (event.step == LPressStep::kNone) return LPicturePane::Handle(in);
  const bool highlighted = m_press.Step(event);
  if (m_timer.IsStopped() || highlighted) {
    const LOpenerPicture plain = m_opened ? LOpenerPicture::kOpened : LOpenerPicture::kClosed;
    const LOpenerPicture lit = m_opened ? LOpenerPicture::kOpenedHighlighted : LOpenerPicture::kClosedHighlighted;
    Show(highlighted ? lit : plain);
  }
  if (event.step == LPressStep::kClick) return LMessage(LPane_ReqCapture, this, Parent());
  if (event.step == LPressStep::kRelease && event.inside) return LMessage(COpener_Selected, this, Parent());
  return LMessage::Empty();
}

void COpener::StateChanged(LPaneState state) {
  LPicturePane::StateChanged(state);
  if ((state == LPaneState::kEnable || state == LPaneState::kDisable) && m_timer.IsStopped() &&
      !m_press.IsTracking()) {
    Show(RestingPicture());
  }
}

int32_t COpener::PrefWidth(int32_t /*hint*/) { return Shared().width; }

int32_t COpener::PrefHeight(int32_t /*hint*/) { return Shared().height; }

LOpenerPicture COpener::RestingPicture() const noexcept {
  if (!HasFlags(kEnabled)) return m_opened ? LOpenerPicture::kOpenedInactive : LOpenerPicture::kClosedInactive;
  return m_opened ? LOpenerPicture::kOpened : LOpenerPicture::kClosed;
}

void COpener::Show(LOpenerPicture picture) {
  m_showing = picture;
  SetPicture(Shared().images[static_cast<size_t>(picture)]);
}
