/*
 * Runs the Chaser window: it builds the panes, turns messages and menu commands into calls on the
 * chase list, step list and sequencer, and feeds the driver's frames through the sequencer. On the
 * worker, MakeFrame latches the input and posts m_speed_note; on the main thread the note leads to
 * SpeedUpdate, which sets the active rate field and calls ApplyRate. A clicked or newly made chase
 * goes through ChaseSelected, which restarts it in the sequencer and shows its steps. The
 * fixed-rate and chase mix modes are stored in the chase list, so they must be set there before
 * code that asks FixedRateMode or ChaseMixMode runs. m_latched is shared by both threads under the
 * engine lock, and m_mix_in is atomic.
 */
#include "sequencing/chaser_win/chaser_win.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "engine/modules/flow_chart_win.h"
#include "engine/modules/last_used.h"
#include "engine/modules/module_mgr.h"
#include "foundation/records/rec_schema.h"
#include "foundation/threads/async.h"
#include "sequencing/chaser_win/speed_dlg.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/draw/font.h"
#include "ui/panes/key_state.h"
#include "ui/menus/menu_bar.h"
#include "ui/windows/window_placer.h"

namespace {

constexpr char kMenuBarName[] = "CHASER";
constexpr char kWindowName[] = "CHSWIN";
constexpr char kFixedRateLayout[] = "CHSFXRTF";
constexpr char kRelativeRateLayout[] = "CHSRLRTF";

// Items of CHSWIN.
constexpr uint32_t kBypassTitle = 1;
constexpr uint32_t kMixInTitle = 2;
constexpr uint32_t kRateTitle = 3;
constexpr uint32_t kCreateTitle = 4;
constexpr uint32_t kFixRateTitle = 5;
constexpr uint32_t kChaseMixTitle = 6;
constexpr uint32_t kSpeedTitle = 7;
constexpr uint32_t kNewChaseAction = 9;  // CHASELIST

LStrListResRef OpenLayout(const char* name) {
  LStrListResRef layout;
  layout.Open(LResKey(name), nullptr, kResTypeLayout);
  return layout;
}

// The order must match ChaserSettingsField: 0 is the on flag and 1 the channel, because the
// getters and setters pick fields by those values.
constexpr LRecField kSettingsFields[] = {
    RecU8Field(FourCC("spct"), 0),
    RecI32Field(FourCC("spch"), static_cast<int32_t>(CChaserWin::kDefaultSpeedChannel)),
};

SLastUsedValues* g_last_used = nullptr;

}  // namespace

const LRecSchema& ChaserSettingsSchema() {
  static const LRecSchema schema(kChsZozo, kChsSettingsType, kSettingsFields);
  return schema;
}

// Falls back to a process-wide object while no pointer is set. The constructor passes the address
// on to the chase list, so a later SetLastUsedTimes changes what this returns but not the address
// already passed.
SLastUsedValues& CChaserWin::LastUsed() noexcept {
  static SLastUsedValues own;
  return g_last_used ? *g_last_used : own;
}

// Keeps the pointer without copying, so the object must outlive its use here; null goes back to
// the process's own values.
void CChaserWin::SetLastUsedTimes(SLastUsedValues* last) noexcept { g_last_used = last; }

CChaserWin::SLastSettings& CChaserWin::LastSettings() noexcept {
  static SLastSettings last;
  return last;
}

