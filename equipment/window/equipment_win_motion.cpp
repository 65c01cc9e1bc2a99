// MIDI control of the window, the pad, the motion editors and the pan/tilt
// keys. Texts 'CST#' "EQPMOTTXT": 0 the undo name of pan and tilt edits,
// 1 of the Lissajous dialog, 2 of the chase dialog.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "equipment/midi/eq_midi_ctl.h"
#include "equipment/midi/eq_midi_values.h"
#include "equipment/motion/eq_chase_dlg.h"
#include "equipment/motion/eq_lissajous_dlg.h"
#include "equipment/window/dialogs/eq_find_win.h"
#include "equipment/window/equipment_win.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"
#include "ui/windows/window.h"

namespace {

constexpr char kMotHomeCommand[] = "CEqpCmd_Home";
constexpr char kMotPadCommand[] = "CEqpCmd_Pad";
constexpr char kMotLissajousCommand[] = "CEqpCmd_QkLissj";
constexpr char kMotChaseCommand[] = "CEqpCmd_QkChase";
constexpr char kMotMidiCommand[] = "CEqpCmd_Midi";
constexpr char kMotMidiMapCommand[] = "CEqpCmd_MidiAsn";
constexpr char kMotMidiSettingsCommand[] = "CEqpCmd_MidiCtl";

constexpr char kMotionTexts[] = "EQPMOTTXT";
constexpr uint32_t kPanTiltUndo = 0;
constexpr uint32_t kLissajousUndo = 1;
constexpr uint32_t kChaseUndo = 2;

// The merge tag of pan and tilt edits: a pad drag or a run of key presses
// over one selection is one undo step.
constexpr uint32_t kPanTiltTag = 1;

// Nudge steps: one level of an 8-bit control, one coarse step of a 16-bit
// one, or a sixteenth of that with the modifier.
constexpr int32_t kMotStep8 = 1;
constexpr int32_t kMotStep16 = 256;
constexpr int32_t kMotFineStep16 = 16;

// Opens the list at each call and returns one text, so no resource reference is held between
// edits.
LStr MotionText(uint32_t index) {
  LStrListResRef texts;
  texts.Open(LResKey(kMotionTexts), nullptr, kResTypeStrings);
  return texts.GetString(index);
}

// One channel gives 8 bits, two or more give 16. Code that scales, clamps or averages pan and tilt
// goes through this, so the ranges agree.
uint32_t PanTiltMax(uint16_t channels) { return channels < 2 ? 255u : 65535u; }

// max x fraction, rounded half away from zero and held to 0..max.
uint32_t PanTiltScaled(uint32_t max, double fraction) {
  // At a fraction of 0.5 an 8-bit control gets 127.5, rounded to 128, and a 16-bit one 32767.5,
  // rounded to 32768. The clamp comes before the cast because a negative double has no valid
  // unsigned value.
  const double value = std::round(static_cast<double>(max) * fraction);
  return static_cast<uint32_t>(std::clamp(value, 0.0, static_cast<double>(max)));
}

}  // namespace

// True only if the profile has both controls and the list has an entry for each. The methods below
// cast those indexes to size_t straight after this test, so it must stay ahead of them: a -1 would
// become a huge index.
bool CEquipmentWin::HasPanTilt() const {
  const int32_t pan = m_profile.FindPan();
  const int32_t tilt = m_profile.FindTilt();
  return pan >= 0 && tilt >= 0 && m_list.EntryOfControl(static_cast<size_t>(pan)) >= 0 &&
         m_list.EntryOfControl(static_cast<size_t>(tilt)) >= 0;
}

// Tries the chosen control, then the dimmer, then the first control that has an entry in the list.
// The result is either -1 or a control whose entry exists, which the chase command relies on.
int32_t CEquipmentWin::MotionControl() const {
  // Checks the upper bound as well, so a remembered control beyond the profile's count falls
  // through to the next choice.
  const auto drives = [&](int32_t control) {
    return control >= 0 && static_cast<size_t>(control) < m_profile.ControlCount() &&
           m_list.EntryOfControl(static_cast<size_t>(control)) >= 0;
  };
  if (drives(m_motion_control)) return m_motion_control;
  if (drives(m_profile.FindDimmer())) return m_profile.FindDimmer();
  for (size_t k = 0; k < m_profile.ControlCount(); ++k) {
    if (drives(static_cast<int32_t>(k))) return static_cast<int32_t>(k);
  }
  return -1;
}

// ---- MIDI -------------------------------------------------------------------------

