/*
 * Draws the patch as cables between a row of input jacks and a row of output jacks, and turns
 * cable drags into edits of the shared CPatchSet. Changes in the set arrive through OnSetChange,
 * which defers one RebuildCables; a finished drag goes through ApplyDrag, which edits a copy of
 * the pairs and assigns it back. The two lists scroll together unless the divide box is checked,
 * and Handle passes their moves on to the cable view. PlaceView follows each layout pass and lines
 * the cables up with the jacks.
 */
#include "sequencing/patchbay_views/patch_cable_frame.h"

#include <algorithm>

#include "foundation/runtime/mouse_state.h"
#include "sequencing/patchbay/patch_set.h"
#include "sequencing/patchbay_views/patch_cable_edit.h"
#include "ui/layout/layout_script.h"

namespace {

constexpr uint32_t kCableTextDivide = 0;

LStrListResRef OpenCableFrameLayout() {
  LStrListResRef layout;
  layout.Open(kPatchCableFrameName, nullptr, kResTypeLayout);
  return layout;
}

}  // namespace

CPatchCblFrame::CPatchCblFrame(LPane* parent, CPatchSet& set, LHandler* editor)
    : CPatchViewFrame(parent, set, editor),
      m_divide(this),
      m_input_scroll(this, this, LScrollFrame::kHorizontalBar | LScrollFrame::kBarTop, false),
      m_inputs(&m_input_scroll, &m_input_scroll, set, false),
      m_output_scroll(this, this, LScrollFrame::kHorizontalBar, false),
      m_outputs(&m_output_scroll, &m_output_scroll, set, true),
      m_view(this, this, set) {
  m_texts.Open(kPatchCableFrameName, nullptr, kResTypeStrings);
  m_divide.SetTitle(m_texts.GetString(kCableTextDivide).View());
  m_input_scroll.SetContent(&m_inputs);
  m_output_scroll.SetContent(&m_outputs);
  m_view.SetPitch(m_outputs.CellWidth());
  RebuildCables();
  set.AddListener(this, &CPatchCblFrame::OnSetChange);
  // Comes last because a layout pass ends in PlaceView, which measures the lists and places the
  // view.
  SetLayout(OpenCableFrameLayout(), LLayoutMode::kLive);
}

CPatchCblFrame::~CPatchCblFrame() { Set().RemoveListener(this, &CPatchCblFrame::OnSetChange); }

std::unique_ptr<CPatchViewFrame> CPatchCblFrame::Make(LPane* parent, CPatchSet& set, LHandler* editor) {
  return std::make_unique<CPatchCblFrame>(parent, set, editor);
}

void RegisterPatchCableView() { RegisterPatchView(PatchViewMode::kCables, &CPatchCblFrame::Make); }

void CPatchCblFrame::SetListPlace(int32_t tlst, int32_t lext) {
  if (tlst == m_tlst && lext == m_lext) return;
  m_tlst = tlst;
  m_lext = lext;
  Relayout();
}

void CPatchCblFrame::OnSetChange(void* context, uint32_t kind, uint32_t /*index*/) {
  auto& self = *static_cast<CPatchCblFrame*>(context);
  // The comparison relies on the order of the kinds: those numbered after kPairChanged are
  // ignored. A pending rebuild covers further changes too, so a burst of them costs one rebuild.
  if (kind > CPatchSet::kPairChanged || self.m_rebuild_pending) return;
  self.m_rebuild_pending = true;
  self.Defer();
}

void CPatchCblFrame::RebuildCables() {
  // Clearing the flag here also settles a waiting deferral when ApplyDrag calls directly: Handle
  // then finds nothing pending and does not rebuild again.
  m_rebuild_pending = false;
  m_view.ClearCables();
  const CPatchPairList& pairs = Set().Pairs();
  std::vector<bool> patched(CPlomPatchCblVw::kChannels, false);
  // Any pair marks its input, (3, 0) included, so the next loop draws no straight cable for input
  // 3. An input without pairs gets one.
  for (const SPatchPair& pair : pairs.Span()) {
    if (pair.input >= 1 && pair.input <= CPlomPatchCblVw::kChannels) patched[pair.input - 1] = true;
  }
  for (int32_t channel = 0; channel < CPlomPatchCblVw::kChannels; ++channel) {
    if (!patched[static_cast<size_t>(channel)]) m_view.AddCable(channel, channel);
  }
  // Pairs to output 0 give index -1, which the view ignores.
  for (const SPatchPair& pair : pairs.Span()) m_view.AddCable(pair.input - 1, pair.output - 1);
}

std::vector<int32_t> CPatchCblFrame::SelectedColumns(const CPlomPatchCblList& list) {
  std::vector<int32_t> columns;
  const CLRegion& selection = list.Selection();
  if (selection.IsNull()) return columns;
  for (int32_t column = 0; column < list.Columns(); ++column) {
    if (selection.Contains({column, 0})) columns.push_back(column);
  }
  return columns;
}