// m_seq and both lists take a reference to m_set, which is declared before them so that it is
// built first and destroyed last. The body sets modes and rates before it hands `this` to the
// driver.
CChaserWin::CChaserWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CChsDriver* driver)
    : CModuleWin(manager, window_parent, ModuleWindowSpec(manager, LResKey(kMenuBarName)), &SavedPlace()),
      m_host(host),
      m_driver(driver),
      m_set(host),
      m_seq(this, host, m_set),
      m_settings(LRec::Create(&ChaserSettingsSchema())),
      m_speed_note(this, host),
      m_bypass_check(this),
      m_mix_in_check(this),
      m_rate_caption(this, this),
      m_fixed_frame(this, OpenLayout(kFixedRateLayout), true),
      m_relative_frame(this, OpenLayout(kRelativeRateLayout), true),
      m_fixed_rate(&m_fixed_frame, &m_fixed_frame, 2, 0),
      m_relative_rate(&m_relative_frame, &m_relative_frame, 0, 0),
      m_chase_scroll(this, this, LScrollFrame::kVerticalBar, true),
      m_chase_list(&m_chase_scroll, &m_chase_scroll, m_set),
      m_chase_header(&m_chase_scroll, &m_chase_scroll, m_chase_list),
      m_step_scroll(this, this, LScrollFrame::kVerticalBar, true),
      m_step_list(&m_step_scroll, &m_step_scroll, m_set) {
  // The reader says nothing of a file it refuses: the steps tell it, with
  // its name and what the reader found.
  m_doc.refusal = [this] { return m_refusal; };
  m_texts.Open(LResKey(kWindowName), nullptr, kResTypeStrings);
  SetTitle(m_texts.GetString(0).View());
  m_bypass_check.SetTitle(m_texts.GetString(kBypassTitle).View());
  m_mix_in_check.SetTitle(m_texts.GetString(kMixInTitle).View());
  m_rate_caption.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_rate_caption.SetText(m_texts.GetString(kRateTitle).View());
  m_fixed_rate.SetRange(0, kMaxFixedRate, 0.01f);
  // A remembered rate may lie outside the field: 35 starts as 20, and a negative one as 0.
  m_fixed_rate.SetValue(static_cast<float>(std::clamp(LastUsed().chase_rate, 0.0, double{kMaxFixedRate})));
  m_relative_rate.SetRange(0, kMaxRelativeRate, 1);
  m_relative_rate.SetValue(kDefaultRelativeRate);
  m_chase_scroll.SetContent(&m_chase_list);
  m_chase_scroll.SetTopHeader(&m_chase_header);
  m_step_scroll.SetContent(&m_step_list);
  // The name and number are not known yet; SetModuleName makes this call again with them.
  m_chase_list.SetCueTarget(kTypeKey, "", 0);
  m_chase_list.SetLastUsed(&LastUsed());
  const SLastSettings& last = LastSettings();
  SetMixIn(last.mix_in);
  // Set on the list directly: SetFixedRateMode would also write LastSettings and lay out a window
  // that has no layout yet.
  m_chase_list.SetFixedRate(!last.relative);
  ShowRateField();
  // With length 0 every speed channel counts as past the input, so SpeedUpdate does nothing until
  // a first frame is latched.
  m_latched.SetLength(0);
  SetLayout(OpenLayout(kWindowName), LLayoutMode::kPasses);
  PlaceWindow(kDefaultPlace);
  Reflow();
  ApplyRate(false);
  // Comes last because the worker may call MakeFrame from here on, and that uses the sequencer,
  // m_latched and the rate set above.
  if (m_driver) m_driver->SetCallback({this, &FrameCallback});
}

CChaserWin::~CChaserWin() {
  // No frame may reach the window once it starts going.
  if (m_driver) m_driver->SetCallback({});
  // Cancelled after the callback is removed, since MakeFrame posts this note and could otherwise
  // post it again after the cancel.
  m_speed_note.Cancel();
}

// The window keeps a raw pointer to the driver and calls it in its destructor, so the driver must
// be destroyed after the window. Moving the unique_ptr into `parts` leaves that pointer valid.
bool CChaserWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CChsDriver>(&args.manager, args.host);
  parts.window = std::make_unique<CChaserWin>(&args.manager, args.window_parent, args.host, driver.get());
  parts.driver = std::move(driver);
  return true;
}

bool CChaserWin::FrameCallback(void* context, CDmxFrame& frame) {
  return static_cast<CChaserWin*>(context)->MakeFrame(frame);
}

