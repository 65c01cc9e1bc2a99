// The application's icon as the standard dialogs show it: the 'TPNG'
// picture "APP" (48 x 48), read from the resource chain.
// Main thread only.
#pragma once

#include "foundation/containers/handle.h"
#include "foundation/graphics/image.h"

inline constexpr char kAppPictureName[] = "APP";

// A new image of "APP"; an invalid one (nothing drawn) when it is missing.
LHandle<LImage> AppPicture();
