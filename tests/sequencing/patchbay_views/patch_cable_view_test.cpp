// The Patch bay's cable view, alone and in its frame in a headless window
// over a patch set whose owner holds the undo queue: the hit test, the cables
// drawn for the pairs, the hover shape, the click highlight the channel test
// follows, cable drags through the mouse (one undo step each), the tip, and
// the two jack lists scrolling together.
#include "sequencing/patchbay_views/patch_cable_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/drivers/patch_driver.h"
#include "foundation/records/undo_strm.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/headless/headless_loop.h"
#include "platform/headless/recording_draw_context.h"
#include "platform/system/clock.h"
#include "sequencing/patchbay/patch_set.h"
#include "sequencing/patchbay_views/patch_cable_frame.h"
#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/window_support.h"
#include "ui/draw/draw_context.h"
#include "ui/frames/frame.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace patch_cable_view_test {

namespace {

using platform::headless::DrawCall;
using platform::headless::RecordingDrawContext;
using Pairs = std::vector<SPatchPair>;

Pairs PairsOf(const CPatchSet& set) { return Pairs(set.Pairs().Span().begin(), set.Pairs().Span().end()); }

CPatchPairList ListOf(const Pairs& pairs) {
  CPatchPairList list;
  for (const SPatchPair& pair : pairs) list.AddPair(pair);
  return list;
}

// The strokes a draw made, as (from, to, colour).
std::vector<DrawCall> Strokes(const RecordingDrawContext& surface, platform::Color color) {
  std::vector<DrawCall> strokes;
  for (const DrawCall& call : surface.Calls()) {
    if (call.kind == DrawCall::Kind::kStroke && call.color == color) strokes.push_back(call);
  }
  return strokes;
}

const platform::Color kGrey = platform::Color::Rgb(102, 102, 102);
const platform::Color kRed = platform::Color::Rgb(192, 64, 64);

// A view 400 x 200 at the top left of a frame without a window: jack
// columns 20 pixels wide, input jacks at y 20, output jacks at y 180.
class BareView : public ::testing::Test {
 protected:
  BareView() { view.SetFrame({0, 0, 400, 200}); }

