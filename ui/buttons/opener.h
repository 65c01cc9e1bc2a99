// The disclosure triangle: a picture pane, centred, that shows whether the
// part below it is opened, and toggles it on a click (unlike other picture
// panes it takes clicks).
// All openers share seven 'TPNG' pictures (kOpenerPictureNames), loaded by
// the first opener and released with the last one. The largest width and
// height among the closed, opened and moving pictures are the opener's
// preferred size.
// Gesture (press_gesture.h): a click shows the highlighted picture of the
// current state; moves switch between the plain and the highlighted one as
// the pointer leaves and enters; a release shows the plain picture again and,
// inside, replies "COpener_Selected". When that comes back unconsumed the
// opener toggles, shows the moving picture for kMovingMs and replies
// "COpener_Change"; then it rests on the opened or closed picture, or on
// their inactive versions while the pane is disabled. Enabling and disabling
// refresh the resting picture.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/containers/handle.h"
#include "foundation/graphics/image.h"
#include "foundation/runtime/timer.h"
#include "ui/buttons/press_gesture.h"
#include "ui/panes/picture_pane.h"

QV_EVENT(COpener_Selected);
QV_EVENT(COpener_Change);

// The pictures by index.
enum class LOpenerPicture : int32_t {
  kClosed = 0,
  kClosedHighlighted = 1,
  kOpened = 2,
  kOpenedHighlighted = 3,
  kMoving = 4,
  kOpenedInactive = 5,
  kClosedInactive = 6,
};

inline constexpr std::array<const char*, 7> kOpenerPictureNames = {
    "COPENERCLOSED", "COPENERCLOSEDHLT", "COPENEROPENED",   "COPENEROPENEDHLT",
    "COPENERMOVING", "COPENEROPENEDINA", "COPENERCLOSEDINA",
};

class COpener : public LPicturePane {
 public:
  static constexpr uint32_t kMovingMs = 250;

  COpener(LHandler* owner, LPane* parent);
  ~COpener() override;

  // Shows the resting picture of the new state; nothing without a change.
  void SetState(bool opened);
  bool IsOpened() const noexcept { return m_opened; }
  LOpenerPicture Showing() const noexcept { return m_showing; }

  LMessage Handle(const LMessage& in) override;
  void StateChanged(LPaneState state) override;
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;

 private:
  struct Pictures;
  static Pictures& Shared();

  LOpenerPicture RestingPicture() const noexcept;
  void Show(LOpenerPicture picture);

  LTimer m_timer{this};
  LPressTracker m_press;
  LOpenerPicture m_showing = LOpenerPicture::kClosed;
  bool m_opened = false;
};
