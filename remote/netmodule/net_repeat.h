// The two process-wide repeat rates of the network modules, kept as named
// values of the application settings (text with one decimal, per second):
// "netsendrep", how often unchanged network output is sent again, and
// "flowoutrep", how often received network data is handed again to the
// module's driver while its sender lives.
// Intervals: resend = 1000 / max(netsendrep, 0.2) ms, truncated, 5000 ms
// with nothing stored (the hub uses the smaller of it and the protocol's
// keep-alive); flow repeat = 1000 / max(flowoutrep, 1) ms, truncated, 500 ms
// with nothing stored. A stored rate outside 0.2..40 (2..40 for flowoutrep),
// or one that is not a number, is held to the range when read.
// Before the first computation the resend interval is the hub's 4000 ms and
// the flow repeat interval 500 ms.
// Computing: main thread; FlowRepeatMs: any thread.
#pragma once

#include <cstdint>
#include <string_view>

class CAppSettings;

inline constexpr std::string_view kNetSendRepKey = "netsendrep";
inline constexpr std::string_view kFlowOutRepKey = "flowoutrep";

struct SNetRepeatRates {
  static constexpr double kMinSend = 0.2;
  static constexpr double kMinFlow = 2.0;
  static constexpr double kMaxRate = 40.0;

  double net_send = kMinSend;  // per second
  double flow_out = kMinFlow;  // per second
};

// The stored rates, held to their ranges; the defaults for missing ones (or
// with no settings).
SNetRepeatRates ReadRepeatRates(const CAppSettings* settings);
// Stores both with one decimal.
void StoreRepeatRates(CAppSettings& settings, const SNetRepeatRates& rates);

uint32_t ResendIntervalMs(double net_send_rate) noexcept;
uint32_t FlowRepeatIntervalMs(double flow_out_rate) noexcept;

// Reads the rates and sets both intervals (the hub's global resend interval
// and FlowRepeatMs).
void ComputeRepeatIntervals(const CAppSettings* settings);
uint32_t FlowRepeatMs() noexcept;
// Tests: back to the values before any computation.
void ResetRepeatIntervalsForTesting();
