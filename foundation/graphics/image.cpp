#include "foundation/graphics/image.h"

namespace {

class NullImage final : public LImage {
 public:
  bool IsValid() const override { return false; }
  int32_t Width() const override { return 0; }
  int32_t Height() const override { return 0; }
  const uint8_t* Pixels() const override { return nullptr; }

 private:
  void Destroy() override {}  // lives until the process ends
};

}  // namespace

LImage* LImage::Null() {
  // Never destroyed, so that handles released during the program's exit
  // (statics destroyed after it) still find a live object.
  static NullImage* const null_image = [] {
    auto* image = new NullImage;
    image->Retain();
    return image;
  }();
  return null_image;
}

void LImage::SetChecked(LHandle<LImage>& handle, LImage* image) {
  if (image == nullptr || !image->IsValid()) {
    // A new image that is refused goes now, as a handle taking it would have.
    if (image != nullptr && image->RefCount() == 0) {
      image->Retain();
      image->Release();
    }
    handle.Assign(Null());
    return;
  }
  handle.Assign(image);
}