  window_support::WindowOwner owner;
  CPatchSet set;
  LFrame frame{&owner, nullptr};
  CPlomPatchCblVw view{&frame, &frame, set};
};

TEST_F(BareView, HitTestFindsJacksWithinTheirReachAndTheLongerOfTwoCables) {
  view.AddCable(2, 2);
  view.AddCable(2, 3);  // leaves input 2 beside the straight cable
  struct Case {
    CLPoint point;
    uint32_t state;
    int32_t input;
    int32_t output;
  };
  const Case cases[] = {
      {{10 + 7, 20}, CPlomPatchCblVw::kInputJack, 0, -1},   // 7 pixels from input 0
      {{10 + 8, 20}, CPlomPatchCblVw::kNone, -1, -1},       // 8 pixels: a miss
      {{10, 20 - 7}, CPlomPatchCblVw::kInputJack, 0, -1},
      {{10 + 5, 20 + 5}, CPlomPatchCblVw::kInputJack, 0, -1},  // 7.07, truncated to 7
      {{10 + 6, 20 + 6}, CPlomPatchCblVw::kNone, -1, -1},      // 8.49
      {{30 + 8, 180}, CPlomPatchCblVw::kOutputJack, -1, 1},   // 8 pixels from output 1
      {{30 + 9, 180}, CPlomPatchCblVw::kNone, -1, -1},
      {{30, 180 + 8}, CPlomPatchCblVw::kOutputJack, -1, 1},
      // Cables 2-2 and 2-3 both lie within 4 pixels: the longer wins.
      {{51, 40}, CPlomPatchCblVw::kCableUpper, 2, 3},
      // Lower down only the straight one is near; below the middle.
      {{50, 150}, CPlomPatchCblVw::kCableLower, 2, 2},
      {{50 + 4, 150}, CPlomPatchCblVw::kNone, -1, -1},  // 4 pixels from it: a miss
      {{250, 100}, CPlomPatchCblVw::kNone, -1, -1},     // no cable in column 12
  };
  for (const Case& each : cases) {
    const CPlomPatchCblVw::SHit hit = view.HitJackOrCable(each.point);
    EXPECT_EQ(hit.state, each.state) << each.point.x << ", " << each.point.y;
    EXPECT_EQ(hit.input, each.input) << each.point.x << ", " << each.point.y;
    EXPECT_EQ(hit.output, each.output) << each.point.x << ", " << each.point.y;
  }
}

TEST_F(BareView, HitTestFollowsTheScrolledRowsAndStopsAtChannel512) {
  view.SetFirstInput(508);
  view.SetFirstOutput(10);
  EXPECT_EQ(view.HitJackOrCable({30, 20}).input, 509);
  EXPECT_EQ(view.HitJackOrCable({70, 20}).input, 511);
  EXPECT_EQ(view.HitJackOrCable({90, 20}).state, CPlomPatchCblVw::kNone) << "no channel 513";
  EXPECT_EQ(view.HitJackOrCable({90, 180}).output, 14);
  // A cable is found by the columns its ends are shown in.
  view.AddCable(509, 11);
  EXPECT_EQ(view.HitJackOrCable({30, 100}).state, CPlomPatchCblVw::kCableLower) << "at the middle: the lower half";
  EXPECT_EQ(view.HitJackOrCable({30, 99}).input, 509);
}

TEST_F(BareView, TheTipStaysAwayFromTheNearerEdges) {
  // Headless text: 7 pixels a character, 14 a line; the tip adds 1 all round.
  CPatchTipPane tip(&frame, &frame);
  struct Case {
    CLPoint point;
    CLRect placed;
  };
  const Case cases[] = {
      {{10, 10}, {18, 18, 18 + 58, 18 + 16}},                 // top left: right and below
      {{300, 10}, {300 - 8 - 58, 18, 300 - 8, 18 + 16}},       // right half: to the left
      {{10, 150}, {18, 150 - 8 - 16, 18 + 58, 150 - 8}},       // lower half: above
      {{300, 150}, {234, 126, 292, 142}},
  };
  for (const Case& each : cases) {
    tip.Show(" 3 >> 7 ", each.point, view.Frame());
    EXPECT_EQ(tip.Frame(), each.placed) << each.point.x << ", " << each.point.y;
    EXPECT_TRUE(tip.IsVisible());
  }
  tip.Hide();
  EXPECT_FALSE(tip.IsVisible());
}

TEST_F(BareView, CablesStayUniqueAndSortedBySpan) {
  view.AddCable(0, 9);
  view.AddCable(4, 4);
  view.AddCable(3, 1);
  view.AddCable(4, 4);
  view.AddCable(-1, 4);   // a pair without an output
  view.AddCable(2, 512);  // past the last channel
  using Cable = CPlomPatchCblVw::SCable;
  EXPECT_EQ(view.Cables(), (std::vector<Cable>{{4, 4}, {3, 1}, {0, 9}}));
  view.RemoveCable(3, 1);
  EXPECT_EQ(view.Cables(), (std::vector<Cable>{{4, 4}, {0, 9}}));
}

// The cable frame in a window (the application's layouts and picture), its
// patch set edited with the owner's undo queue as the editor's.
class CableFrame : public window_support::WindowTest {
 protected:
  class Root : public CUIRootHandler {
   public:
    LMessage Handle(const LMessage& in) override {
      if (undo.AnswerFind(in)) return LMessage::Empty();
      return CUIRootHandler::Handle(in);
    }
    CUndoBuffer undo{1024 * 1024};
  };

  CableFrame() { layout_support::UseAppResources(); }

  void SetUp() override {
    window->SetBounds({100, 100, 100 + 640, 100 + 320});
    window->SelectWindow();
    frame = std::make_unique<CPatchCblFrame>(window.get(), set, &root);
    frame->SetFrame({0, 0, 640, 320});
    frame->Relayout();
  }
  void TearDown() override {
    frame.reset();
    window.reset();
    WindowTest::TearDown();
  }

  CPlomPatchCblVw& View() { return frame->View(); }

