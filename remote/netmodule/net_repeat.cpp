/*
 * Turns the two stored rates into millisecond intervals and publishes them process-wide.
 * ComputeRepeatIntervals reads both rates through ReadRepeatRates, hands the resend interval to
 * CNetDmxMerge and keeps the flow interval in an atomic that FlowRepeatMs reads. Storing new rates
 * leaves the intervals as they are until the computation runs again.
 */
#include "remote/netmodule/net_repeat.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/net/net_dmx_merge.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/param_list.h"
#include "foundation/text/numbers.h"

namespace {

constexpr uint32_t kFlowRepeatBeforeComputing = 500;
std::atomic<uint32_t> g_flow_repeat_ms{kFlowRepeatBeforeComputing};

// A missing value gives the fallback, while a value out of range is pulled to the nearest limit: a
// stored 55 reads as 40.
double ReadRate(const CAppSettings* settings, std::string_view key, double fallback, double low) {
  if (!settings || !settings->NamedValues()) return fallback;
  double value = fallback;
  if (LParamList::GetFloat(settings->NamedValues(), key, value) < 0) return fallback;
  if (std::isnan(value)) return low;
  return std::clamp(value, low, SNetRepeatRates::kMaxRate);
}

}  // namespace

SNetRepeatRates ReadRepeatRates(const CAppSettings* settings) {
  SNetRepeatRates rates;
  rates.net_send = ReadRate(settings, kNetSendRepKey, SNetRepeatRates::kMinSend, SNetRepeatRates::kMinSend);
  rates.flow_out = ReadRate(settings, kFlowOutRepKey, SNetRepeatRates::kMinFlow, SNetRepeatRates::kMinFlow);
  return rates;
}

void StoreRepeatRates(CAppSettings& settings, const SNetRepeatRates& rates) {
  settings.SetString(kNetSendRepKey, FormatFixed(rates.net_send, 1).View());
  settings.SetString(kFlowOutRepKey, FormatFixed(rates.flow_out, 1).View());
}

uint32_t ResendIntervalMs(double net_send_rate) noexcept {
  // The lower bound also prevents division by zero. A rate of 0.3 gives 3333 ms, 40 gives 25 ms.
  return static_cast<uint32_t>(1000.0 / std::max(net_send_rate, SNetRepeatRates::kMinSend));
}

uint32_t FlowRepeatIntervalMs(double flow_out_rate) noexcept {
  // The bound here is 1, below the 2 that ReadRate enforces, so it matters just for direct
  // callers: a rate of 0 gives 1000 ms.
  return static_cast<uint32_t>(1000.0 / std::max(flow_out_rate, 1.0));
}

void ComputeRepeatIntervals(const CAppSettings* settings) {
  const SNetRepeatRates rates = ReadRepeatRates(settings);
  CNetDmxMerge::SetGlobalResendMs(ResendIntervalMs(rates.net_send));
  // Relaxed order is enough because the interval is a single number that guards no other data.
  g_flow_repeat_ms.store(FlowRepeatIntervalMs(rates.flow_out), std::memory_order_relaxed);
}

uint32_t FlowRepeatMs() noexcept { return g_flow_repeat_ms.load(std::memory_order_relaxed); }

void ResetRepeatIntervalsForTesting() {
  CNetDmxMerge::SetGlobalResendMs(CNetDmxMerge::kDefaultResendMs);
  g_flow_repeat_ms.store(kFlowRepeatBeforeComputing, std::memory_order_relaxed);
}
