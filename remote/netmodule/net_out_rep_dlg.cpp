/*
 * Shows the stored repeat rates in two numeric fields and, when the answer is OK, writes the
 * edited values back and puts them into effect. RunRepeatRateDialog drives the sequence: read the
 * settings, fill the fields, get an answer, store, recompute. The constructor loads texts and
 * layout and sets ranges, while rates pass between fields and settings as SNetRepeatRates.
 */
#include "remote/netmodule/net_out_rep_dlg.h"

#include <algorithm>
#include <cmath>

#include "foundation/prefs/app_settings.h"
#include "foundation/res/res_chain.h"

namespace {

constexpr uint32_t kSendLabel = 3;
constexpr uint32_t kFlowLabel = 4;
constexpr uint32_t kUnit = 5;
constexpr float kStep = 0.1f;

// Process-wide; while it is null, RunRepeatRateDialog shows the dialog itself.
RepeatRateDialogRunner g_runner = nullptr;

// A field's value to one decimal, within its range.
double FieldRate(CNumVol& field, double low) {
  // The field holds a float, so 0.2 comes back as roughly 0.200000003; rounding in tenths
  // (2.00000003 to 2, then 2 / 10) restores the double 0.2.
  const double value = std::round(static_cast<double>(field.GetValue()) * 10.0) / 10.0;
  // std::clamp would pass a NaN through, so it is caught first.
  if (std::isnan(value)) return low;
  return std::clamp(value, low, SNetRepeatRates::kMaxRate);
}

}  // namespace

CNetOutRepDlg::CNetOutRepDlg(LHandler* owner, LPane* parent)
    : LModalDialog(owner, parent, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(LDialog::kStandardStyle))),
      m_ok(this),
      m_cancel(this),
      m_send_label(this, this),
      m_send(this, this, 1, 0),
      m_send_unit(this, this),
      m_flow_label(this, this),
      m_flow(this, this, 1, 0),
      m_flow_unit(this, this) {
  m_texts.Open(LResKey(kNetOutRepDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kNetOutRepDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_ok.SetTitle(m_texts.GetString(LDialog::kOkTitleIndex).View());
  m_cancel.SetTitle(m_texts.GetString(LDialog::kCancelTitleIndex).View());
  m_send_label.SetText(m_texts.GetString(kSendLabel).View());
  m_flow_label.SetText(m_texts.GetString(kFlowLabel).View());
  m_send_unit.SetText(m_texts.GetString(kUnit).View());
  m_flow_unit.SetText(m_texts.GetString(kUnit).View());
  m_send.SetRange(static_cast<float>(SNetRepeatRates::kMinSend), static_cast<float>(SNetRepeatRates::kMaxRate),
                  kStep);
  m_flow.SetRange(static_cast<float>(SNetRepeatRates::kMinFlow), static_cast<float>(SNetRepeatRates::kMaxRate),
                  kStep);
  // The fields hold the defaults 0.2 and 2 until a caller sets other rates.
  SetRates(SNetRepeatRates{});
  SetDefaultButton(&m_ok);
  SetCancelButton(&m_cancel);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CNetOutRepDlg::~CNetOutRepDlg() = default;

void CNetOutRepDlg::SetRates(const SNetRepeatRates& rates) {
  m_send.SetValue(static_cast<float>(rates.net_send));
  m_flow.SetValue(static_cast<float>(rates.flow_out));
}

SNetRepeatRates CNetOutRepDlg::Rates() {
  SNetRepeatRates rates;
  rates.net_send = FieldRate(m_send, SNetRepeatRates::kMinSend);
  rates.flow_out = FieldRate(m_flow, SNetRepeatRates::kMinFlow);
  return rates;
}

bool RunRepeatRateDialog(LHandler* owner, LPane* parent, CAppSettings* settings) {
  CNetOutRepDlg dialog(owner, parent);
  dialog.SetRates(ReadRepeatRates(settings));
  // The runner's return value is judged exactly like a DoModal result.
  const uint32_t result = g_runner ? g_runner(dialog) : dialog.DoModal();
  if (result != LModalDialog::kResultDefault) return false;
  if (settings) StoreRepeatRates(*settings, dialog.Rates());
  // This must follow the store, because it reads the rates back from the settings. With null
  // settings it applies the defaults, 5000 ms and 500 ms.
  ComputeRepeatIntervals(settings);
  return true;
}

void SetRepeatRateDialogRunnerForTesting(RepeatRateDialogRunner runner) noexcept { g_runner = runner; }
