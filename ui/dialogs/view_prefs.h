// The view preferences: the family and size the user chose for each of the
// four standard fonts (0 system, 1 user, 2 small system, 3 user fixed
// pitch; ui/draw/font.h), kept in a parameter list the application hands
// over (the settings field 'vwpr').
// Stored form: a sublist "fonts" holding one sublist per font, named by its
// number in decimal ("0" to "3"), with "fam" (the family name) and "pts"
// (the size in points, with at most 1 decimal, trailing zeros dropped). A font without a family is
// no choice: the standard font keeps its platform default.
// A change is announced: the font registry makes every font again, then
// "CViewPrefs_Changed" (origin the view preferences) goes to the frame of
// every window, newest first; frames answer with code 23 and lay out again.
// The one instance also answers the font registry's preferred-font query.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/runtime/message.h"
#include "platform/panels/font_panel.h"

class LRec;

class CViewPrefs final : public LHandler {
 public:
  static constexpr int32_t kFontCount = 4;
  static constexpr double kDefaultPoints = 12.0;  // a stored font without a size
  // The largest size kept: a damaged or hand-edited preferences file must
  // not blow every text up without bound.
  static constexpr double kMaxPoints = 288.0;
  static constexpr int kPointDecimals = 1;

  // The one instance, made on first use; from then on the font registry asks
  // it for the user's fonts.
  static CViewPrefs& Instance();

  // The list the preferences live in (null: none; nothing is read or
  // written). Announces the change. The list must outlive its use here: set
  // null before it goes.
  void SetStore(LRec* list);
  LRec* Store() const noexcept { return m_store; }

  // Font n's stored family and size ("pts" missing or not a number:
  // kDefaultPoints; capped at kMaxPoints) into `font`. False without a store or a stored entry for n, and when the
  // stored family is empty.
  bool GetFont(int32_t n, platform::PanelFont& font) const;
  // Stores font n's family and size (capped at kMaxPoints, rounded as
  // written) and announces it;
  // nothing without a store, or when both equal what is stored. An empty
  // family resets the font to its default.
  void SetFont(int32_t n, const platform::PanelFont& font);
  // Fonts are made again, and every window's frame hears of it.
  void Notify();

 private:
  CViewPrefs();
  ~CViewPrefs() override;

  LRec* m_store = nullptr;
};
