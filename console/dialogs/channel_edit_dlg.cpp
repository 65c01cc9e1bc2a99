/*
 * Edits the levels of a channel selection in one fader group, as often as the user applies. The
 * run function cleans up the selection, then loops: the dialog's controls become an SChannelEdit,
 * which ApplyChannelEdit writes to the console state. Within the dialog, level and percent are two
 * views of one value, each recomputed from the other when it changes, and the mode decides which
 * fields are shown. The fields are checked before an edit is read from them, as reading clamps
 * without complaint.
 */
#include "console/dialogs/channel_edit_dlg.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "engine/dmx/level_percent.h"
#include "foundation/records/undo_strm.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/numbers.h"
#include "platform/system/beep.h"

namespace {

constexpr uint32_t kApplyTitle = 1;
constexpr uint32_t kCloseTitle = 2;
constexpr uint32_t kFirstText = 3;
constexpr uint32_t kLastText = 4;
// The mode titles follow each other from here, so mode 2 takes text 7.
constexpr uint32_t kFirstMode = 5;
constexpr uint32_t kPercentLabel = 9;
constexpr uint32_t kChannels = kConsoleChannels;

// Fixed-point percent x 2.55, rounded: 50 gives 8388618 / 65536 = 128, and 100 gives 255. The
// largest product stays far below the 32-bit limit.
uint32_t LevelOf(uint32_t percent) { return (percent * 167117 + 32768) / 65536; }

// The field's value is one its range keeps as it is.
bool InRange(CNumVol& field) {
  const float value = field.GetValue();
  return field.Clamp(value) == value;
}

std::string Numbered(const LStr& text_template, uint32_t value) {
  LStr out;
  const LStr number(FormatULong(value).View());
  FormatTextList(out, text_template.CStr(), std::span<const LStr>(&number, 1));
  return out.ToString();
}

CNativeCtlSpec Plain() { return {}; }

}  // namespace

void ApplyChannelEdit(CCslState& state, LHandler* undo, uint32_t group, std::span<const uint32_t> channels,
                      const SChannelEdit& edit) {
  if (channels.empty()) return;
  // The old levels are saved before anything is written. The rotations depend on it too: the last
  // channel takes the first one's level, which the loop has already overwritten by then.
  std::vector<uint8_t> levels;
  levels.reserve(channels.size());
  for (const uint32_t channel : channels) levels.push_back(state.GetGroupLevel(group, channel));
  const size_t count = channels.size();
  switch (edit.mode) {
    case SChannelEdit::kSetLevel:
      for (const uint32_t channel : channels) state.SetGroupLevel(undo, group, channel, edit.level);
      break;
    case SChannelEdit::kCopy: {
      // Every source is read before the first write, so an overlapping
      // block copies the levels as they were.
      if (edit.target < 1) return;
      const uint32_t first = channels.front();
      for (size_t i = 0; i < count; ++i) {
        // Offsets from the first channel keep the gaps of the selection: channels 4, 5 and 7 with
        // target 11 go to 10, 11 and 13, all 0-based. The 64-bit sum can't wrap a large target
        // round to a low channel; the check above keeps out target 0, where the subtraction would
        // wrap.
        const uint64_t to = uint64_t{edit.target} - 1 + (channels[i] - first);
        if (to < kChannels) state.SetGroupLevel(undo, group, static_cast<uint32_t>(to), levels[i]);
      }
      break;
    }
    case SChannelEdit::kRotateToFirst:
      // Rotates by position in the selection, not by channel number, so unselected channels in
      // between keep their levels.
      for (size_t i = 0; i < count; ++i) state.SetGroupLevel(undo, group, channels[i], levels[(i + 1) % count]);
      break;
    case SChannelEdit::kRotateToLast:
      for (size_t i = 0; i < count; ++i) {
        // Adding count before subtracting keeps the unsigned index from going below zero: with
        // three channels, i = 0 reads index 2.
        state.SetGroupLevel(undo, group, channels[i], levels[(i + count - 1) % count]);
      }
      break;
    default:
      break;
  }
}