// Other start codes, and frames with nothing after the start code, are not latched, so the speed
// channel keeps its last level. The sequencer still runs for them.
bool CChaserWin::MakeFrame(CDmxFrame& frame) {
  if (frame.StartCode() == 0 && frame.Length() > 1) {
    // Copied before Generate writes its output into the same frame. The rate fields are panes of
    // the main thread, so the worker only posts the note.
    m_latched.Assign(frame);
    m_speed_note.Post();
  }
  m_seq.Generate(frame, MixIn());
  return false;
}

// ---- Modes and rate

void CChaserWin::ShowRateField() {
  // Changes visibility only; the callers lay the window out afterwards, SetFixedRateMode with
  // Relayout and the constructor with Reflow.
  const bool fixed = FixedRateMode();
  m_fixed_frame.ChangeState(fixed ? LPaneState::kShow : LPaneState::kHide);
  m_fixed_rate.ChangeState(fixed ? LPaneState::kShow : LPaneState::kHide);
  m_relative_frame.ChangeState(fixed ? LPaneState::kHide : LPaneState::kShow);
  m_relative_rate.ChangeState(fixed ? LPaneState::kHide : LPaneState::kShow);
}

void CChaserWin::SetFixedRateMode(bool fixed) {
  // Must come first: ShowRateField and ApplyRate both read the mode back from the list.
  m_chase_list.SetFixedRate(fixed);
  m_chase_header.Refresh();
  LastSettings().relative = !fixed;
  ShowRateField();
  Relayout();
  // Each mode has its own field, so the sequencer needs the other field's value now. It is no
  // edit, and the last chase rate stays.
  ApplyRate(false);
}

void CChaserWin::SetChaseMixMode(bool mix) {
  // Without this test, setting the mode already in force would restart what is playing.
  if (mix == ChaseMixMode()) return;
  m_chase_list.SetChaseMix(mix);
  m_chase_header.Refresh();
  if (mix) {
    m_seq.SelectChase(CPlomChaseSeq::kChaseMix, CPlomChaseSeq::kChaseMix);
  } else {
    // Without a selected row, leaving the mix selects kNoChase.
    const int32_t row = m_chase_list.SelectedRow();
    const int32_t chase = row >= 0 ? row : CPlomChaseSeq::kNoChase;
    m_seq.SelectChase(chase, chase);
  }
}

void CChaserWin::SetBypass(bool bypass) {
  m_bypassed = bypass;
  m_bypass_check.SetChecked(bypass);
  if (m_driver) m_driver->SetHold(bypass);
}

void CChaserWin::SetMixIn(bool mix_in) {
  // Relaxed order is enough: the worker reads this flag alone, and no other data is published
  // through it.
  m_mix_in.store(mix_in, std::memory_order_relaxed);
  m_mix_in_check.SetChecked(mix_in);
}

bool CChaserWin::SpeedControl() const noexcept { return m_settings && m_settings->GetU8(kChsSpeedOn) != 0; }

uint32_t CChaserWin::SpeedChannel() const noexcept {
  // The record can hold a value that never went through SetSpeedControl, so reading clamps too: 0
  // gives 1 and 700 gives 512. Without a record the result is 1.
  const int32_t channel = m_settings ? m_settings->GetI32(kChsSpeedChannel) : 0;
  return static_cast<uint32_t>(std::clamp<int32_t>(channel, 1, 512));
}

void CChaserWin::SetSpeedControl(bool on, uint32_t channel) {
  if (!m_settings) return;
  LRecRef settings(m_settings.get());
  settings.SetU8(nullptr, kChsSpeedOn, on ? 1 : 0);
  settings.SetI32(nullptr, kChsSpeedChannel, static_cast<int32_t>(std::clamp<uint32_t>(channel, 1, 512)));
}

