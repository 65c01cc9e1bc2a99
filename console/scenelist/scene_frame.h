// The console's scene frame (layout "SCENEFRM"): a column header over a
// scroll frame holding the scene list. It holds the scene flags (the first
// scene-mix slot, numbers shown, single fade, wait and link shown) and hands
// them to the list; the header shows the columns those flags show, each
// title placed at its control in a scene row: the mix slot at the list's
// left edge, the number at the number edit, the name centred on the name
// edit, the delays and fades halfway between their up and down controls'
// left edges, the single fade at the up delay's place, wait and link at
// theirs. Titles are items 1 to 8 of the string list "SCENEFRM"; item 0
// names the undo step of a recorded scene, items 9 to 11 those of filling
// numbers, sorting by number and numbering by order.
// What the console window does with it: creates it with the window's
// console context, places it (its layout does the rest), passes the view
// flags through the four setters, wires the list's cue target
// (List().SetCueTarget), listens for "CPlomSceneList_Select" (a click on a
// scene), runs CreateScene and the numbering operations from its commands,
// and lines the crossfader frame's time edits up with Columns().
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/scenelist/scene_list.h"
#include "foundation/res/str_list_res.h"
#include "ui/frames/frame.h"
#include "ui/frames/scroll_frame.h"
#include "ui/headers/header_frame.h"

struct CConsoleContext;
struct LRecChange;

// Horizontal extents of a scene row's controls, in the scene frame's
// coordinates (a hidden control keeps its place).
struct SSceneColumns {
  struct Span {
    int32_t left = 0;
    int32_t right = 0;
  };
  std::array<Span, kSceneTimeCount> times;  // by SceneTime
  Span link;
};

class CSceneFrame final : public LFrame {
 public:
  static constexpr uint32_t kHeaderItems = 8;
  enum HeaderItem : uint32_t {
    kHdrMixSlot = 0,
    kHdrNumber,
    kHdrName,
    kHdrDelays,
    kHdrFades,
    kHdrFade,
    kHdrWait,
    kHdrLink,
  };
  // Items of "SCENEFRM" besides the titles (1 to 8).
  enum Text : uint32_t {
    kTxtCreate = 0,
    kTxtFillNumbers = 9,
    kTxtSortByNumber = 10,
    kTxtNumberByOrder = 11
  };

  // `parent` is also the owner; `context` must outlive the frame.
  CSceneFrame(LPane* parent, CConsoleContext* context);
  ~CSceneFrame() override;

  CPlomSceneList& List() noexcept { return m_list; }
  CHeaderFrame& Header() noexcept { return m_header; }
  LScrollFrame& Scroller() noexcept { return m_scroll; }

  // The scene flags; each does nothing for the present value.
  const SSceneViewFlags& Flags() const noexcept { return m_list.Flags(); }
  void SetMixSlot(uint16_t slot);
  void SetNumbersShown(bool shown);
  void SetSingleFade(bool single);
  void SetWaitAndLink(bool shown);

  SSceneColumns Columns();

  // A new scene from fader group `group` (0 or 1) after the selected row;
  // its row, or -1.
  int32_t CreateScene(uint32_t group);
  // Whole-list numbering, each one undo step.
  void FillNumbers();
  void SortByNumber();
  void NumberByOrder();

  void StateChanged(LPaneState state) override;

 protected:
  void AfterEngine(LLayoutScript& engine) override;

 private:
  static void OnState(void* context, LRecChange& change);
  void ApplyColumns();
  void PlaceHeader();
  // The prototype row laid out at the list's cell width; null without one.
  CCellFrame* MeasuringCell();

  CConsoleContext* const m_context;
  LStrListResRef m_texts;
  CHeaderFrame m_header;
  LScrollFrame m_scroll;
  CPlomSceneList m_list;
};
