#include "ui/draw/image_file.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/files/location.h"

namespace {

// The whole file, or nothing when it cannot be read or is too large.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
  const int descriptor = OpenDataFile(path, false);
  if (descriptor < 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t block[65536];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(descriptor, block, sizeof block);
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    if (bytes.size() + size_t(got) > LImageFile::kMaxFileBytes) {
      ok = false;
      break;
    }
    bytes.insert(bytes.end(), block, block + got);
  }
  ::close(descriptor);
  if (!ok) return std::nullopt;
  return bytes;
}

}  // namespace

bool LImageFile::Open(const LStr& location) {
  m_image = {};
  const std::optional<std::string> path = LocationToPath(location);
  if (!path) return false;
  const std::optional<std::vector<uint8_t>> bytes = ReadFile(*path);
  if (!bytes) return false;
  return platform::DecodeImage(*bytes, m_image);
}

CLRect LImageFile::ScaledPlace(int32_t image_width, int32_t image_height, int32_t width,
                               int32_t height, bool keep_aspect) noexcept {
  CLRect place{0, 0, width, height};
  if (!keep_aspect || image_width <= 0 || image_height <= 0) return place;
  const int64_t across = int64_t{height} * image_width;  // h * iw
  const int64_t down = int64_t{width} * image_height;    // w * ih
  if (across <= down) {
    const int32_t fitted = static_cast<int32_t>(across / image_height);
    place.left = (width - fitted) / 2;
    place.right = place.left + fitted;
  } else {
    const int32_t fitted = static_cast<int32_t>(down / image_width);
    place.top = (height - fitted) / 2;
    place.bottom = place.top + fitted;
  }
  return place;
}

LHandle<LBitmap> LImageFile::MakeScaled(int32_t width, int32_t height, bool keep_aspect,
                                        bool with_alpha) const {
  LHandle<LBitmap> bitmap;
  if (!IsOpen()) return bitmap;
  LBitmap::Create(bitmap, width, height, 32, false, with_alpha ? LBitmap::kWithAlpha : 0);
  if (!LBitmap::IsValid(bitmap)) return LHandle<LBitmap>();
  platform::PixelBuffer image;
  image.pixels = const_cast<uint8_t*>(m_image.pixels.data());  // read only while drawn
  image.width = m_image.width;
  image.height = m_image.height;
  image.bytes_per_row = m_image.width * 4;
  {
    LBitmapContext context(bitmap);
    if (platform::DrawContext* surface = context.Target()) {
      surface->DrawImage(image, ToPlatform(ScaledPlace(m_image.width, m_image.height, width, height,
                                                       keep_aspect)),
                         platform::BlendMode::kNormal, platform::ImageQuality::kDefault);
    }
  }
  return bitmap;
}

void LImageFile::MakePicture(LHandle<LImage>& picture, int32_t width, int32_t height) const {
  const LHandle<LBitmap> bitmap = MakeScaled(width, height, true, true);
  LImage::SetChecked(picture, bitmap.Get());
}