void CChaserWin::ApplyRate(bool edit) {
  if (FixedRateMode()) {
    const float rate = m_fixed_rate.GetValue();
    // Only fixed-rate mode reaches this; an edited percentage is never stored as a chase rate.
    if (edit) LastUsed().chase_rate = rate;
    m_seq.SetFixedRate(rate);
  } else {
    // The field holds percent and the sequencer takes a factor: 150 becomes 1.5.
    m_seq.SetRelativeRate(m_relative_rate.GetValue() / 100.0f);
  }
}

void CChaserWin::SpeedUpdate() {
  if (!SpeedControl()) return;
  const uint32_t channel = SpeedChannel();
  uint32_t level = 0;
  {
    // Held only while the level is copied out; the fields and the sequencer are updated after it
    // is released.
    LHostLock lock(*m_host);
    // Index 0 is the start code, so a latched length of 101 covers channels 1 to 100.
    if (channel >= m_latched.Length()) return;
    level = m_latched[channel];
  }
  // Two divisors make both the middle and the top exact: 128 / 256 is 0.5 and 255 / 255 is 1.
  // Squared, level 128 gives a quarter of the range, which is 5 steps per second or 100 percent,
  // each chase's own rate. Level 64 gives 20 * 0.0625 = 1.25 steps per second.
  const double x = level <= 128 ? level / 256.0 : level / 255.0;
  const float top = FixedRateMode() ? kMaxFixedRate : kMaxRelativeRate;
  CNumVol& field = FixedRateMode() ? m_fixed_rate : m_relative_rate;
  field.SetValue(static_cast<float>(top * x * x));
  ApplyRate(false);
}

CLPoint CChaserWin::MinimumSize() const {
  // The controls' row, the captions, and three rows of chases below them.
  constexpr int32_t kMargin = 6;
  // Only the visible rate frame counts, so the minimum width can change with the mode. A frame
  // ending at 340 gives 346, and kMinWidth raises that to 360.
  const CLRect& rate = FixedRateMode() ? m_fixed_frame.Frame() : m_relative_frame.Frame();
  const int32_t width = std::max(rate.right + kMargin, kMinWidth);
  const int32_t height =
      m_chase_scroll.Frame().top + m_chase_header.CellHeight() + kMinRows * m_chase_list.CellHeight() + 2;
  return {width, height};
}

// ---- Chases

int32_t CChaserWin::CreateChase() {
  auto chase = std::make_unique<CChase>();
  chase->InitFromLast(LastUsed());
  // After the later of the focused row and the last selected row.
  const std::vector<uint32_t> rows = m_chase_list.SelectedRows();
  // With row 1 focused and rows 0 and 3 selected this is 3, and the chase goes in at 4. With
  // neither it is -1, and the chase goes at the end.
  const int32_t after = std::max(m_chase_list.FocusedRow(), rows.empty() ? -1 : static_cast<int32_t>(rows.back()));
  const uint32_t at = after < 0 ? m_set.Count() : static_cast<uint32_t>(after) + 1;
  const int32_t index = m_set.InsertChase(at, std::move(chase));
  // A refused insertion leaves before the undo step is recorded and before the selection moves.
  if (index < 0) return -1;
  m_chase_list.RecordInserted(kNewChaseAction, static_cast<uint32_t>(index), 1);
  m_chase_list.SelectRow(static_cast<uint32_t>(index));
  // Called explicitly, as a plain selection change only shows the steps and does not start the
  // chase.
  ChaseSelected();
  // The keys typed next name it.
  m_chase_list.SelectAndEditCell({0, index});
  return index;
}

void CChaserWin::ChaseSelected() {
  const int32_t row = m_chase_list.SelectedRow();
  const int32_t chase = row >= 0 ? row : CPlomChaseSeq::kNoChase;
  // In chase mix mode the mix stays selected and only the selected chase is restarted within it.
  m_seq.SelectChase(ChaseMixMode() ? CPlomChaseSeq::kChaseMix : chase, chase);
  m_step_list.ShowChase(row);
  // Read after SelectChase, so the mark shows the step the chase has once restarted.
  m_step_list.SetCurrentStep(row >= 0 ? m_seq.CurrentStep(static_cast<uint32_t>(row)) : -1);
}

