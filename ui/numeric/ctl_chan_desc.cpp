#include "ui/numeric/ctl_chan_desc.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/text/brace_text.h"
#include "foundation/text/numbers.h"
#include "ui/panes/pane.h"

namespace {

// A description value as a base-10 integer, kept within 0..65535.
uint16_t ReadChannelNumber(const LNodeTree& description, std::string_view key) {
  const LStr text = LNode::GetChildValue(description, key);
  const LNumScan<long> scan = ScanLong(text.View());
  if (scan.length == 0) return 0;
  return static_cast<uint16_t>(std::clamp<long>(scan.value, 0, UINT16_MAX));
}

}  // namespace

CCtlChanDesc::CCtlChanDesc(const LNodeTree& description)
    : LPlaceHelper(LNode::GetChildValue(description, "name")) {
  m_channel = ReadChannelNumber(description, "channel");
  if (m_channel == 0) return;
  m_channel_count = std::max<uint16_t>(ReadChannelNumber(description, "channels"), 1);
  m_lsb = std::max<uint16_t>(ReadChannelNumber(description, "lsb"), 1);
}

int32_t CCtlChanDesc::PaneToDmx(double value, double range) const noexcept {
  if (!HasChannel()) {
    if (std::isnan(value)) return 0;
    constexpr double kLimit = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(value), -kLimit, kLimit));
  }
  if (!(range > 0)) return 0;
  const double scale = DmxFullScale();
  const double dmx = std::nearbyint(value * scale / range);  // the default rounding: halves to even
  if (std::isnan(dmx) || dmx < 1) return 0;
  return static_cast<int32_t>(std::min(dmx, scale));
}

double CCtlChanDesc::DmxToPane(int32_t dmx, double range) const noexcept {
  if (!HasChannel()) return dmx;
  return dmx * range / DmxFullScale();
}

std::unique_ptr<LPane> CCtlChanDesc::CreatePane(LPane*) const { return nullptr; }

void CCtlChanDesc::SetRange(LPane*, uint32_t, float, float, float) const {}

void CCtlChanDesc::ShowValue(LPane*, int32_t) const {}

void CCtlChanDesc::SetFormat(LPane*, int32_t, bool) const {}

void CCtlChanDesc::SetArrangement(LPane*, uint8_t) const {}

bool CCtlChanDesc::TakeValue(const LMessage&, int32_t&) const { return false; }
