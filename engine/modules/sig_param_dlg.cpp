#include "engine/modules/sig_param_dlg.h"

#include <algorithm>
#include <cmath>

#include "foundation/res/res_chain.h"
#include "platform/system/clock.h"
#include "ui/dialogs/message_dialog.h"

namespace {

constexpr uint32_t kFirstParamLabel = 3;
constexpr uint32_t kRefusedText = 6;

// What each field shows for stored 0 .. 255.
constexpr uint32_t kFieldMin[3] = {CSigParamDlg::kBreakMinUs, CSigParamDlg::kMabMinUs, CSigParamDlg::kMbsMin};

}  // namespace

CSigParamDlg::CSigParamDlg(LHandler* owner, LPane* parent, const SDmxIfcHolders& holders)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_holders(holders),
      m_ok(this),
      m_cancel(this),
      m_labels{{{this, this}, {this, this}, {this, this}}},
      m_fields{{{this, this, 0, 0}, {this, this, 0, 0}, {this, this, 0, 0}}} {
  m_request.context = this;
  m_request.done = &CSigParamDlg::Configured;
  m_texts.Open(LResKey(kSigParamDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kSigParamDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(LDialog::kOkTitleIndex).View());
  m_cancel.SetTitle(m_texts.GetString(LDialog::kCancelTitleIndex).View());
  for (uint32_t field = 0; field < m_fields.size(); ++field) {
    m_labels[field].SetText(m_texts.GetString(kFirstParamLabel + field).View());
    m_fields[field].SetRange(static_cast<float>(kFieldMin[field]), static_cast<float>(kFieldMin[field] + kStoredMax),
                             1);
  }
  // The interface's own defaults, until Run shows the flow's.
  SetTiming(CDmxTiming{});
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CSigParamDlg::~CSigParamDlg() { CancelPending(); }

void CSigParamDlg::SetTiming(const CDmxTiming& timing) {
  const uint32_t stored[3] = {timing.brk, timing.mab, timing.mbs};
  for (uint32_t field = 0; field < m_fields.size(); ++field) {
    m_fields[field].SetValue(static_cast<float>(std::min(stored[field], kStoredMax) + kFieldMin[field]));
  }
}

CDmxTiming CSigParamDlg::ShownTiming() {
  uint32_t stored[3] = {};
  for (uint32_t field = 0; field < m_fields.size(); ++field) {
    const float shown = m_fields[field].GetValue() - static_cast<float>(kFieldMin[field]);
    stored[field] = shown > 0 ? std::min(static_cast<uint32_t>(std::trunc(shown)), kStoredMax) : 0;
  }
  return CDmxTiming{stored[0], stored[1], stored[2]};
}

bool CSigParamDlg::Run(CDmxTiming& timing) {
  m_opening = timing;
  SetTiming(timing);
  if (DoModal() == kResultDefault) {
    timing = ShownTiming();
    return true;
  }
  Restore();
  return false;
}

void CSigParamDlg::CancelPending() {
  for (CDmxIoH* holder : m_holders.holders) {
    if (holder) holder->CancelConfigure(m_request);
  }
  m_pending = false;
}

void CSigParamDlg::Send(const CDmxTiming& timing, bool quiet) {
  CancelPending();
  if (!m_holders.active) return;
  m_quiet = quiet;
  m_pending = true;
  m_request.timing = timing;
  m_holders.active->Configure(m_request);
}

void CSigParamDlg::Restore() {
  Send(m_opening, true);
  const uint64_t start = platform::MonotonicMs();
  while (m_pending) {
    const uint64_t elapsed = platform::MonotonicMs() - start;
    if (elapsed >= kRestoreWaitMs) break;
    RunOnce(static_cast<uint32_t>(kRestoreWaitMs - elapsed));
  }
}

void CSigParamDlg::Configured(void* context, CDmxTimingReq&, uint32_t status) {
  auto* const self = static_cast<CSigParamDlg*>(context);
  self->m_pending = false;
  if (status != CDmxTimingReq::kRefused || self->m_quiet) return;
  CSimpleMessageDialog box(self->Parent(), self, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle)));
  box.Run(self->m_texts.GetString(kRefusedText).View(), 0, false);
}

LMessage CSigParamDlg::Handle(const LMessage& in) {
  if (in.Is(CNumVol_Fix)) {
    for (CNumVol& field : m_fields) {
      if (in.Origin() == &field) {
        Send(ShownTiming(), false);
        return LMessage::Empty();
      }
    }
  }
  return LModalDialog::Handle(in);
}