  // A point of the view's drawing coordinates, global.
  LMousePoint Global(CLPoint local) {
    const CLPoint origin = View().GlobalToLocal({0, 0});
    return {local.x - origin.x, local.y - origin.y};
  }
  void Cursor(CLPoint local) {
    mouse.Update(nullptr, Global(local), 0);
    window_support::Headless(*window).Report(platform::WindowEvent::kCursor);
  }
  void Press(CLPoint local, uint32_t flags = 0) {
    mouse.Update(nullptr, Global(local), flags);
    window_support::Headless(*window).Report(platform::WindowEvent::kClick);
  }
  void MoveTo(CLPoint local, uint32_t flags = 0) {
    mouse.Update(nullptr, Global(local), flags);
    if (mouse.Capture()) LMessage(LMouse_Move, &mouse, mouse.Capture()).Send();
  }
  void Release(CLPoint local, uint32_t flags = 0) {
    mouse.Update(nullptr, Global(local), flags);
    if (mouse.Capture()) LMessage(LMouse_Release, &mouse, mouse.Capture()).Send();
    mouse.SetCapture(nullptr);
  }
  void Drag(CLPoint from, CLPoint to, uint32_t flags = 0) {
    Press(from, flags);
    MoveTo({(from.x + to.x) / 2, (from.y + to.y) / 2}, flags);
    MoveTo(to, flags);
    Release(to, flags);
  }
  void Turn(uint64_t ms = 0) {
    clock.Advance(ms);
    events.RunOnce(0);
  }
  // A point on a straight cable's line in the lower half, clear of its
  // output jack: picks up its output end.
  CLPoint LowerCablePoint(int32_t channel_index) {
    const CLPoint out = View().OutputJack(channel_index);
    return {out.x, out.y - 12};
  }

  // Draws the view with everything as the update area.
  void DrawView(RecordingDrawContext& surface) {
    LDrawContext context(&surface, CLRegion::Create(View().Frame()));
    View().Draw(context);
  }

