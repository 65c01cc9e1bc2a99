#include "ui/draw/picture.h"

LPngImage::LPngImage(const LResKey& name, LResSource* source) {
  LResSource& from = source ? *source : DefaultResChain();
  from.Get(*this, name);
}

bool LPngImage::Load(LResSource& source, const LResKey& key) {
  const LHandle<LResData> data = source.GetResource(kResType, key);
  if (!data) return false;
  platform::DecodeImage(data->Bytes(), m_image);
  return true;
}

CLRegion PictureRegionIn(const LImage& picture, const CLRect& rect) {
  if (!picture.IsValid() || rect.IsEmpty()) return {};
  return CLRegion::Create(rect);
}

CLRegion PictureOpaqueRegionIn(const LImage& picture, const CLRect& rect) {
  if (picture.Format() == platform::PixelFormat::kArgb32Premultiplied) return {};
  return PictureRegionIn(picture, rect);
}

CLRegion PictureClipRegionIn(const LImage& picture, const CLRect& rect) {
  if (picture.IsRectangular()) return {};
  return PictureRegionIn(picture, rect);
}

void DrawPicture(LDrawContext& context, const LImage& picture, const CLRect& rect) {
  if (!picture.IsValid()) return;
  if (picture.IsRectangular()) {
    context.DrawImage(picture, rect);
    return;
  }
  LClipScope clip(context, PictureRegionIn(picture, rect));
  context.DrawImage(picture, rect);
}
