// The captions of the cue list's columns, in the corner where the cue sheet's
// scroll frame meets its target header: "Time" (time mode only), "Key",
// "Number" (while cue numbers are in use) and "Name" (string list
// "CSCUEHDR", in that order), each over its field of the list's cells as
// they are laid out. A frame of its own, which draws the captions and
// redraws them when they move, show or hide. Clicks go through to the
// scroll frame.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "ui/frames/frame.h"
#include "ui/panes/text_pane.h"

class CCsCueList;

inline constexpr char kCueHeaderStrings[] = "CSCUEHDR";

class CCsCueHeader final : public LFrame {
 public:
  enum Caption : uint32_t { kTime = 0, kKey = 1, kNumber = 2, kName = 3, kCaptions = 4 };

  // `parent` (the scroll frame) is also the owner; `list` outlives the pane.
  CCsCueHeader(LPane* parent, CCsCueList& list);
  ~CCsCueHeader() override;

  // Over the fields of the list's cells as laid out now; the time and
  // number captions show with their fields.
  void Place();
  LTextPane& CaptionPane(Caption caption) noexcept { return m_captions[caption]; }

  void FrameChanged(const CLRect& old_frame) override;
  LPane* HitTest(CLPoint) override { return nullptr; }

 private:
  CCsCueList& m_list;
  std::array<LTextPane, kCaptions> m_captions;
};
