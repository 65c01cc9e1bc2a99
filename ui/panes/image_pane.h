// The image pane: a picture placed in the pane's frame by a placement mode
// and drawn by an image painter (ui/draw/painters.h).
// Placement (ImageRect, in the parent's coordinates like the frame): 0 the
// picture at its natural size centred on the frame (it may stick out), 1
// fitted into the frame keeping its aspect ratio and centred, 2 stretched
// over the whole frame; any other mode as 0. A pane without a picture
// places a 0 x 0 rectangle.
// A new picture invalidates only what changed: the new rectangle is redrawn,
// and the part of the old one the new one does not cover is erased as well,
// both cut to the frame.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/handle.h"
#include "foundation/graphics/image.h"
#include "ui/draw/painters.h"
#include "ui/panes/pane.h"

class LImagePane : public LPane {
 public:
  static constexpr uint32_t kNaturalCentred = 0;
  static constexpr uint32_t kFitCentred = 1;
  static constexpr uint32_t kStretched = 2;

  LImagePane(LHandler* owner, LPane* parent);

  // A null handle leaves the pane without a picture.
  void SetImage(const LHandle<LImage>& image);
  // A changed mode redraws and erases the frame.
  void SetPlacement(uint32_t mode);
  // A changed flag redraws the frame; set: scaled pictures are resampled at
  // the best quality.
  void SetSmooth(bool smooth);
  // How the picture combines with what lies beneath (draw modes of
  // ui/draw/draw_context.h).
  void SetDrawMode(uint32_t draw_mode) noexcept { m_painter.draw_mode = draw_mode; }

  const LHandle<LImage>& Image() const noexcept { return m_image; }
  uint32_t Placement() const noexcept { return m_placement; }
  int32_t ImageWidth() const noexcept;
  int32_t ImageHeight() const noexcept;
  CLRect ImageRect() const noexcept;

  void Draw(LDrawContext& context) override;

 private:
  void InvalidateFrame(bool erase);

  LHandle<LImage> m_image;
  uint32_t m_placement = kNaturalCentred;
  LImagePainter m_painter;
};
