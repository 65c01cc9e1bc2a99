#include "foundation/prefs/app_settings.h"

#include <cmath>

#include "foundation/records/param_list.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/prefs/pref_rec.h"

namespace {

CAppSettings* g_settings = nullptr;

constexpr LRecField kSettingsFields[] = {
    RecU8Field(FourCC("osus"), 0, kRecQuiet),
    RecU32Field(FourCC("ospt"), 51001, kRecQuiet),
    RecU8Field(FourCC("cssr"), 0, kRecQuiet),
    RecU8Field(FourCC("cseo"), 0, kRecQuiet),
    RecU8Field(FourCC("nbyo"), 0, kRecQuiet),
    RecU8Field(FourCC("obyn"), 0, kRecQuiet),
    RecU8Field(FourCC("ptfc")),
    RecU8Field(FourCC("pthv")),
    RecU8Field(FourCC("ptsl")),
    RecU8Field(FourCC("ptbk")),
    RecU8Field(FourCC("chrs")),
    RecU8Field(FourCC("ccst")),
    RecArrayField(FourCC("chrc"), LRecSubtype::kFloat),
    RecNestedField(FourCC("misc"), kParamClass, kParamListType),
    RecNestedField(FourCC("mntr"), kSettingsClass, kMonitorOptionsType),
    RecNestedField(FourCC("snsl"), kParamClass, kParamListType, kRecQuiet),
    RecNestedField(FourCC("vwpr"), kParamClass, kParamListType, kRecQuiet),
    RecNestedField(FourCC("htps"), kParamClass, kParamListType, kRecQuiet),
    RecNestedField(FourCC("cspr"), kParamClass, kParamListType),
    RecU8Field(0),
};

constexpr LRecField kMonitorOptionsFields[] = {
    RecU8Field(FourCC("vsvl"), 1),
    RecU8Field(FourCC("vspc"), 1),
};

uint32_t ColorComponent(float value) {
  if (!(value > 0.0f)) return 0;  // negative and NaN
  if (value >= 1.0f) return 255;
  return static_cast<uint32_t>(value * 255.0f);
}

}  // namespace

const LRecSchema& SettingsSchema() {
  static const LRecSchema schema(kSettingsClass, kSettingsType, kSettingsFields);
  return schema;
}

const LRecSchema& MonitorOptionsSchema() {
  static const LRecSchema schema(kSettingsClass, kMonitorOptionsType, kMonitorOptionsFields);
  return schema;
}

void RegisterSettingsSchemas() {
  RegisterParamListSchemas();
  MonitorOptionsSchema();
  SettingsSchema();
}

CAppSettings::CAppSettings() : CRecNotifier((RegisterSettingsSchemas(), LRec::Create(&SettingsSchema()))) {
  g_settings = this;
}

CAppSettings::~CAppSettings() {
  if (g_settings == this) g_settings = nullptr;
}

CAppSettings* CAppSettings::Instance() noexcept { return g_settings; }

LRec* CAppSettings::NamedValues() const noexcept {
  return Root() ? Root()->GetNested(kSetNamedValues) : nullptr;
}

uint32_t CAppSettings::GetColor() const {
  const LRec* root = Root();
  const std::span<const float> rgb = root ? root->FloatItems(kSetDisplayColor) : std::span<const float>{};
  if (rgb.size() < 3) return kDefaultColor;
  return ColorComponent(rgb[0]) | ColorComponent(rgb[1]) << 8 | ColorComponent(rgb[2]) << 16;
}

LStr CAppSettings::GetString(std::string_view name) const {
  LStr value;
  LParamList::Find(NamedValues(), name, &value);
  return value;
}

void CAppSettings::SetString(std::string_view name, std::string_view text) {
  LParamList::SetString(NamedValues(), nullptr, name, text);
}

long CAppSettings::GetInt(std::string_view name) const { return LParamList::GetIntOr(NamedValues(), name, 0); }

void CAppSettings::SetInt(std::string_view name, long value) {
  LParamList::SetInt(NamedValues(), nullptr, name, value);
}

std::vector<uint8_t> CAppSettings::GetData(std::string_view name) const {
  std::vector<uint8_t> bytes;
  LParamList::GetHex(NamedValues(), name, bytes);
  return bytes;
}

void CAppSettings::SetData(std::string_view name, std::span<const uint8_t> bytes) {
  LParamList::SetHex(NamedValues(), nullptr, name, bytes);
}

bool CAppSettings::Load(LPrefNode& store) {
  LPrefNode node(store, kSettingsPrefsKey, LPrefOpen::kFindOnly);
  if (!node.IsOpen()) return false;
  LRec::LoadFromPrefs(node, Root());
  return true;
}

void CAppSettings::Save(LPrefNode& store) const {
  LPrefNode node(store, kSettingsPrefsKey);
  LRec::SaveToPrefs(node, Root());
}