  platform::ManualClock clock{1000};
  platform::headless::HeadlessLoop events;
  Root root;
  CMainLoopBase loop{&root, events};
  LMouseState mouse;
  CPatchSet set;
  std::unique_ptr<LFrame> window =
      std::make_unique<LFrame>(&root, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  std::unique_ptr<CPatchCblFrame> frame;
};

TEST_F(CableFrame, AFreshPatchShowsStraightGreyCablesAndAPairARedOne) {
  ASSERT_GT(View().Pitch(), 1);
  ASSERT_GT(View().Frame().Height(), 20) << "the view lies between the two lists";
  EXPECT_EQ(View().Cables().size(), 512u);
  RecordingDrawContext surface;
  DrawView(surface);
  const std::vector<DrawCall> grey = Strokes(surface, kGrey);
  const auto visible = static_cast<size_t>(View().Frame().Width() / View().Pitch());
  EXPECT_GE(grey.size(), visible) << "one grey line for each visible straight cable";
  EXPECT_LE(grey.size(), visible + 1);
  EXPECT_TRUE(Strokes(surface, kRed).empty());
  // Each is drawn from its input jack down to its output jack, both rows a
  // pixel up.
  const auto third = std::find_if(grey.begin(), grey.end(), [&](const DrawCall& call) {
    return call.from == platform::Point{View().InputJack(3).x, View().InputJack(3).y - 1};
  });
  ASSERT_NE(third, grey.end());
  EXPECT_EQ(third->to, (platform::Point{View().OutputJack(3).x, View().OutputJack(3).y - 1}));
  // The rows line up with the middles of the lists' jack pictures, also
  // after the lists drew cells (the prototype moved onto them) and the frame
  // laid out again.
  frame->Inputs().PrepareCellAt({7, 0});
  frame->Outputs().PrepareCellAt({7, 0});
  frame->Relayout();
  for (CPlomPatchCblList* list : {&frame->Inputs(), &frame->Outputs()}) {
    const CCellListPane::CellRef cell(*list, {5, 0}, false);
    ASSERT_TRUE(cell.IsLive());
    auto* shown = static_cast<CPatchBayCell*>(cell.Frame());
    const LScrollFrame& scroll = list->IsOutputSide() ? frame->OutputScroll() : frame->InputScroll();
    const CLRect jack = cell.ToListRect(shown->Jack().Frame());
    const int32_t middle = static_cast<int32_t>(scroll.Frame().top + jack.top + jack.Height() / 2);
    EXPECT_EQ((list->IsOutputSide() ? View().OutputJack(5) : View().InputJack(5)).y, middle);
    const CLRect number = cell.ToListRect(shown->Number().Frame());
    if (list->IsOutputSide()) {
      EXPECT_EQ(View().Frame().bottom, scroll.Frame().top + number.top) << "the view ends above the output numbers";
    } else {
      EXPECT_EQ(View().Frame().top, scroll.Frame().top + number.bottom) << "the view begins below the input numbers";
    }
  }

  set.Assign(nullptr, ListOf({{3, 7}}));
  Turn();  // the frame rebuilds its cables on the next turn
  EXPECT_FALSE(View().HasCable(2, 2));
  EXPECT_TRUE(View().HasCable(2, 6));
  EXPECT_TRUE(View().HasCable(6, 6)) << "output 7's own input still passes";
  surface.ClearCalls();
  DrawView(surface);
  const std::vector<DrawCall> red = Strokes(surface, kRed);
  ASSERT_EQ(red.size(), 1u);
  EXPECT_EQ(red[0].from.x, View().InputJack(2).x);
  EXPECT_EQ(red[0].to.x, View().OutputJack(6).x);
  EXPECT_EQ(Strokes(surface, platform::Color::Rgb(255, 192, 192)).size(), 1u) << "its light edge";
}

TEST_F(CableFrame, HoveringAJackFillsItsCircleInDifferenceModeAndHighlightsIt) {
  const CLPoint jack = View().InputJack(4);
  Cursor({jack.x + 3, jack.y});
  EXPECT_EQ(View().HoverState(), CPlomPatchCblVw::kInputJack);
  EXPECT_TRUE(set.IsHoverHighlight());
  EXPECT_EQ(set.HighlightChannel(), 5);
  EXPECT_EQ(set.HighlightSide(), CPatchSet::kInputSide);
  RecordingDrawContext surface;
  DrawView(surface);
  ASSERT_FALSE(surface.Calls().empty());
  const DrawCall& shape = surface.Calls().back();
  EXPECT_EQ(shape.kind, DrawCall::Kind::kPath) << "drawn over the cables";
  EXPECT_EQ(shape.blend, platform::BlendMode::kDifference);
  EXPECT_EQ(shape.color, platform::Color::Rgb(255, 255, 255));
  ASSERT_EQ(shape.path.size(), 1u);
  EXPECT_EQ(shape.path[0].rect, (platform::Rect{jack.x - 7, jack.y - 7, jack.x + 8, jack.y + 8}));

  // Over a cable: its band and the circle of the nearer jack.
  Cursor(LowerCablePoint(4));
  EXPECT_EQ(View().HoverState(), CPlomPatchCblVw::kCableLower);
  EXPECT_EQ(set.HighlightSide(), CPatchSet::kOutputSide);
  surface.ClearCalls();
  DrawView(surface);
  EXPECT_EQ(surface.Calls().back().path.size(), 8u) << "a hexagon (move, 5 lines, close) and a circle";

  // Half a column beside the straight cables: nothing.
  Cursor({jack.x + View().Pitch() / 2, (View().Frame().top + View().Frame().bottom) / 2});
  EXPECT_EQ(View().HoverState(), CPlomPatchCblVw::kNone);
  EXPECT_FALSE(set.IsHoverHighlight());
}

TEST_F(CableFrame, DraggingTheOutputEndOfAStraightCableRepatchesItAsOneUndoStep) {
  Drag(LowerCablePoint(4), View().OutputJack(8));
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 9}}));
  Turn();
  EXPECT_TRUE(View().HasCable(4, 8));
  EXPECT_FALSE(View().HasCable(4, 4));
  EXPECT_EQ(root.undo.UndoCount(), 1u);
  ASSERT_TRUE(root.undo.Replay(false));
  EXPECT_EQ(PairsOf(set), Pairs{}) << "undo gives the straight cable back";
  Turn();
  EXPECT_TRUE(View().HasCable(4, 4));
  EXPECT_FALSE(View().HasCable(4, 8));
  ASSERT_TRUE(root.undo.Replay(true));
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 9}}));
}

TEST_F(CableFrame, DragsFromJacksIntoSpaceAndOntoTheSameJack) {
  // From input jack 5 onto output 9: the straight path stays.
  Drag(View().InputJack(4), View().OutputJack(8));
  EXPECT_EQ(PairsOf(set), (Pairs{{5, 5}, {5, 9}}));
  Turn();
  // The output end of cable 5-9 dropped between the rows: input 5 keeps 5.
  const CLPoint in = View().InputJack(4);
  const CLPoint out = View().OutputJack(8);
  Drag({(in.x + 3 * out.x) / 4, (in.y + 3 * out.y) / 4}, {out.x + 200, (in.y + out.y) / 2});
  EXPECT_EQ(PairsOf(set), Pairs{});
  EXPECT_EQ(root.undo.UndoCount(), 2u);
  // A click without a move, and a drag back onto where it began, change
  // nothing and record nothing.
  Press(View().OutputJack(3));
  Release(View().OutputJack(3));
  Drag(LowerCablePoint(2), View().OutputJack(2));
  EXPECT_EQ(root.undo.UndoCount(), 2u);
  EXPECT_EQ(PairsOf(set), Pairs{});
}