void CPatchCblFrame::ApplyDrag() {
  const CPlomPatchCblVw::SDragResult result = m_view.GetDragResult();
  CPatchPairList pairs(Set().Pairs());
  const LMouseState* mouse = LMouseState::Instance();
  // The platform's Control is Meta here; Ctrl, what a Linux hand reaches
  // for, does the same (a cable drag has no Command meaning).
  const bool same_channels = mouse && (mouse->Flags() & (kModifierControl | kModifierCommand)) != 0;
  patch_cables::ApplyDrag(pairs, {result.orig_in, result.orig_out, result.new_in, result.new_out},
                          SelectedColumns(m_inputs), SelectedColumns(m_outputs), same_channels);
  Set().Assign(Editor(), pairs);
  RebuildCables();
}

void CPatchCblFrame::ScrollListTo(bool inputs, int32_t column) {
  CPlomPatchCblList& list = inputs ? m_inputs : m_outputs;
  // The last allowed first column still leaves the list full: with 512 channels and 20 full
  // columns it is 492, so a request for 500 stops there. The max keeps the upper limit from
  // falling below 0, which clamp requires, when all channels fit.
  const int32_t last = std::max(CPlomPatchCblList::kChannels - list.FullColumns(), 0);
  const int32_t target = std::clamp(column, 0, last);
  if (target != list.FirstColumn()) (inputs ? m_input_scroll : m_output_scroll).ScrollToColumn(target);
}

void CPatchCblFrame::ScrollList(bool inputs, int32_t delta) {
  ScrollListTo(inputs, (inputs ? m_inputs : m_outputs).FirstColumn() + delta);
}

// The cable view has a single pitch for both rows, so both lists have to switch together.
void CPatchCblFrame::SetShowNames(bool show) {
  m_inputs.SetShowNames(show);
  m_outputs.SetShowNames(show);
  Relayout();
}

void CPatchCblFrame::SelectChannels(bool inputs, std::span<const uint16_t> channels) {
  CPlomPatchCblList& list = inputs ? m_inputs : m_outputs;
  CLRegion selection;
  int32_t first = -1;
  // Channels count from 1 and columns from 0. For channels 12 and 5 the columns 11 and 4 are
  // selected and first ends at 4, whatever the order. With no channel in range the selection
  // becomes empty and nothing scrolls.
  for (const uint16_t channel : channels) {
    if (channel < 1 || channel > CPlomPatchCblList::kChannels) continue;
    const int32_t column = channel - 1;
    selection.Union(CLRect{column, 0, column + 1, 1});
    if (first < 0 || column < first) first = column;
  }
  list.SetSelection(selection);
  if (first >= 0 && (first < list.FirstColumn() || first >= list.FirstColumn() + list.FullColumns())) {
    ScrollListTo(inputs, first);
  }
}

bool CPatchCblFrame::Divide() const { return m_divide.IsChecked(); }

void CPatchCblFrame::SetDivide(bool divide) {
  if (divide == m_divide.IsChecked()) return;
  m_divide.SetChecked(divide);
  // Without the division the lists move together again, so the outputs are brought to the inputs'
  // position.
  if (!divide) ScrollListTo(false, m_inputs.FirstColumn());
}

CLPoint CPatchCblFrame::ListOrigin(const CPlomPatchCblList& list) const {
  const LScrollFrame& scroll = list.IsOutputSide() ? m_output_scroll : m_input_scroll;
  return {scroll.Frame().left + list.Frame().left, scroll.Frame().top + list.Frame().top};
}

int32_t CPatchCblFrame::InputBaseline() const {
  auto& list = const_cast<CPlomPatchCblList&>(m_inputs);
  return ListOrigin(list).y + list.JackPosition().baseline;
}

int32_t CPatchCblFrame::OutputBaseline() const {
  auto& list = const_cast<CPlomPatchCblList&>(m_outputs);
  return ListOrigin(list).y + list.JackPosition().baseline;
}

void CPatchCblFrame::SetEngineVars(LLayoutScript& engine) {
  CPatchViewFrame::SetEngineVars(engine);
  engine.SetVar("tlst", m_tlst);
  engine.SetVar("lext", m_lext);
  // These two were set by the last PlaceView, so the script works with the edges found after the
  // previous pass.
  engine.SetVar("cblvwt", m_cblvwt);
  engine.SetVar("cblvwb", m_cblvwb);
}

void CPatchCblFrame::AfterEngine(LLayoutScript& engine) {
  CPatchViewFrame::AfterEngine(engine);
  PlaceView();
}

