#include "levels/delay/delay_win.h"

#include <cmath>
#include <memory>
#include <utility>

#include "engine/modules/module_mgr.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "ui/draw/font.h"

namespace {

constexpr std::string_view kDelayKey = "dlytm";
constexpr uint32_t kSecondsPrecision = 2;

}  // namespace

CDelayWin::CDelayWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CNetDriver* driver)
    : CLevelWin(manager, window_parent, &SavedPlace(), kTextsName),
      m_label(this, this),
      m_field(this, this, kSecondsPrecision, 0),
      m_queue(host, driver) {
  m_label.SetFont(LFont(platform::FontKind::kUser));
  m_label.SetText(Texts().GetString(1).View());
  m_field.SetRange(0, kMaxSeconds, kStepSeconds);
  m_field.SetValue(0);
  FinishLayout(kDefaultPlace);
}

CDelayWin::~CDelayWin() = default;

bool CDelayWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CNetDriver>(&args.manager, args.host);
  parts.window =
      std::make_unique<CDelayWin>(&args.manager, args.window_parent, args.host, driver.get());
  parts.driver = std::move(driver);
  return true;
}

uint32_t CDelayWin::DelayMsFromSeconds(double seconds) noexcept {
  if (!(seconds > 0)) return 0;  // NaN too
  return static_cast<uint32_t>(
      std::lround(std::min(seconds, static_cast<double>(kMaxSeconds)) * 1000.0));
}

void CDelayWin::Apply() { m_queue.SetDelayMs(DelayMsFromSeconds(m_field.GetValue())); }

void CDelayWin::SetStoredSeconds(double seconds) {
  if (std::isfinite(seconds))
    m_field.SetValue(static_cast<float>(std::clamp(seconds, 0.0, double{kMaxSeconds})));
}

void CDelayWin::WriteKeys(LPrefNode& node) {
  node.PutNum(kDelayKey, m_field.GetValue());
  CModuleWin::WriteKeys(node);
}

void CDelayWin::ReadKeys(LPrefNode& node) {
  SetStoredSeconds(node.GetNum(kDelayKey, m_field.GetValue()));
  CModuleWin::ReadKeys(node);
  Apply();
}

void CDelayWin::WriteChunk(LChunkWriter& parent) {
  {
    LChunkWriter chunk(parent, kTagDelay);
    chunk.PutF32(m_field.GetValue());
  }
  CModuleWin::WriteChunk(parent);
}

void CDelayWin::ReadChunk(LChunkReader& parent) {
  {
    LChunkReader chunk(parent);
    float seconds = 0;
    if (chunk.Tag() == kTagDelay && chunk.GetF32(seconds)) SetStoredSeconds(seconds);
  }
  CModuleWin::ReadChunk(parent);
  Apply();
}

LMessage CDelayWin::Handle(const LMessage& in) {
  if (in.Is(CNumVol_Fix) && in.Origin() == &m_field) {
    Apply();
    return LMessage::Empty();
  }
  return CModuleWin::Handle(in);
}