CChannelEditDlg::CChannelEditDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_first(this, this),
      m_last(this, this),
      m_modes{{LStdRadio(this, Plain()), LStdRadio(this, Plain()), LStdRadio(this, Plain()), LStdRadio(this, Plain())}},
      m_level(this, this, 0, 0),
      m_percent(this, this, 0, 0),
      m_percent_label(this, this),
      m_target(this, this, 0, 0),
      m_target_end(this, this) {
  m_texts.Open(LResKey(kChannelEditDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kChannelEditDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(kApplyTitle).View());
  m_cancel.SetTitle(m_texts.GetString(kCloseTitle).View());
  for (uint32_t mode = 0; mode < kModeCount; ++mode) {
    m_modes[mode].SetTitle(m_texts.GetString(kFirstMode + mode).View());
    // The modulo closes the ring, linking button 3 back to button 0. Selection is then set and
    // read by index through button 0.
    m_modes[mode].LinkNext(&m_modes[(mode + 1) % kModeCount]);
  }
  m_percent_label.SetText(m_texts.GetString(kPercentLabel).View());
  m_level.SetRange(0, 255, 1);
  m_percent.SetRange(0, 100, 1);
  m_target.SetRange(1, static_cast<float>(kChannels), 1);
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  // Puts texts and fields into a valid state before the first layout; the ranges must be set by
  // then.
  SetChannels(0, 0);
  SetEdit(SChannelEdit{});
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CChannelEditDlg::~CChannelEditDlg() = default;

void CChannelEditDlg::SetChannels(uint32_t first, uint32_t last) {
  m_first_channel = first;
  m_last_channel = last;
  m_first.SetText(Numbered(m_texts.GetString(kFirstText), first + 1));
  m_last.SetText(Numbered(m_texts.GetString(kLastText), last + 1));
  ShowTargetEnd();
  Reflow();  // the texts' widths changed
}

void CChannelEditDlg::SetEdit(const SChannelEdit& edit) {
  // A mode past the last one selects the last button instead of an index the ring doesn't have.
  m_modes[0].SelectIndex(std::min(edit.mode, kModeCount - 1));
  m_level.SetValue(edit.level);
  PercentFromLevel();
  m_target.SetValue(static_cast<float>(edit.target));
  ShowTargetEnd();
  ShowMode();
}

uint32_t CChannelEditDlg::Mode() const {
  const uint32_t mode = m_modes[0].SelectedIndex();
  // With no button on, the index is out of range and the dialog acts as in set-level mode.
  return mode < kModeCount ? mode : SChannelEdit::kSetLevel;
}

SChannelEdit CChannelEditDlg::Edit() {
  // A typed level goes first, because the conversion loses detail: level 129 shows 51 percent, and
  // 51 percent would give back level 130.
  if (m_level.IsPending()) {
    PercentFromLevel();
  } else if (m_percent.IsPending()) {
    LevelFromPercent();
  }
  SChannelEdit edit;
  edit.mode = Mode();
  // Clamped before the cast, since converting a float outside the target type's range is
  // undefined. Fractions are cut.
  edit.level = static_cast<uint8_t>(std::clamp(m_level.GetValue(), 0.0f, 255.0f));
  edit.target = static_cast<uint32_t>(std::clamp(m_target.GetValue(), 1.0f, static_cast<float>(kChannels)));
  return edit;
}

bool CChannelEditDlg::CheckFields() {
  for (CNumVol* field : {&m_level, &m_percent, &m_target}) {
    // Fields that aren't enabled are skipped, so a value left in a field of another mode can't
    // block the edit.
    if (field->IsEnabled() && !InRange(*field)) {
      platform::Beep();
      return false;
    }
  }
  return true;
}

// Must run after each change of mode. Both rotations hide the two groups of fields, as neither
// state comes out as shown.
void CChannelEditDlg::ShowMode() {
  const uint32_t mode = Mode();
  const LPaneState level_state = mode == SChannelEdit::kSetLevel ? LPaneState::kShow : LPaneState::kHide;
  const LPaneState target_state = mode == SChannelEdit::kCopy ? LPaneState::kShow : LPaneState::kHide;
  for (LPane* pane :
       {static_cast<LPane*>(&m_level), static_cast<LPane*>(&m_percent), static_cast<LPane*>(&m_percent_label)}) {
    pane->ChangeState(level_state);
  }
  m_target.ChangeState(target_state);
  m_target_end.ChangeState(target_state);
}

void CChannelEditDlg::PercentFromLevel() {
  const auto level = static_cast<uint32_t>(std::clamp(m_level.GetValue(), 0.0f, 255.0f));
  m_percent.SetValue(static_cast<float>(LevelToPercent(static_cast<uint8_t>(level))));
  // The percent is now derived, not typed; without this, Edit could take it for the user's entry
  // and compute the level from it.
  m_percent.ClearPending();
}

void CChannelEditDlg::LevelFromPercent() {
  const auto percent = static_cast<uint32_t>(std::clamp(m_percent.GetValue(), 0.0f, 100.0f));
  m_level.SetValue(static_cast<float>(LevelOf(percent)));
  m_level.ClearPending();
}

void CChannelEditDlg::ShowTargetEnd() {
  const auto target = static_cast<uint32_t>(std::clamp(m_target.GetValue(), 1.0f, static_cast<float>(kChannels)));
  // The distance is taken from the larger to the smaller channel, so a reversed range doesn't
  // wrap. Channels 9 to 12 with target 20 show " - 23"; with target 511 the end stops at 512.
  const uint32_t span =
      m_last_channel >= m_first_channel ? m_last_channel - m_first_channel : m_first_channel - m_last_channel;
  m_target_end.SetText(" - " + std::string(FormatULong(std::min(span + target, kChannels)).View()));
}

LMessage CChannelEditDlg::Handle(const LMessage& in) {
  if (in.Is(LStdCheck_Change)) {
    for (LStdRadio& mode : m_modes) {
      if (in.Origin() == &mode) {
        ShowMode();
        return LMessage::Empty();
      }
    }
  }
  if (in.Is(LNumEdit_Enter)) {
    // A typed value its field would change is refused, not clamped: the
    // entry stays for the user to correct, and Return applies nothing.
    for (CNumVol* field : {&m_level, &m_percent, &m_target}) {
      if (in.Origin() == field && !InRange(*field)) {
        platform::Beep();
        // Answering here keeps the message from the base class; a valid entry falls through to it
        // below.
        return LMessage::Empty();
      }
    }
  }
  // The field the message came from is the source and the other one follows, so the value the user
  // set isn't recomputed.
  if (in.Is(CNumVol_Move) || in.Is(CNumVol_Fix)) {
    if (in.Origin() == &m_level) {
      PercentFromLevel();
      return LMessage::Empty();
    }
    if (in.Origin() == &m_percent) {
      LevelFromPercent();
      return LMessage::Empty();
    }
    if (in.Origin() == &m_target) {
      ShowTargetEnd();
      return LMessage::Empty();
    }
  }
  return LModalDialog::Handle(in);
}

void RunChannelEditDialog(LHandler* owner, LPane* parent, LHandler* undo, const CConsoleContext& context,
                          uint32_t group, std::span<const uint32_t> channels, SChannelEdit& last) {
  if (channels.empty() || !context.state) return;
  std::vector<uint32_t> selected(channels.begin(), channels.end());
  // Brings the selection into the form ApplyChannelEdit requires; the search for the cut needs the
  // sorted order. For example, 5, 2, 5, 600 becomes 2, 5.
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  selected.erase(std::lower_bound(selected.begin(), selected.end(), kChannels), selected.end());
  if (selected.empty()) return;

  CChannelEditDlg dialog(owner, parent);
  dialog.SetChannels(selected.front(), selected.back());
  dialog.SetEdit(last);
  LStrListResRef texts;
  texts.Open(LResKey(kChannelEditDlgName), nullptr, kResTypeStrings);
  const LStr action = texts.GetString(0);
  // The first application opens the undo step, which holds every later one
  // until the dialog closes (nothing else can record while it runs).
  std::optional<CUndoStrm> step;
  for (;;) {
    const uint32_t result = dialog.RunOnce(LModalDialog::kNoTimeout);
    if (result == LModalDialog::kResultEscape) break;
    // Results other than the two buttons', and refused entries, just run the dialog again with its
    // controls as they are.
    if (result != LModalDialog::kResultDefault || !dialog.CheckFields()) continue;
    last = dialog.Edit();
    // Opened only once there is something to apply, so closing the dialog straight away starts no
    // undo step.
    if (!step) step.emplace(undo, 0, CUndoStrm::kReplayGroup, action.View());
    // Works on the levels the previous round left, so applying a rotation twice moves them by two
    // positions.
    ApplyChannelEdit(*context.state, undo, group, selected, last);
  }
}
