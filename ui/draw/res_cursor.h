// Cursors from picture resources: the 'TPNG' resource of a name, decoded,
// with the hot spot its private 'hsPT' chunk holds ((0, 0) without one,
// clamped into the picture). When no picture of that name exists or it does
// not decode, the name may still be one of the platform's standard cursors
// ("resizeLeftRightCursor" and the like, platform/input/cursor.h); otherwise the
// cursor is not valid, and its users fall back to the arrow.
// Owners make a cursor once and keep it; it is shared by handle.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/containers/handle.h"
#include "foundation/four_cc.h"
#include "foundation/res/res_chain.h"
#include "platform/input/cursor.h"

class LResCursor final : public LHandleData, private LResLoader {
 public:
  static constexpr uint32_t kResType = FourCC("TPNG");

  // Loads through `source`, or the default resource chain when null.
  explicit LResCursor(const LResKey& name, LResSource* source = nullptr);

  bool IsValid() const noexcept { return m_image || m_shape; }
  // Makes it the current cursor; the arrow when it is not valid.
  void Set() const;
  // The picture cursor, when it was made from a picture.
  const platform::CursorImage* Image() const noexcept { return m_image.get(); }

 private:
  bool Load(LResSource& source, const LResKey& key) override;

  std::unique_ptr<platform::CursorImage> m_image;
  std::optional<platform::CursorShape> m_shape;
};

// Sets `cursor` when there is a valid one, else the arrow.
void SetCursorObject(const LResCursor* cursor);
