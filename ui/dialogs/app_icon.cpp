#include "ui/dialogs/app_icon.h"

#include "ui/draw/picture.h"

LHandle<LImage> AppPicture() { return LHandle<LImage>(new LPngImage(LResKey(kAppPictureName))); }