void CEquipmentWin::StateChanged(LPaneState state) {
  CModuleWin::StateChanged(state);
  if (state == LPaneState::kActivate) {
    ListenToMidi();
  } else if (state == LPaneState::kDeactivate) {
    // Letting go of the hold runs ReleaseMidi, which takes this window off the listener.
    m_midi_listening.reset();
  }
  // The find window comes and goes with its equipment window: put away when
  // another module window comes to the front, shown again when this one does.
  if (m_find_win && m_find_win->Window()) {
    // Looks for the front module window and climbs from its frame through the parents. If this
    // window is among them, the deactivation was not caused by another module window, and the find
    // window stays.
    const LWindow* const front = LWindow::FindByKind(LWindowSpec::kModule);
    bool front_is_this = false;
    for (const LHandler* handler = front ? front->GetFrame() : nullptr; handler; handler = handler->Parent())
      front_is_this = front_is_this || handler == this;
    if (state == LPaneState::kDeactivate && m_find_win->Window()->IsVisible() && !front_is_this) {
      m_find_win->HideWindow();
      // Remembers that the find window was hidden here. On activation only a window put away this
      // way is shown again, not one that was already hidden.
      m_find_put_away = true;
    } else if (state == LPaneState::kActivate && m_find_put_away) {
      m_find_put_away = false;
      m_find_win->ShowWindow();
    }
  }
  // The selection sets window comes and goes with its equipment window.
  if (!CSelSets::IsLive(this)) return;
  // Reached only while the selection sets exist, since state changes can also arrive when they do
  // not.
  if (state == LPaneState::kActivate) m_sel_sets.ShowIfVisible();
  if (state == LPaneState::kDeactivate) m_sel_sets.HideUnlessOwnerFront();
}

void CEquipmentWin::ListenToMidi() {
  CEqMidiCtl* const midi = CEqMidiCtl::Shared();
  if (!midi) return;
  // The map is refreshed for this equipment before the listener is set, so the first controller
  // message is looked up against the current profile.
  if (!m_equipment_id.IsEmpty()) midi->SetMap(m_equipment_id.View(), m_profile);
  // Registered already: the hold is renewed without letting go in between.
  static_cast<void>(m_midi_listening.release());
  midi->SetListener(this, &HeardMidi);
  m_midi_listening = {this, &ReleaseMidi};
}

void CEquipmentWin::ReleaseMidi(CEquipmentWin* window) {
  if (CEqMidiCtl* const midi = CEqMidiCtl::Shared()) midi->RemoveListener(window, &HeardMidi);
}

// Kind 0 clears the selection, kind 1 adds instrument a, and kind 2 is a controller move with its
// number, value and previous value. Just kind 2 can return true; an instrument outside the set is
// ignored.
bool CEquipmentWin::HeardMidi(void* context, int32_t kind, int32_t a, int32_t b, int32_t c) {
  auto& self = *static_cast<CEquipmentWin*>(context);
  switch (kind) {
    case 0:
      self.m_list.ClearSelection();
      self.PadFollowsSelection();
      return false;
    case 1:
      if (a >= 0 && static_cast<size_t>(a) < self.m_set.InstrumentCount()) {
        self.m_list.AddToSelection({a, 0});
        self.PadFollowsSelection();
      }
      return false;
    case 2:
      return self.MidiController(a, b, c);
    default:
      return false;
  }
}

// Moves every mapped control that answers to this controller. Returns true only if at least one
// was found and all of the moves ask to keep the reference; a single one that does not makes the
// result false.
bool CEquipmentWin::MidiController(int32_t controller, int32_t value, int32_t previous) {
  CEqMidiCtl* const midi = CEqMidiCtl::Shared();
  if (!midi || m_list.PassThrough()) return false;
  const std::vector<size_t> selection = m_list.SelectedUnits();
  if (selection.empty()) return false;
  const std::vector<SEqMidiMapEntry>* map = midi->GetMap(m_equipment_id.View());
  if (!map) return false;
  bool moved_any = false;
  bool keep = true;
  for (const SEqMidiMapEntry& mapped : *map) {
    if (mapped.index >= m_profile.ControlCount()) continue;
    // A map entry is split in two only if it is wide and has a fine controller. With coarse 1 and
    // fine 33, controller 1 moves the coarse part, 33 the fine part, and 7 skips the entry.
    const bool pair = mapped.wide && mapped.fine >= 0;
    EqMidiPart part = EqMidiPart::kWhole;
    if (mapped.coarse == controller) {
      part = pair ? EqMidiPart::kCoarse : EqMidiPart::kWhole;
    } else if (pair && mapped.fine == controller) {
      part = EqMidiPart::kFine;
    } else {
      continue;
    }
    const int32_t entry = m_list.EntryOfControl(mapped.index);
    if (entry < 0) continue;
    const bool wide = m_profile.ControlChannelCount(mapped.index) >= 2;
    // The first selected instrument is the reference: the new value is worked out from its level,
    // and GangEdit applies it to the selection from there.
    const uint32_t current = m_list.ControlValue(static_cast<size_t>(entry), selection.front());
    const SEqMidiMove move = EqMidiMoveControl(current, wide, part, value, previous, midi->RelativeFaders());
    // Set even when the value comes out the same, because the controller did find its control and
    // the caller needs the answer about the reference.
    moved_any = true;
    keep = keep && move.keep_reference;
    if (move.value != current) {
      m_list.Values().GangEdit(this, static_cast<size_t>(entry), selection.front(), move.value, selection, false);
    }
  }
  if (moved_any) PadFollowsSelection();
  return moved_any && keep;
}