void CChaserWin::RunOp(std::string_view operation) {
  const int32_t index = m_set.Find(operation);
  if (index < 0) return;
  m_chase_list.SelectRow(static_cast<uint32_t>(index));
  ChaseSelected();
}

void CChaserWin::SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                               uint32_t suffix) {
  CModuleWin::SetModuleName(display_name, key_name, name, suffix);
  // The module manager finds a module by kind, name and number, so the
  // operations name this module as it is listed.
  m_chase_list.SetCueTarget(kTypeKey, name, static_cast<int32_t>(suffix));
}

// ---- Commands and events

void CChaserWin::ReadyMenus(LMenuBar& bar) {
  bar.EnableCommand(CAppCmd_Create, m_texts.GetString(kCreateTitle).View());
  bar.EnableCommand(CChsCmd_FixRate, m_texts.GetString(kFixRateTitle).View());
  if (FixedRateMode()) bar.CheckCommand(CChsCmd_FixRate);
  bar.EnableCommand(CChsCmd_ChsMix, m_texts.GetString(kChaseMixTitle).View());
  if (ChaseMixMode()) bar.CheckCommand(CChsCmd_ChsMix);
  bar.EnableCommand(CChsCmd_SpdCtl, m_texts.GetString(kSpeedTitle).View());
  if (SpeedControl()) bar.CheckCommand(CChsCmd_SpdCtl);
  ReadyFileMenus(bar);
}

bool CChaserWin::DoCommand(const LMenuItem& item) {
  // The comma drops the result: the command counts as handled even when no chase could be
  // inserted.
  if (item.HasCommand(CAppCmd_Create)) return CreateChase(), true;
  if (item.HasCommand(CChsCmd_FixRate)) return SetFixedRateMode(!FixedRateMode()), true;
  if (item.HasCommand(CChsCmd_ChsMix)) return SetChaseMixMode(!ChaseMixMode()), true;
  if (item.HasCommand(CChsCmd_SpdCtl)) {
    // An empty result leaves the settings alone, and the command is still taken. A new choice acts
    // on the rate with the next latched frame, as nothing calls SpeedUpdate here.
    if (const std::optional<SChsSpeedControl> chosen =
            RunChsSpeedDialog(this, this, {SpeedControl(), SpeedChannel()})) {
      SetSpeedControl(chosen->on, chosen->channel);
    }
    return true;
  }
  return DoFileCommand(item);
}

bool CChaserWin::ListKey(const LMessage& in) {
  auto* keys = dynamic_cast<LKeyState*>(in.Origin());
  if (!keys) return false;
  const LKeyNavigation key = keys->Navigation();
  if (key != LKeyNavigation::kUp && key != LKeyNavigation::kDown) return false;
  const int32_t step = key == LKeyNavigation::kUp ? -1 : 1;
  LPane* const focus = FocusTarget();
  if (focus == &m_chase_list) {
    // Without a selection, Down gives -1 + 1 = 0, which would pass the range test; the separate
    // test of SelectedRow keeps the key from selecting row 0.
    const int32_t row = m_chase_list.SelectedRow() + step;
    // At either end the key is swallowed: the selection does not wrap.
    if (m_chase_list.SelectedRow() >= 0 && row >= 0 && row < m_chase_list.Rows()) {
      m_chase_list.SelectRow(static_cast<uint32_t>(row));
      ChaseSelected();
    }
    return true;
  }
  if (focus == &m_step_list) {
    const int32_t row = m_step_list.SelectedRow() + step;
    if (m_step_list.SelectedRow() >= 0 && row >= 0 && row < m_step_list.Rows()) {
      m_step_list.SelectCell({0, row});
      m_step_list.ScrollIntoView({0, row});
      // Selecting the cell here does not go through the click message, so the sequencer is told
      // directly.
      m_seq.SetStep(m_step_list.ShownChase(), static_cast<uint32_t>(row));
    }
    return true;
  }
  return false;
}

