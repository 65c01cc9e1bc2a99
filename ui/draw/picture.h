// Pictures from PNG resources, and where a picture's outline lies when it is
// placed in a rectangle.
// An LPngImage loads the 'TPNG' resource of a name through a resource source
// (the default chain when none is given) and decodes it through the platform
// (platform/drawing/pixel_surface.h); a missing resource or data that does not decode
// leave it invalid, so LImage::SetChecked stores the null picture instead.
// It can also take pixels decoded elsewhere.
// Every picture so far fills its rectangle: its outline placed in a
// rectangle is that rectangle (nothing for an invalid picture), and it needs
// no clip of its own.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/four_cc.h"
#include "foundation/graphics/image.h"
#include "foundation/res/res_chain.h"
#include "platform/drawing/pixel_surface.h"
#include "ui/draw/draw_context.h"
#include "ui/geometry/rect.h"
#include "ui/geometry/region.h"

class LPngImage final : public LImage, private LResLoader {
 public:
  static constexpr uint32_t kResType = FourCC("TPNG");

  explicit LPngImage(const LResKey& name, LResSource* source = nullptr);
  explicit LPngImage(platform::DecodedImage image) : m_image(std::move(image)) {}

  bool IsValid() const override { return !m_image.pixels.empty(); }
  int32_t Width() const override { return m_image.width; }
  int32_t Height() const override { return m_image.height; }
  const uint8_t* Pixels() const override { return IsValid() ? m_image.pixels.data() : nullptr; }

 private:
  bool Load(LResSource& source, const LResKey& key) override;

  platform::DecodedImage m_image;
};

// The picture's outline placed in `rect`: the rectangle for a valid
// picture, null for an invalid one.
CLRegion PictureRegionIn(const LImage& picture, const CLRect& rect);
// The part of the picture placed in `rect` that hides what lies beneath:
// the outline of a picture whose pixels carry no alpha, else null.
CLRegion PictureOpaqueRegionIn(const LImage& picture, const CLRect& rect);
// Null when the picture fills its rectangle, else its outline there.
CLRegion PictureClipRegionIn(const LImage& picture, const CLRect& rect);
// Draws the picture scaled into `rect` (local coordinates), inside its
// outline; an invalid picture draws nothing.
void DrawPicture(LDrawContext& context, const LImage& picture, const CLRect& rect);