// ---- Pan and tilt -----------------------------------------------------------------

void CEquipmentWin::SetSelectionPanTilt(const std::vector<std::pair<uint32_t, uint32_t>>& values) {
  if (!HasPanTilt()) return;
  const std::vector<size_t> selection = m_list.SelectedUnits();
  const auto pan = static_cast<size_t>(m_list.EntryOfControl(static_cast<size_t>(m_profile.FindPan())));
  const auto tilt = static_cast<size_t>(m_list.EntryOfControl(static_cast<size_t>(m_profile.FindTilt())));
  std::vector<CEqUnitValues::Setting> settings;
  for (size_t k = 0; k < selection.size() && k < values.size(); ++k) {
    settings.push_back({selection[k], pan, values[k].first});
    settings.push_back({selection[k], tilt, values[k].second});
  }
  if (settings.empty()) return;
  m_list.Values().SetValues(this, settings, kPanTiltTag, selection, MotionText(kPanTiltUndo).View());
}

// Pan and tilt may differ in width, so the middle is worked out for each: 128 for an 8-bit
// control, 32768 for a 16-bit one. With nothing selected the list is empty and no edit is made.
void CEquipmentWin::HomeSelection() {
  if (!HasPanTilt()) return;
  const uint32_t pan_max = PanTiltMax(m_profile.ControlChannelCount(static_cast<size_t>(m_profile.FindPan())));
  const uint32_t tilt_max = PanTiltMax(m_profile.ControlChannelCount(static_cast<size_t>(m_profile.FindTilt())));
  const std::vector<std::pair<uint32_t, uint32_t>> middle(m_list.SelectedUnits().size(),
                                                          {PanTiltScaled(pan_max, 0.5), PanTiltScaled(tilt_max, 0.5)});
  SetSelectionPanTilt(middle);
  PadFollowsSelection();
}

// Each instrument moves from its own value, so differences within the selection last until one
// reaches an end of its range. A direction of 0 writes the present value back.
void CEquipmentWin::NudgePanTilt(int32_t h, int32_t v, bool fine) {
  if (!HasPanTilt()) return;
  const auto pan_control = static_cast<size_t>(m_profile.FindPan());
  const auto tilt_control = static_cast<size_t>(m_profile.FindTilt());
  const auto pan = static_cast<size_t>(m_list.EntryOfControl(pan_control));
  const auto tilt = static_cast<size_t>(m_list.EntryOfControl(tilt_control));
  const auto moved = [&](size_t control, size_t entry, size_t unit, int32_t direction) {
    const uint16_t channels = m_profile.ControlChannelCount(control);
    // The modifier makes no difference to an 8-bit control, whose step is already one level.
    const int64_t step = channels < 2 ? kMotStep8 : (fine ? kMotFineStep16 : kMotStep16);
    // Signed and wide enough to pass either end before the clamp: 0 less 1 is held to 0, and 65400
    // plus 256 is held to 65535.
    const int64_t value = int64_t{m_list.ControlValue(entry, unit)} + direction * step;
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, PanTiltMax(channels)));
  };
  std::vector<std::pair<uint32_t, uint32_t>> values;
  for (const size_t unit : m_list.SelectedUnits()) {
    values.emplace_back(moved(pan_control, pan, unit, h), moved(tilt_control, tilt, unit, v));
  }
  SetSelectionPanTilt(values);
  PadFollowsSelection();
}