LMessage CChaserWin::Handle(const LMessage& in) {
  // Goes straight to the base, so none of the branches below acts for an object that is being
  // destroyed.
  if (in.Is(LHandler_Destructing)) return CModuleWin::Handle(in);
  // The undo queue sees messages before the window's own branches; what it takes goes no further.
  if (m_undo.Handle(in)) return LMessage::Empty();
  if (in.Is(LKeyboard_Down) && ListKey(in)) return LMessage::Empty();
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_speed_note) {
    SpeedUpdate();
    return LMessage::Empty();
  }
  // The step is read back from the sequencer for the shown chase, whichever chase moved.
  if (in.Is(CPlomChaseSeq_Step)) {
    const int32_t shown = m_step_list.ShownChase();
    m_step_list.SetCurrentStep(shown >= 0 ? m_seq.CurrentStep(static_cast<uint32_t>(shown)) : -1);
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix) && (in.Origin() == &m_fixed_rate || in.Origin() == &m_relative_rate)) {
    ApplyRate(true);
    return LMessage::Empty();
  }
  if (in.Is(LStdCheck_Change)) {
    if (in.Origin() == &m_bypass_check) {
      // The box toggled itself; the window's own state is what counts
      // (a box without a platform control reports no state).
      SetBypass(!m_bypassed);
      return LMessage::Empty();
    }
    if (in.Origin() == &m_mix_in_check) {
      SetMixIn(!MixIn());
      // Only a click on the box makes the choice the start value of new windows; SetMixIn alone
      // does not.
      LastSettings().mix_in = MixIn();
      return LMessage::Empty();
    }
  }
  if ((in.Is(CPlomChaseList_Select) || in.Is(LListPane_SelChange)) && in.Origin() == &m_chase_list) {
    if (in.Is(CPlomChaseList_Select)) {
      ChaseSelected();
    } else {
      // A selection change without a click shows the steps and leaves the sequencer as it is.
      m_step_list.ShowChase(m_chase_list.SelectedRow());
    }
    return LMessage::Empty();
  }
  if (in.Is(CPlomChaseList_Focus) && in.Origin() == &m_chase_list) {
    // Editing a row plays its chase (without restarting it when it already
    // plays) and shows its steps.
    const int32_t row = m_chase_list.FocusRow();
    // The focused row may lie past the last chase; such a row changes neither what plays nor the
    // steps shown.
    if (row >= 0 && static_cast<uint32_t>(row) < m_set.Count()) {
      m_seq.SelectChase(ChaseMixMode() ? CPlomChaseSeq::kChaseMix : row, -1);
      m_step_list.ShowChase(row);
    }
    return LMessage::Empty();
  }
    if (in.Is(CPlomChaseStepList_Select) && in.Origin() == &m_step_list) {
    const int32_t step = m_step_list.SelectedRow();
    if (m_step_list.ShownChase() >= 0 && step >= 0)
      m_seq.SetStep(m_step_list.ShownChase(), static_cast<uint32_t>(step));
    return LMessage::Empty();
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
    // Passed on after the window's own entries, so the base can add its commands too.
    return CModuleWin::Handle(in);
  }
  if (in.Is(LWindowPlacer_Grow)) {
    // The base goes first, because the size it sets is replaced below.
    LMessage reply = CModuleWin::Handle(in);
    if (auto* placer = dynamic_cast<LWindowPlacer*>(in.Origin())) {
      const CLPoint least = MinimumSize();
      // The layout's own size is where a new window starts, not its limit.
      placer->SetSize(least.x, least.y);
    }
    return reply;
  }
  if (in.Is(LMenuItem_Selected)) {
    // A command DoCommand declines falls through to the base.
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin()); item && DoCommand(*item)) return {};
  }
  return CModuleWin::Handle(in);
}