TEST_F(CableFrame, SelectedInputsFollowADragShiftedOrWithControlOntoTheSameOutput) {
  const uint16_t inputs[] = {1, 2, 3};
  frame->SelectChannels(true, inputs);
  Drag(LowerCablePoint(0), View().OutputJack(10));
  EXPECT_EQ(PairsOf(set), (Pairs{{1, 11}, {2, 12}, {3, 13}}));
  ASSERT_TRUE(root.undo.Replay(false));
  Turn();
  EXPECT_EQ(root.undo.UndoCount(), 0u) << "the whole group was one step";
  Drag(LowerCablePoint(0), View().OutputJack(10), kModifierControl);
  EXPECT_EQ(PairsOf(set), (Pairs{{1, 11}, {2, 11}, {3, 11}}));
}

TEST_F(CableFrame, ClickingAJackHighlightsItsChannelUntilTheRelease) {
  Press(View().InputJack(6));
  EXPECT_TRUE(set.IsClickHighlight());
  EXPECT_EQ(set.HighlightSide(), CPatchSet::kInputSide);
  EXPECT_EQ(set.HighlightChannel(), 7);
  EXPECT_EQ(mouse.Capture(), &View());
  Release(View().InputJack(6));
  EXPECT_FALSE(set.IsClickHighlight());
  // An output jack, and a cable (by its output).
  Press(View().OutputJack(9));
  EXPECT_EQ(set.HighlightSide(), CPatchSet::kOutputSide);
  EXPECT_EQ(set.HighlightChannel(), 10);
  Release(View().OutputJack(9));
  Press(LowerCablePoint(11));
  EXPECT_EQ(set.HighlightChannel(), 12);
  Release(LowerCablePoint(11));
  EXPECT_TRUE(View().HasCable(11, 11)) << "a cable picked up and put down is back";
  EXPECT_FALSE(set.IsClickHighlight());
}

// The channel test as the Patch bay window runs it: while the test is on,
// the click highlight is the test channel, on the side the view gave it,
// with the solo and blink options copied into the driver. Clicking input
// jack 7 must drive what channel 7 feeds, not channel 7 itself.
// Stands in for the window's part of the channel test.
struct TestRelay {
  TestRelay(CPatchSet& set, CPBayDriver& driver) : set(set), driver(driver) {
    set.AddListener(this, &TestRelay::OnChange);
  }
  ~TestRelay() { set.RemoveListener(this, &TestRelay::OnChange); }
  void Update() {
    driver.SetSolo(solo);
    driver.SetBlink(blink);
    driver.SetHighlight(set.HighlightSide() == CPatchSet::kInputSide,
                        set.IsClickHighlight() ? set.HighlightChannel() : 0);
  }
  static void OnChange(void* context, uint32_t kind, uint32_t /*index*/) {
    if (kind == CPatchSet::kHighlightChanged) static_cast<TestRelay*>(context)->Update();
  }

  CPatchSet& set;
  CPBayDriver& driver;
  bool solo = false;
  bool blink = false;
};

TEST_F(CableFrame, ClickingInputJack7DrivesItsDestinationsToFullWithSoloAndBlink) {
  engine_test::ManualHost host;
  CPBayDriver driver(nullptr, &host);
  engine_test::Chain chain(host, driver);
  TestRelay relay(set, driver);
  set.Assign(nullptr, ListOf({{7, 11}, {7, 12}}));
  ASSERT_TRUE(driver.SetPatches(set.Pairs().Span()));
  Turn();
  const auto send = [&chain] {
    chain.source.Send(std::vector<uint8_t>(16, 10));
    return chain.sink.Last().slots;
  };
  const auto click_jack_7 = [&] {
    Release(View().InputJack(6));
    Press(View().InputJack(6));
  };

  Press(View().InputJack(6));
  std::vector<uint8_t> out = send();
  EXPECT_EQ(out[10], 255);
  EXPECT_EQ(out[11], 255);
  EXPECT_EQ(out[6], 0) << "channel 7 itself is patched away";
  EXPECT_EQ(out[2], 10);

  relay.solo = true;
  click_jack_7();
  out = send();
  EXPECT_EQ(out[10], 255);
  EXPECT_EQ(out[2], 0) << "solo: every other channel dark";

  relay.blink = true;
  click_jack_7();
  host.Advance(250);
  EXPECT_EQ(send()[11], 255) << "on for the first half second";
  host.Advance(500);
  EXPECT_EQ(send()[11], 0) << "off for the second";
  host.Advance(500);
  EXPECT_EQ(send()[11], 255);

  relay.blink = false;
  relay.solo = false;
  Release(View().InputJack(6));
  out = send();
  EXPECT_EQ(out[10], 10) << "the release ends the test";
  EXPECT_EQ(out[2], 10);
}