// Takes the arrow keys only while the pad window is the key window; otherwise, and for other keys,
// false lets the message go on.
bool CEquipmentWin::PanTiltKey(const LMessage& in) {
  auto* keys = dynamic_cast<LKeyState*>(in.Origin());
  if (!keys || !m_pad_win || !m_pad_win->HasFlags(LPane::kKeyWindow)) return false;
  int32_t h = 0;
  int32_t v = 0;
  switch (keys->Navigation()) {
    case LKeyNavigation::kLeft: h = -1; break;
    case LKeyNavigation::kRight: h = 1; break;
    // Up raises tilt. PadFollowsSelection turns the vertical axis over, so the point on the pad
    // moves up as well.
    case LKeyNavigation::kUp: v = 1; break;
    case LKeyNavigation::kDown: v = -1; break;
    default: return false;
  }
  NudgePanTilt(h, v, keys->IsShiftDown());
  return true;
}

// ---- The pad ----------------------------------------------------------------------

void CEquipmentWin::OpenPadWindow() {
  if (!HasPanTilt()) return;
  if (!m_pad_win) {
    m_pad_win = CEqPadWin::Open(this, WindowParent());
    // An empty or inverted rectangle means no stored place, and the window stays where it opened.
    if (m_pad_place.right > m_pad_place.left && m_pad_place.bottom > m_pad_place.top) {
      m_pad_win->SetWindowContentRect(m_pad_place);
    }
    // Read back from the window, so m_pad_place holds the place really in use.
    m_pad_place = m_pad_win->WindowContentRect();
  }
  m_pad_win->SelectWindow();
  PadFollowsSelection();
}

void CEquipmentWin::PadFollowsSelection() {
  // While the user drags, the pad is the source of the values; moving its point from here would
  // work against the drag.
  if (!m_pad_win || m_pad_win->Pad().IsTracking() || !HasPanTilt()) return;
  const std::vector<size_t> selection = m_list.SelectedUnits();
  // Also keeps the averages below from dividing by zero. The point stays where it was.
  if (selection.empty()) return;
  const auto pan_control = static_cast<size_t>(m_profile.FindPan());
  const auto tilt_control = static_cast<size_t>(m_profile.FindTilt());
  const auto pan = static_cast<size_t>(m_list.EntryOfControl(pan_control));
  const auto tilt = static_cast<size_t>(m_list.EntryOfControl(tilt_control));
  double pan_sum = 0;
  double tilt_sum = 0;
  for (const size_t unit : selection) {
    pan_sum += m_list.ControlValue(pan, unit);
    tilt_sum += m_list.ControlValue(tilt, unit);
  }
  const auto count = static_cast<double>(selection.size());
  // The point shows the average as a fraction of the range: 16-bit pans of 0 and 65535 give 0.5.
  // For tilt the fraction is taken from 1, so full tilt lies at 0, the top of the pad.
  const double x = pan_sum / count / PanTiltMax(m_profile.ControlChannelCount(pan_control));
  const double y = 1.0 - tilt_sum / count / PanTiltMax(m_profile.ControlChannelCount(tilt_control));
  m_pad_win->Pad().SetPoint(static_cast<float>(x), static_cast<float>(y));
}

// True stops the message here. The pad pane's own changes are tested before the window's messages,
// because their origin is the pane and the later origin test would let them through.
bool CEquipmentWin::HandleMotion(const LMessage& in) {
  if (in.Is(LKeyboard_Down)) return PanTiltKey(in);
  if (in.Is(LListPane_SelChange) && in.Origin() == &m_list) {
    PadFollowsSelection();
    return false;  // others hear it too
  }
  if (!m_pad_win) {
    // The frame messages of a pad window still being built are its own.
    return dynamic_cast<const CEqPadWin*>(in.Origin()) != nullptr;
  }
  if (in.Is(CPadPane_Change) && in.Origin() == &m_pad_win->Pad()) {
    if (!HasPanTilt()) return true;
    const uint32_t pan_max = PanTiltMax(m_profile.ControlChannelCount(static_cast<size_t>(m_profile.FindPan())));
    const uint32_t tilt_max = PanTiltMax(m_profile.ControlChannelCount(static_cast<size_t>(m_profile.FindTilt())));
    const CPadPane& pad = m_pad_win->Pad();
    // All selected instruments get the same position, so a drag brings them together, unlike
    // NudgePanTilt, which keeps their differences.
    const std::vector<std::pair<uint32_t, uint32_t>> values(m_list.SelectedUnits().size(),
                                                            {PanTiltScaled(pan_max, pad.X()), PanTiltScaled(tilt_max, 1.0 - pad.Y())});
    SetSelectionPanTilt(values);
    return true;
  }
  if (in.Origin() != m_pad_win.get()) return false;
  // The pad window's frame messages stop here: the module manager must not
  // take them for this window's.
  if (in.Is(LFrame_Activate)) {
    // The pad steers this window: the faders and keys keep reaching it.
    ListenToMidi();
  } else if (in.Is(LFrame_Place)) {
    m_pad_place = m_pad_win->WindowContentRect();
    // Copied into the shared last settings as well, so the place reaches SaveLastSettings and not
    // just this window's keys.
    LastSettings().pad_place = m_pad_place;
  } else if (in.Is(LFrame_Close)) {
    // Closed, the window is only hidden: it opens again where it was.
    m_pad_place = m_pad_win->WindowContentRect();
    LastSettings().pad_place = m_pad_place;
    // The window object lives on, so m_pad_win stays set and OpenPadWindow goes straight to
    // selecting it.
    m_pad_win->HideWindow();
  }
  return true;
}

