#include "levels/regulator/regulator_win.h"

#include <utility>

#include "engine/modules/module_mgr.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "platform/window_style.h"

namespace {

constexpr char kTextsName[] = "RGLTRWIN";
constexpr int32_t kWindowStyle = 3;  // titled, closable, miniaturizable; no menu bar

struct SFieldInfo {
  std::string_view key;
  float min;
  float max;
  float initial;
};

// In Field order.
constexpr SFieldInfo kFieldInfo[CRegulatorWin::kFieldCount] = {
    {"dimmers", 0, CDmxFrame::kMaxSlots, CRegDriver::kDefaultSlots},
    {"ratelmt", CRegulatorWin::kMinRate, CRegulatorWin::kMaxRate, CRegDriver::kDefaultRate},
};

// Where a new Regulator window opens while the kind has none saved.
constexpr CLRect kDefaultPlace{100, 120, 100 + 220, 120 + 110};

}  // namespace

CRegulatorWin::CRegulatorWin(LHandler* manager, LPane* window_parent, CRegDriver* driver)
    : CModuleWin(manager, window_parent,
                 LWindowSpec(LWindowSpec::kModule, LWindowStyle(kWindowStyle)), &SavedPlace()),
      m_driver(driver) {
  m_texts.Open(LResKey(kTextsName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kTextsName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  for (uint32_t field = 0; field < kFieldCount; ++field) {
    m_labels[field] = std::make_unique<LTextPane>(this, this);
    m_labels[field]->SetText(m_texts.GetString(1 + field).View());
  }
  for (uint32_t field = 0; field < kFieldCount; ++field) {
    const SFieldInfo& info = kFieldInfo[field];
    m_fields[field] = std::make_unique<CNumVol>(this, this, 0, 0);
    m_fields[field]->SetRange(info.min, info.max, 1);
    m_fields[field]->SetValue(info.initial);
  }
  PlaceWindow(kDefaultPlace);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
  Apply();
}

CRegulatorWin::~CRegulatorWin() = default;

CLRect& CRegulatorWin::SavedPlace() noexcept {
  static CLRect place;
  return place;
}

void CRegulatorWin::SaveLastSettings(LPrefNode& group) { WriteLastPlace(group, SavedPlace()); }

void CRegulatorWin::LoadLastSettings(LPrefNode& group) { ReadLastPlace(group, SavedPlace()); }

bool CRegulatorWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CRegDriver>(&args.manager, args.host);
  parts.window = std::make_unique<CRegulatorWin>(&args.manager, args.window_parent, driver.get());
  parts.driver = std::move(driver);
  return true;
}

uint32_t CRegulatorWin::Value(Field field) const noexcept {
  const float value = m_fields[field]->GetValue();
  return value > 0 ? static_cast<uint32_t>(value) : 0;
}

void CRegulatorWin::Apply() {
  if (!m_driver) return;
  m_driver->SetSlotCount(Value(kSlots));
  m_driver->SetRate(Value(kRate));
}

void CRegulatorWin::WriteKeys(LPrefNode& node) {
  for (uint32_t field = 0; field < kFieldCount; ++field) {
    node.PutInt(kFieldInfo[field].key, static_cast<long>(Value(static_cast<Field>(field))));
  }
  CModuleWin::WriteKeys(node);
}

void CRegulatorWin::ReadKeys(LPrefNode& node) {
  for (uint32_t field = 0; field < kFieldCount; ++field) {
    const long value =
        node.GetInt(kFieldInfo[field].key, static_cast<long>(Value(static_cast<Field>(field))));
    m_fields[field]->SetValue(static_cast<float>(value));
  }
  CModuleWin::ReadKeys(node);
  Apply();
}

void CRegulatorWin::WriteChunk(LChunkWriter& parent) {
  {
    LChunkWriter chunk(parent, kTagRegulator);
    for (uint32_t field = 0; field < kFieldCount; ++field) {
      chunk.PutU16(static_cast<uint16_t>(Value(static_cast<Field>(field))));
    }
  }
  CModuleWin::WriteChunk(parent);
}

void CRegulatorWin::ReadChunk(LChunkReader& parent) {
  {
    LChunkReader chunk(parent);
    if (chunk.Tag() == kTagRegulator) {
      for (uint32_t field = 0; field < kFieldCount; ++field) {
        uint32_t value = 0;
        if (!chunk.GetU16(value)) break;
        m_fields[field]->SetValue(static_cast<float>(value));
      }
    }
  }
  CModuleWin::ReadChunk(parent);
  Apply();
}

LMessage CRegulatorWin::Handle(const LMessage& in) {
  if (in.Is(CNumVol_Fix)) {
    for (const auto& field : m_fields) {
      if (in.Origin() == field.get()) {
        Apply();
        return LMessage::Empty();
      }
    }
  }
  return CModuleWin::Handle(in);
}
