/*
 * Supplies mark colours and the delay and fade of new steps. The defaults live in two process-wide
 * atomics as whole tenths of a second and are converted to seconds only at the accessors.
 * EqNewStepValue asks the settings first and falls back to those atomics for each value
 * separately.
 */
#include "equipment/model/eq_model_tables.h"

#include <array>
#include <atomic>
#include <string_view>

#include "foundation/prefs/app_settings.h"
#include "foundation/text/numbers.h"

namespace {

constexpr uint16_t kDefaultDelayTenths = 0;
constexpr uint16_t kDefaultFadeTenths = 20;  // 2.0 s

std::atomic<uint16_t> g_delay_tenths{kDefaultDelayTenths};
std::atomic<uint16_t> g_fade_tenths{kDefaultFadeTenths};

const std::array<uint32_t, 6>& MarkTable() {
  static const std::array<uint32_t, 6> table = {
      0x000000,  // none
      0xFF0000,  // red
      0x00FF00,  // green
      0x0000FF,  // blue
      0xFFFF00,  // yellow
      0x808080,  // grey
  };
  return table;
}

// Falls back when there is no store, the text is empty, or no number can be scanned from it. Only
// a scan length above 0 is required, so the length of the text isn't compared with it.
uint16_t TenthsSetting(const CAppSettings* settings, std::string_view name, uint16_t fallback) {
  if (!settings) return fallback;
  const LStr text = settings->GetString(name);
  if (text.IsEmpty()) return fallback;
  const LNumScan<double> scan = ScanDouble(text.View());
  return scan.length > 0 ? CEqStep::TenthsFromSeconds(scan.value) : fallback;
}

}  // namespace

uint32_t EqMarkColor(uint32_t mark) noexcept {
  const auto& table = MarkTable();
  // Clamps to the last entry: mark 9 reads index 5, grey.
  return table[mark < table.size() ? mark : table.size() - 1];
}

double EqDefaultStepDelay() noexcept {
  return g_delay_tenths.load(std::memory_order_relaxed) * 0.1;
}
double EqDefaultStepFade() noexcept { return g_fade_tenths.load(std::memory_order_relaxed) * 0.1; }
// Precision finer than a tenth is lost: 1.26 is stored as 13 and read back as 1.3.
void SetEqDefaultStepDelay(double seconds) noexcept {
  g_delay_tenths.store(CEqStep::TenthsFromSeconds(seconds), std::memory_order_relaxed);
}
void SetEqDefaultStepFade(double seconds) noexcept {
  g_fade_tenths.store(CEqStep::TenthsFromSeconds(seconds), std::memory_order_relaxed);
}

CEqStepValue EqNewStepValue(const CAppSettings* settings) {
  CEqStepValue value;
  value.delay =
      TenthsSetting(settings, "eqstepinid", g_delay_tenths.load(std::memory_order_relaxed));
  value.fade = TenthsSetting(settings, "eqstepinif", g_fade_tenths.load(std::memory_order_relaxed));
  return value;
}