TEST_F(CableFrame, ACableTipAppearsAfterAShortHover) {
  set.Assign(nullptr, ListOf({{3, 7}}));
  Turn();
  const CLPoint in = View().InputJack(2);
  const CLPoint out = View().OutputJack(6);
  Cursor({(in.x + 3 * out.x) / 4, (in.y + 3 * out.y) / 4});
  ASSERT_EQ(View().HoverState(), CPlomPatchCblVw::kCableLower);
  Turn(CPlomPatchCblVw::kTipDelayMs - 1);
  EXPECT_FALSE(View().Tip().IsVisible());
  Turn(1);
  EXPECT_TRUE(View().Tip().IsVisible());
  EXPECT_EQ(View().Tip().Text(), " 3 >> 7 ");
  Cursor({View().InputJack(12).x + View().Pitch() / 2, in.y + 30});
  EXPECT_EQ(View().HoverState(), CPlomPatchCblVw::kNone);
  EXPECT_FALSE(View().Tip().IsVisible());
}

TEST_F(CableFrame, NamesWidenBothListsAndAreEditedOnTheOutputsAsOneUndoStep) {
  const int32_t narrow = frame->Outputs().CellWidth();
  set.SetName(nullptr, 4, "Wash", false);
  frame->SetShowNames(true);
  EXPECT_GT(frame->Outputs().CellWidth(), narrow);
  EXPECT_EQ(frame->Inputs().CellWidth(), frame->Outputs().CellWidth()) << "the columns stay in line";
  EXPECT_EQ(View().Pitch(), frame->Outputs().CellWidth());
  EXPECT_GT(frame->Outputs().CellHeight(), frame->Inputs().CellHeight()) << "only the outputs show a name field";
  auto* shown = static_cast<CPatchBayCell*>(frame->Outputs().PrepareCellAt({4, 0}));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Name().GetText(), "Wash");
  EXPECT_TRUE(shown->Name().IsVisible());
  EXPECT_FALSE(static_cast<CPatchBayCell*>(frame->Inputs().PrepareCellAt({4, 0}))->Name().IsVisible());

  // Typing into channel 7's name field: every change is a name edit of the
  // set, one undo step for the run; at most 11 characters are kept.
  const CCellListPane::CellRef cell(frame->Outputs(), {6, 0}, false);
  ASSERT_TRUE(cell.IsLive());
  auto& field = static_cast<CPatchBayCell*>(cell.Frame())->Name();
  for (const char* typed : {"Fr", "Front", "Front left wash"}) {
    field.SetText(typed);
    LMessage(LEditText_Change, &field, cell.Frame()).Send();
  }
  EXPECT_EQ(set.ChannelName(6).ToString(), "Front left ");
  EXPECT_EQ(root.undo.UndoCount(), 1u);
  ASSERT_TRUE(root.undo.Replay(false));
  EXPECT_EQ(set.ChannelName(6).ToString(), "");

  // A name changed elsewhere shows in its cell at once.
  set.SetName(nullptr, 4, "Spot", false);
  EXPECT_EQ(static_cast<CPatchBayCell*>(frame->Outputs().PrepareCellAt({4, 0}))->Name().GetText(), "Spot");

  frame->SetShowNames(false);
  EXPECT_EQ(frame->Outputs().CellWidth(), narrow);
  EXPECT_EQ(View().Pitch(), narrow);
}

