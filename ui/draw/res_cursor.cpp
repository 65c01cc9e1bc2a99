#include "ui/draw/res_cursor.h"

#include "foundation/graphics/png_chunks.h"
#include "platform/drawing/pixel_surface.h"

LResCursor::LResCursor(const LResKey& name, LResSource* source) {
  LResSource& from = source ? *source : DefaultResChain();
  if (!from.Get(*this, name) || !m_image) m_shape = platform::NamedCursorShape(name.name.View());
}

bool LResCursor::Load(LResSource& source, const LResKey& key) {
  const LHandle<LResData> data = source.GetResource(kResType, key);
  if (!data) return false;
  platform::DecodedImage picture;
  if (!platform::DecodeImage(data->Bytes(), picture)) return true;  // found, but no picture
  const LPngHotSpot spot = ReadPngHotSpot(data->Bytes());
  m_image = platform::MakeCursorImage(picture, {spot.x, spot.y});
  return true;
}

void LResCursor::Set() const {
  if (m_image) {
    platform::SetCursorImage(*m_image);
  } else {
    platform::SetCursorShape(m_shape.value_or(platform::CursorShape::kArrow));
  }
}

void SetCursorObject(const LResCursor* cursor) {
  if (cursor) {
    cursor->Set();
  } else {
    platform::SetStdCursor(0);
  }
}
