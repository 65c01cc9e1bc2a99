// Headless cursor: no pointer to shape; the shape is only remembered.
#include "platform/cursor.h"

namespace platform {
namespace {

CursorShape g_shape = CursorShape::kArrow;

}  // namespace

void SetCursorShape(CursorShape shape) { g_shape = shape; }

CursorShape CurrentCursorShape() { return g_shape; }

}  // namespace platform