TEST_F(CableFrame, ADragNearAnEdgeScrollsTheRowOfTheMovingEnd) {
  // The output end of cable 1-1 held at the right edge.
  Press(LowerCablePoint(0));
  const CLRect area = View().Frame();
  MoveTo({area.right - 2, (area.top + area.bottom) / 2});
  Turn(1000);  // past the key-repeat delay
  EXPECT_GT(frame->Outputs().FirstColumn(), 0);
  EXPECT_EQ(frame->Inputs().FirstColumn(), frame->Outputs().FirstColumn()) << "not divided: both move";
  Release({area.right - 2, (area.top + area.bottom) / 2});
  const int32_t reached = frame->Outputs().FirstColumn();
  Turn(1000);
  EXPECT_EQ(frame->Outputs().FirstColumn(), reached) << "the release stops it";

  // Divided, only the moving end's row scrolls: the input end of a cable
  // held at the left edge scrolls the inputs back.
  frame->SetDivide(true);
  const CLPoint in = View().InputJack(reached + 2);
  Press({in.x, in.y + 14});  // the upper half of straight cable reached + 2
  MoveTo({area.left + 1, (area.top + area.bottom) / 2});
  Turn(1000);
  EXPECT_LT(frame->Inputs().FirstColumn(), reached);
  EXPECT_EQ(frame->Outputs().FirstColumn(), reached);
  Release({area.left + 1, (area.top + area.bottom) / 2});
}

TEST_F(CableFrame, SelectionsFollowTheCommandLineAndAClickInOneListClearsTheOther) {
  const uint16_t outputs[] = {300, 301, 0, 900};  // 0 and 900 name no channel
  frame->SelectChannels(false, outputs);
  EXPECT_TRUE(frame->Outputs().Selection().Contains({299, 0}));
  EXPECT_TRUE(frame->Outputs().Selection().Contains({300, 0}));
  EXPECT_FALSE(frame->Outputs().Selection().Contains({301, 0}));
  EXPECT_LE(frame->Outputs().FirstColumn(), 299);
  EXPECT_GT(frame->Outputs().FirstColumn() + frame->Outputs().FullColumns(), 299) << "scrolled into view";

  // A click on an input number selects it there and clears the outputs.
  const CLRect cell = frame->Inputs().CellRect({frame->Inputs().FirstColumn() + 1, 0});
  const CLPoint origin = frame->Inputs().GlobalToLocal({0, 0});
  mouse.Update(nullptr, {cell.left + 4 - origin.x, cell.top + 4 - origin.y}, 0);
  window_support::Headless(*window).Report(platform::WindowEvent::kClick);
  Release(View().InputJack(0));
  EXPECT_FALSE(frame->Inputs().Selection().IsNull());
  EXPECT_TRUE(frame->Outputs().Selection().IsNull());

  // A click on the frame itself (beside the divide box) clears both.
  frame->SelectChannels(false, outputs);
  const CLPoint corner = frame->GlobalToLocal({0, 0});
  mouse.Update(nullptr, {frame->Frame().right - 10 - corner.x, frame->Frame().bottom - 4 - corner.y}, 0);
  window_support::Headless(*window).Report(platform::WindowEvent::kClick);
  EXPECT_TRUE(frame->Inputs().Selection().IsNull());
  EXPECT_TRUE(frame->Outputs().Selection().IsNull());
}

TEST_F(CableFrame, WithDivideOffScrollingEitherListScrollsBoth) {
  frame->ScrollListTo(true, 40);
  EXPECT_EQ(frame->Inputs().FirstColumn(), 40);
  EXPECT_EQ(frame->Outputs().FirstColumn(), 40);
  EXPECT_EQ(View().FirstInput(), 40);
  EXPECT_EQ(View().FirstOutput(), 40);
  frame->ScrollListTo(false, 100);
  EXPECT_EQ(frame->Inputs().FirstColumn(), 100);

  frame->SetDivide(true);
  frame->ScrollListTo(false, 7);
  EXPECT_EQ(frame->Inputs().FirstColumn(), 100);
  EXPECT_EQ(View().FirstOutput(), 7);
  // Dividing off brings the outputs back under the inputs.
  frame->SetDivide(false);
  EXPECT_EQ(frame->Outputs().FirstColumn(), 100);
  // Scrolling never shows past channel 512.
  frame->ScrollListTo(true, 600);
  EXPECT_EQ(frame->Inputs().FirstColumn(), 512 - frame->Inputs().FullColumns());
}

}  // namespace

}  // namespace patch_cable_view_test
