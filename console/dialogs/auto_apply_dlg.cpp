/*
 * Asks in a modal dialog which range of scenes a level change should reach, showing the channel
 * with its old and new levels. RunAutoApplyDialog drives it: it builds the dialog, fills in the
 * texts, selects the remembered radio, then runs until the user confirms or cancels. The chosen
 * radio's index is both the result and the value remembered for the next call.
 */
#include "console/dialogs/auto_apply_dlg.h"

#include <string>

#include "engine/dmx/level_percent.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/numbers.h"
#include "ui/draw/font.h"

namespace {

constexpr uint32_t kChannelLabel = 3;
constexpr uint32_t kNewLabel = 4;
constexpr uint32_t kOldLabel = 5;
// Radio i takes string kFirstRange + i, so the titles must stay consecutive; the seven radios use
// 6 to 12, just below kOthersSuffix.
constexpr uint32_t kFirstRange = 6;
constexpr uint32_t kOthersSuffix = 13;

std::string LevelText(uint8_t level) {
  const uint32_t percent = LevelToPercent(level);
  std::string text(FormatULong(level).View());
  text += " (";
  text += FormatULong(percent).View();
  text += "%)";
  return text;
}

std::string Level16Text(uint16_t level) {
  // The product is taken in double, and two decimals are shown because one step of a 16-bit level
  // is far below one percent: 32768 gives 32768 (50.00%).
  const auto percent = static_cast<float>(static_cast<double>(level) * 100.0 / 65535.0);
  std::string text(FormatULong(level).View());
  text += " (";
  text += FormatFixed(percent, 2).View();
  text += "%)";
  return text;
}

CNativeCtlSpec SmallRadio() { return CNativeCtlSpec::InitDefault(0, LFont(platform::FontKind::kSmallSystem)); }

}  // namespace

CAutoApplyDlg::CAutoApplyDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_channel_label(this, this),
      m_channel(this, this),
      m_new_label(this, this),
      m_new_level(this, this),
      m_old_label(this, this),
      m_old_level(this, this),
      m_ranges{{LStdRadio(this, SmallRadio()), LStdRadio(this, SmallRadio()), LStdRadio(this, SmallRadio()),
                LStdRadio(this, SmallRadio()), LStdRadio(this, SmallRadio()), LStdRadio(this, SmallRadio()),
                LStdRadio(this, SmallRadio())}} {
  // The string resource has to be open before the first GetString below.
  m_texts.Open(LResKey(kAutoApplyDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kAutoApplyDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(LDialog::kOkTitleIndex).View());
  m_cancel.SetTitle(m_texts.GetString(LDialog::kCancelTitleIndex).View());
  // The two arrays pair up by index, so a label added to one needs its pane at the same place in
  // the other.
  const uint32_t labels[] = {kChannelLabel, kNewLabel, kOldLabel};
  LTextPane* const label_panes[] = {&m_channel_label, &m_new_label, &m_old_label};
  for (uint32_t i = 0; i < 3; ++i) {
    label_panes[i]->SetText(m_texts.GetString(labels[i]).View());
    label_panes[i]->SetAlignment(platform::TextAlign::kRight);
  }
  for (uint32_t i = 0; i < kRangeCount; ++i) {
    m_ranges[i].SetTitle(m_texts.GetString(kFirstRange + i).View());
    // The modulo links the last radio back to the first, closing the ring; SetRange and GetRange
    // then reach the whole group through radio 0.
    m_ranges[i].LinkNext(&m_ranges[(i + 1) % kRangeCount]);
  }
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CAutoApplyDlg::~CAutoApplyDlg() = default;

void CAutoApplyDlg::SetChannel(uint32_t channel, uint32_t others) {
  std::string text(FormatULong(channel).View());
  if (others != 0) {
    LStr suffix;
    // A named local, because the span passed below only points at it.
    const LStr count(FormatULong(others).View());
    FormatTextList(suffix, m_texts.GetString(kOthersSuffix).CStr(), std::span<const LStr>(&count, 1));
    text += suffix.View();
  }
  m_channel.SetText(text);
}

void CAutoApplyDlg::SetNewLevel(uint8_t level) { m_new_level.SetText(LevelText(level)); }
void CAutoApplyDlg::SetOldLevel(uint8_t level) { m_old_level.SetText(LevelText(level)); }
void CAutoApplyDlg::SetNewLevel16(uint16_t level) { m_new_level.SetText(Level16Text(level)); }
void CAutoApplyDlg::SetOldLevel16(uint16_t level) { m_old_level.SetText(Level16Text(level)); }

void CAutoApplyDlg::SetRange(uint32_t index) { m_ranges[0].SelectIndex(index); }

uint32_t CAutoApplyDlg::GetRange() const { return m_ranges[0].SelectedIndex(); }

std::optional<uint32_t> RunAutoApplyDialog(LHandler* owner, LPane* parent, const SAutoApplyShown& shown,
                                           uint32_t& remembered) {
  CAutoApplyDlg dialog(owner, parent);
  dialog.SetChannel(shown.channel, shown.others);
  // The 8-bit path keeps just the low byte, so levels above 255 need the wide flag: 256 would show
  // as 0.
  if (shown.wide) {
    dialog.SetNewLevel16(shown.new_level);
    dialog.SetOldLevel16(shown.old_level);
  } else {
    dialog.SetNewLevel(static_cast<uint8_t>(shown.new_level));
    dialog.SetOldLevel(static_cast<uint8_t>(shown.old_level));
  }
  dialog.SetRange(remembered);
  uint32_t result = LModalDialog::kResultRunning;
  // Any result other than confirm or cancel keeps the dialog running.
  while (result != LModalDialog::kResultDefault && result != LModalDialog::kResultEscape) {
    result = dialog.RunOnce(LModalDialog::kNoTimeout);
  }
  // Cancelling returns no value and leaves the caller's remembered range as it was.
  if (result != LModalDialog::kResultDefault) return std::nullopt;
  remembered = dialog.GetRange();
  return remembered;
}