void CPatchCblFrame::PlaceView() {
  const CPlomPatchCblList::SJackPosition in_jack = m_inputs.JackPosition();
  const CPlomPatchCblList::SJackPosition out_jack = m_outputs.JackPosition();
  const CLPoint in_origin = ListOrigin(m_inputs);
  const CLPoint out_origin = ListOrigin(m_outputs);
  m_cblvwt = in_origin.y + in_jack.edge;
  // Keeps the view's height from going negative when the lists come too close: edges at 70 and 65
  // give a bottom of 70.
  m_cblvwb = std::max(out_origin.y + out_jack.edge, m_cblvwt);
  // The view spans the lists' columns, so its jacks sit on their cells.
  const CLRect view{in_origin.x, m_cblvwt, in_origin.x + m_inputs.Frame().right - m_inputs.Frame().left,
                    m_cblvwb};
  m_view.SetFrame(view);
  m_view.SetPitch(m_outputs.CellWidth());
  // The input row counts from the view's top and the output row from its bottom. With an input
  // jack's edge at 30 and its middle at 24 the first is -6, just above the view.
  m_view.SetRows(in_origin.y + in_jack.middle - view.top, out_origin.y + out_jack.middle - view.bottom);
  m_view.SetFirstInput(m_inputs.FirstColumn());
  m_view.SetFirstOutput(m_outputs.FirstColumn());
}

void CPatchCblFrame::StateChanged(LPaneState state) {
  CPatchViewFrame::StateChanged(state);
  // The cell width may differ after a relayout, and cables drawn with the old pitch would miss
  // their jacks.
  if (state == LPaneState::kRelayout) m_view.SetPitch(m_outputs.CellWidth());
}

void CPatchCblFrame::FrameChanged(const CLRect& old_frame) {
  CPatchViewFrame::FrameChanged(old_frame);
  m_view.SetPitch(m_outputs.CellWidth());
}

LMessage CPatchCblFrame::Handle(const LMessage& in) {
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CPatchViewFrame::Handle(in);
  if (in.Is(CPlomPatchCblVw_Patch) && in.Origin() == &m_view) {
    ApplyDrag();
    return LMessage::Empty();
  }
  if (in.Origin() == &m_view) {
    const bool left = in.Is(CPlomPatchCblVw_InLeft) || in.Is(CPlomPatchCblVw_OutLeft);
    const bool right = in.Is(CPlomPatchCblVw_InRight) || in.Is(CPlomPatchCblVw_OutRight);
    if (left || right) {
      const bool inputs = in.Is(CPlomPatchCblVw_InLeft) || in.Is(CPlomPatchCblVw_InRight);
      ScrollList(inputs, left ? -1 : 1);
      return LMessage::Empty();
    }
  }
  if (in.Is(CPlomPatchCblList_View)) {
    const bool inputs = in.Origin() == &m_inputs;
    if (!inputs && in.Origin() != &m_outputs) return CPatchViewFrame::Handle(in);
    CPlomPatchCblList& moved = inputs ? m_inputs : m_outputs;
    if (inputs) {
      m_view.SetFirstInput(moved.FirstColumn());
    } else {
      m_view.SetFirstOutput(moved.FirstColumn());
    }
    if (!Divide() && !m_following) {
      // Scrolling the other list can bring this same message back. The flag lets that one update
      // the view but stops it from scrolling the first list in turn.
      m_following = true;
      ScrollListTo(!inputs, moved.FirstColumn());
      m_following = false;
    }
    return LMessage::Empty();
  }
  if (in.Is(LListPane_Clicked)) {
    // A click in one list empties the other's selection, so clicking leaves channels selected on
    // one side. The message still goes on to the base class.
    if (in.Origin() == &m_inputs) m_outputs.ClearSelection();
    if (in.Origin() == &m_outputs) m_inputs.ClearSelection();
  }
  if (in.Is(LStdCheck_Change) && in.Origin() == &m_divide) {
    if (!m_divide.IsChecked()) ScrollListTo(false, m_inputs.FirstColumn());
    return LMessage::Empty();
  }
  LMouseState* mouse = LMouseState::Instance();
  // A click addressed to the frame itself, and not to a child pane, drops both selections.
  if (in.Is(LMouse_Click) && mouse && in.Origin() == mouse && in.Receiver() == this) {
    m_inputs.ClearSelection();
    m_outputs.ClearSelection();
  }
  // A new cell width moves the jacks, so the pitch and the layout are renewed before the request
  // goes on to the parent.
  if (in.Is(LPane_Pref) && in.Origin() == &m_outputs) {
    m_view.SetPitch(m_outputs.CellWidth());
    Relayout();
    if (Parent()) LMessage(LPane_Pref, this, Parent()).Send();
    return LMessage::Empty();
  }
  if (in.Is(LPane_Deferred) && in.Origin() == this && m_rebuild_pending) RebuildCables();
  return CPatchViewFrame::Handle(in);
}
