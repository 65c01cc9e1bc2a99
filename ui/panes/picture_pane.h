// The picture pane: one picture shown in the pane's frame, placed by a fit
// mode: 0 filling the frame, 1 at its natural size centred on the frame, 2
// fitted into the frame keeping its aspect ratio and centred (any other mode
// as 0). It is click-through; its preferred size is the picture's.
// The picture is never null: no picture, or one that is not valid, is the
// shared null picture, which draws nothing. Changing the picture of a
// visible, shown pane redraws the new picture's area and the old area it
// does not hide, erasing that part first; a hidden pane only stores it.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/handle.h"
#include "foundation/graphics/image.h"
#include "ui/panes/pane.h"

class LPicturePane : public LPane {
 public:
  static constexpr uint32_t kFill = 0;
  static constexpr uint32_t kCentre = 1;
  static constexpr uint32_t kFit = 2;

  LPicturePane(LHandler* owner, LPane* parent);

  void SetPicture(LImage* picture);
  void SetPicture(const LHandle<LImage>& picture) { SetPicture(picture.Get()); }
  // A changed mode redraws and erases the frame.
  void SetFitMode(uint32_t mode);

  const LHandle<LImage>& Picture() const noexcept { return m_picture; }
  uint32_t FitMode() const noexcept { return m_fit_mode; }
  // Where the picture is drawn, in the parent's coordinates like the frame.
  CLRect Placement() const noexcept;

  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  void Draw(LDrawContext& context) override;

 private:
  uint32_t m_fit_mode = kFill;
  LHandle<LImage> m_picture;
};