// ---- Commands ---------------------------------------------------------------------

void CEquipmentWin::ReadyMotionMenus(LMenuBar& bar) {
  bar.EnableCommand(kMotMidiCommand);
  bar.EnableCommand(kMotMidiMapCommand);
  bar.EnableCommand(kMotMidiSettingsCommand);
  const bool pan_tilt = HasPanTilt();
  const bool selected = !m_list.SelectedUnits().empty();
  if (pan_tilt) bar.EnableCommand(kMotPadCommand);
  if (pan_tilt && selected) bar.EnableCommand(kMotHomeCommand);
  // The row is checked against the scene count as well as for -1, and DoMotionMenuItem repeats the
  // test before it uses the row as an index.
  const bool scene = m_scene_mode && selected && m_scene_list.SelectedRow() >= 0 &&
                     static_cast<size_t>(m_scene_list.SelectedRow()) < m_set.SceneCount();
  if (scene && pan_tilt) bar.EnableCommand(kMotLissajousCommand);
  if (scene && MotionControl() >= 0) bar.EnableCommand(kMotChaseCommand);
}

// True means the command was recognised, even if a missing selection, scene or MIDI controller
// leaves nothing to do. False passes the item on.
bool CEquipmentWin::DoMotionMenuItem(const LMenuItem& item) {
  if (item.HasCommand(kMotMidiSettingsCommand)) {
    if (CEqMidiCtl* const midi = CEqMidiCtl::Shared()) midi->OpenWindow(WindowParent());
    return true;
  }
  if (item.HasCommand(kMotMidiMapCommand)) {
    if (CEqMidiCtl* const midi = CEqMidiCtl::Shared()) {
      // The map is brought up to date with the profile before its window opens on it.
      midi->SetMap(m_equipment_id.View(), m_profile);
      midi->OpenMapWindow(m_equipment_id.View(), WindowParent());
    }
    return true;
  }
  if (item.HasCommand(kMotPadCommand)) return OpenPadWindow(), true;
  if (item.HasCommand(kMotHomeCommand)) return HomeSelection(), true;
  const bool lissajous = item.HasCommand(kMotLissajousCommand);
  if (!lissajous && !item.HasCommand(kMotChaseCommand)) return false;
  // Both editors work on the selected scene and the selection, the first
  // selected instrument being the reference.
  const std::vector<size_t> units = m_list.SelectedUnits();
  const int32_t scene = m_scene_list.SelectedRow();
  if (!m_scene_mode || units.empty() || scene < 0 || static_cast<size_t>(scene) >= m_set.SceneCount()) return true;
  if (lissajous) {
    if (!HasPanTilt()) return true;
    // Neither entry can be negative after HasPanTilt, so the casts to size_t in the call below
    // hold.
    const int32_t pan = m_list.EntryOfControl(static_cast<size_t>(m_profile.FindPan()));
    const int32_t tilt = m_list.EntryOfControl(static_cast<size_t>(m_profile.FindTilt()));
    RunEqLissajousDialog(this, WindowParent(), m_host, m_runner, m_set, static_cast<size_t>(scene),
                         static_cast<size_t>(pan), static_cast<size_t>(tilt), units, this,
                         MotionText(kLissajousUndo).View());
    return true;
  }
  const int32_t control = MotionControl();
  // Checked again here because the menu's own test ran earlier, when it was made ready. From here
  // on EntryOfControl is known to give an entry.
  if (control < 0) return true;
  RunEqChaseDialog(this, WindowParent(), m_host, m_runner, m_set, static_cast<size_t>(scene),
                   static_cast<size_t>(m_list.EntryOfControl(static_cast<size_t>(control))), units, this,
                   MotionText(kChaseUndo).View());
  return true;
}
