#include "ui/draw/path.h"

#include <algorithm>

namespace {

using Kind = platform::PathElement::Kind;

}  // namespace

void LPath::Create(LHandle<LPath>& path) { path = LHandle<LPath>(new LPath); }

void LPath::MoveTo(const LHandle<LPath>& path, CLPoint point) {
  if (path) path->m_elements.push_back({Kind::kMoveTo, ToPlatform(point), {}});
}

void LPath::LineTo(const LHandle<LPath>& path, CLPoint point) {
  if (path) path->m_elements.push_back({Kind::kLineTo, ToPlatform(point), {}});
}

void LPath::Close(const LHandle<LPath>& path) {
  if (path) path->m_elements.push_back({Kind::kClose, {}, {}});
}

void LPath::AddEllipseInRect(const LHandle<LPath>& path, const CLRect& rect) {
  if (path) path->m_elements.push_back({Kind::kEllipse, {}, ToPlatform(rect)});
}

void LPath::AddPath(const LHandle<LPath>& path, const LHandle<LPath>& other) {
  if (!path || !other) return;
  const std::vector<platform::PathElement> added = other->m_elements;  // may be the same path
  path->m_elements.insert(path->m_elements.end(), added.begin(), added.end());
}

CLRect LPath::Bounds(const LHandle<LPath>& path) {
  if (!path) return {};
  bool any = false;
  CLRect bounds;
  const auto take = [&](const CLRect& part) {
    if (!any) {
      bounds = part;
      any = true;
      return;
    }
    bounds = {std::min(bounds.left, part.left), std::min(bounds.top, part.top),
              std::max(bounds.right, part.right), std::max(bounds.bottom, part.bottom)};
  };
  for (const platform::PathElement& element : path->m_elements) {
    switch (element.kind) {
      case Kind::kMoveTo:
      case Kind::kLineTo:
        take({element.point.x, element.point.y, element.point.x, element.point.y});
        break;
      case Kind::kEllipse:
        take(FromPlatform(element.rect));
        break;
      case Kind::kClose: break;
    }
  }
  return bounds;
}

CLRegion LPath::BoundsRegion(const LHandle<LPath>& path) {
  const CLRect bounds = Bounds(path);
  if (bounds.IsEmpty()) return {};
  return CLRegion::Create(bounds);
}

void LPath::Fill(const LHandle<LPath>& path, LDrawContext& context, const LColor* color,
                 uint32_t draw_mode) {
  if (path) context.FillPath(path->m_elements, color, draw_mode);
}
