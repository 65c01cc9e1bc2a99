// The simple-panes scene that quorvane-shot grabs ("simplepanes") and the
// separator pane's offscreen test compares with its PNG: in a 240 x 120
// window, a text pane, an image pane fitting a 100 x 50 picture (left half
// red, right half blue) into 40 x 40, a separator line across the window, and
// a red border around a picture pane filling it with the same picture.
// Header only, so that the test tool and the test build the same panes.
#pragma once

#include <memory>

#include "ui/draw/bitmap.h"
#include "ui/draw/fill_rect.h"
#include "ui/frames/frame.h"
#include "ui/panes/border_pane.h"
#include "ui/panes/image_pane.h"
#include "ui/panes/picture_pane.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"

namespace simple_panes_scene {

inline constexpr int32_t kWidth = 240;
inline constexpr int32_t kHeight = 120;

inline LHandle<LImage> HalfRedHalfBlue() {
  LHandle<LBitmap> bitmap;
  LBitmap::CreateOpaque(bitmap, 100, 50);
  LBitmapContext context(bitmap);
  LFillRect({0, 0, 50, 50}, LColorSpec::FromRGB(255, 0, 0)).Draw(context);
  LFillRect({50, 0, 100, 50}, LColorSpec::FromRGB(0, 0, 255)).Draw(context);
  return bitmap;
}

// The panes, built in `window` (a window frame); they must go before it.
struct Scene {
  explicit Scene(LFrame& window)
      : text(&window, &window),
        image(&window, &window),
        separator(&window),
        border(&window, &window),
        picture(&window, &window) {
    const LHandle<LImage> picture_data = HalfRedHalfBlue();
    text.SetFrame({10, 10, 110, 30});
    text.SetText("Dimmer 1");
    image.SetFrame({130, 10, 170, 50});
    image.SetPlacement(LImagePane::kFitCentred);
    image.SetImage(picture_data);
    separator.SetFrame({10, 59, 230, 61});
    border.SetFrame({10, 70, 112, 112});
    border.SetColor(LColorSpec::FromRGB(255, 0, 0));
    picture.SetFrame({11, 71, 111, 111});
    picture.SetFitMode(LPicturePane::kFit);
    picture.SetPicture(picture_data);
  }

  LTextPane text;
  LImagePane image;
  CSeparatorPane separator;
  LBorderPane border;
  LPicturePane picture;
};

}  // namespace simple_panes_scene
