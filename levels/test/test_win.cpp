#include "levels/test/test_win.h"

#include <utility>

#include "engine/modules/module_mgr.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "platform/window_style.h"
#include "ui/panes/key_state.h"

namespace {

constexpr char kTextsName[] = "TESTWIN";
constexpr int32_t kWindowStyle = 3;  // titled, closable, miniaturizable; no menu bar

constexpr uint8_t kEnterKey = 3;
constexpr uint8_t kReturnKey = 13;

struct SFieldInfo {
  std::string_view key;
  float min;
  float max;
  float initial;
};

// In Field order.
constexpr SFieldInfo kFieldInfo[CTestWin::kFieldCount] = {
    {"dimmers", 0, 512, 512},
    {"dimmer", 1, 512, 1},
    {"value", 0, 255, 0},
    {"contin", 0, 840, 0},
};

// Where a new Test window opens while the kind has none saved.
constexpr CLRect kDefaultPlace{80, 100, 80 + 240, 100 + 200};

}  // namespace

CTestWin::CTestWin(LHandler* manager, LPane* window_parent, CTestDriver* driver)
    : CModuleWin(manager, window_parent,
                 LWindowSpec(LWindowSpec::kModule, LWindowStyle(kWindowStyle)), &SavedPlace()),
      m_driver(driver),
      m_apply(this) {
  m_texts.Open(LResKey(kTextsName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kTextsName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_apply.SetTitle(m_texts.GetString(1).View());
  for (uint32_t field = 0; field < kFieldCount; ++field) {
    m_labels[field] = std::make_unique<LTextPane>(this, this);
    m_labels[field]->SetText(m_texts.GetString(2 + field).View());
  }
  for (uint32_t field = 0; field < kFieldCount; ++field) {
    const SFieldInfo& info = kFieldInfo[field];
    m_fields[field] = std::make_unique<CNumVol>(this, this, 0, 0);
    m_fields[field]->SetRange(info.min, info.max, 1);
    m_fields[field]->SetValue(info.initial);
  }
  m_apply.SetDefault(true);
  PlaceWindow(kDefaultPlace);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CTestWin::~CTestWin() = default;

CLRect& CTestWin::SavedPlace() noexcept {
  static CLRect place;
  return place;
}

void CTestWin::SaveLastSettings(LPrefNode& group) { WriteLastPlace(group, SavedPlace()); }

void CTestWin::LoadLastSettings(LPrefNode& group) { ReadLastPlace(group, SavedPlace()); }

bool CTestWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CTestDriver>(&args.manager, args.host);
  parts.window = std::make_unique<CTestWin>(&args.manager, args.window_parent, driver.get());
  parts.driver = std::move(driver);
  return true;
}

uint32_t CTestWin::Value(Field field) const noexcept {
  const float value = m_fields[field]->GetValue();
  return value > 0 ? static_cast<uint32_t>(value) : 0;
}

void CTestWin::Apply() {
  if (m_driver) m_driver->SetPattern(Value(kSlots), Value(kChannel), Value(kLevel), Value(kRate));
}

void CTestWin::ApplyIfContinuous() {
  if (Value(kRate) > 0) Apply();
}

void CTestWin::WriteKeys(LPrefNode& node) {
  for (uint32_t field = 0; field < kFieldCount; ++field) {
    node.PutInt(kFieldInfo[field].key, static_cast<long>(Value(static_cast<Field>(field))));
  }
  CModuleWin::WriteKeys(node);
}

void CTestWin::ReadKeys(LPrefNode& node) {
  for (uint32_t field = 0; field < kFieldCount; ++field) {
    const long value =
        node.GetInt(kFieldInfo[field].key, static_cast<long>(Value(static_cast<Field>(field))));
    m_fields[field]->SetValue(static_cast<float>(value));
  }
  CModuleWin::ReadKeys(node);
  ApplyIfContinuous();
}

void CTestWin::WriteChunk(LChunkWriter& parent) {
  {
    LChunkWriter chunk(parent, kTagTest);
    for (uint32_t field = 0; field < kFieldCount; ++field) {
      chunk.PutU16(static_cast<uint16_t>(Value(static_cast<Field>(field))));
    }
  }
  CModuleWin::WriteChunk(parent);
}

void CTestWin::ReadChunk(LChunkReader& parent) {
  {
    LChunkReader chunk(parent);
    if (chunk.Tag() == kTagTest) {
      for (uint32_t field = 0; field < kFieldCount; ++field) {
        uint32_t value = 0;
        if (!chunk.GetU16(value)) break;
        m_fields[field]->SetValue(static_cast<float>(value));
      }
    }
  }
  CModuleWin::ReadChunk(parent);
  ApplyIfContinuous();
}

LMessage CTestWin::Handle(const LMessage& in) {
  if (in.Is(CNumVol_Fix)) {
    for (const auto& field : m_fields) {
      if (in.Origin() == field.get()) {
        Apply();
        return LMessage::Empty();
      }
    }
  }
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_apply) {
    Apply();
    return LMessage::Empty();
  }
  if (in.Is(LKeyboard_Down)) {
    // Return and Enter press the default button, as in a dialog.
    const LKeyState* keys = LKeyState::Instance();
    const uint8_t key = keys ? keys->Character() : 0;
    if (key == kReturnKey || key == kEnterKey) {
      if (m_apply.IsActive()) Apply();
      return LMessage::Empty();
    }
  }
  return CModuleWin::Handle(in);
}
