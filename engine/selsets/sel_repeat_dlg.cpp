/*
 * Keeps four linked numbers consistent and shows them in a modal dialog. A committed field reaches
 * Handle, which rounds its value and passes it to SSelRepeat::Fix; Fix clamps it and adjusts the
 * others, and ShowValues writes the ranges and values back into the panes. The panes are only a
 * view of m_values, which the caller reads once the dialog has ended with Add or Remove.
 */
#include "engine/selsets/sel_repeat_dlg.h"

#include <algorithm>
#include <cmath>

#include "foundation/res/res_chain.h"

namespace {

constexpr uint32_t kCloseTitle = 1;
constexpr uint32_t kAddTitle = 2;
constexpr uint32_t kRemoveTitle = 3;
constexpr uint32_t kFirstRepeatLabel = 4;

}  // namespace

void SSelRepeat::Start(int32_t f, int32_t l, int32_t b, int32_t step_value, int32_t first_value,
                       int32_t last_value) {
  // The range is set first because MaxStep and the clamps below read it. f must not exceed l,
  // since std::clamp needs ordered bounds. With f 0, l 511 and b 1 the range is 1 to 512, and so
  // is the step's.
  low = f + b;
  high = l + b;
  step = std::clamp(step_value, 1, MaxStep());
  first = std::clamp(first_value, low, high);
  last = std::clamp(last_value, low, high);
  if (first > last) last = first;
  count = MaxCount();
}

void SSelRepeat::Fix(Field field, int32_t value) {
  switch (field) {
    case kStep:
      step = std::clamp(value, 1, MaxStep());
      break;
    case kFirst:
      first = std::clamp(value, low, high);
      if (first > last) last = first;
      break;
    case kLast:
      last = std::clamp(value, low, high);
      if (last < first) first = last;
      break;
    case kCount: {
      // The count's range is that of the current first and step: the last
      // channel it gives stays within the range.
      const int32_t most = (high - first + step) / step;
      // With first 1, high 512 and step 5, most is 516 / 5 = 103, and a count of 103 puts last at
      // 1 + 102 x 5 = 511.
      count = std::clamp(value, 1, most);
      last = first + (count - 1) * step;
      break;
    }
  }
  // After a count edit this gives the same count back. Otherwise last may lie off the step: first
  // 1, last 10, step 4 gives 13 / 4 = 3, for channels 1, 5 and 9.
  count = MaxCount();
}

CSelRepeatDlg::CSelRepeatDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_close(this),
      m_add(this),
      m_remove(this),
      m_labels{{{this, this}, {this, this}, {this, this}, {this, this}}},
      m_fields{{{this, this, 0, 0}, {this, this, 0, 0}, {this, this, 0, 0}, {this, this, 0, 0}}} {
  m_texts.Open(LResKey(kSelRepeatDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kSelRepeatDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_close.SetTitle(m_texts.GetString(kCloseTitle).View());
  m_add.SetTitle(m_texts.GetString(kAddTitle).View());
  m_remove.SetTitle(m_texts.GetString(kRemoveTitle).View());
  for (uint32_t field = 0; field < m_fields.size(); ++field) {
    m_labels[field].SetText(m_texts.GetString(kFirstRepeatLabel + field).View());
  }
  SetDefaultButton(&m_close);
  SetCancelButton(&m_close);
  ShowValues();
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CSelRepeatDlg::~CSelRepeatDlg() = default;

void CSelRepeatDlg::SetValues(const SSelRepeat& values) {
  m_values = values;
  ShowValues();
}

void CSelRepeatDlg::ShowValues() {
  const auto show = [this](SSelRepeat::Field field, int32_t low, int32_t high, int32_t value) {
    m_fields[field].SetRange(static_cast<float>(low), static_cast<float>(high), 1);
    m_fields[field].SetValue(static_cast<float>(value));
  };
  show(SSelRepeat::kStep, 1, m_values.MaxStep(), m_values.step);
  show(SSelRepeat::kFirst, m_values.low, m_values.high, m_values.first);
  show(SSelRepeat::kLast, m_values.low, m_values.high, m_values.last);
  // The limit is measured to high, not to last, so a larger count can be entered and move last up.
  show(SSelRepeat::kCount, 1, (m_values.high - m_values.first + m_values.step) / m_values.step, m_values.count);
}

LMessage CSelRepeatDlg::Handle(const LMessage& in) {
  if (in.Is(CNumVol_Fix)) {
    for (uint32_t field = 0; field < m_fields.size(); ++field) {
      if (in.Origin() != &m_fields[field]) continue;
      const float shown = m_fields[field].GetValue();
      // The pane's index doubles as the Field value, so m_fields must keep the order of the enum.
      m_values.Fix(static_cast<SSelRepeat::Field>(field), static_cast<int32_t>(std::lround(shown)));
      ShowValues();
      return LMessage::Empty();
    }
  }
  if (in.Is(LStdCtl_Selected)) {
    if (in.Origin() == &m_add) {
      SetResult(kResultAdd);
      return LMessage::Empty();
    }
    if (in.Origin() == &m_remove) {
      SetResult(kResultRemove);
      return LMessage::Empty();
    }
  }
  return LModalDialog::Handle(in);
}
