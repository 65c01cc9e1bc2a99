#include "ui/draw/font.h"

#include <algorithm>
#include <vector>

namespace {

constexpr double kNoFontPoints = 12.0;  // what a missing font measures

// In registration order.
std::vector<LFontData*>& Registry() {
  static std::vector<LFontData*> registry;
  return registry;
}

LPreferredFontQuery& PreferredFonts() {
  static LPreferredFontQuery query;
  return query;
}

}  // namespace

LFontData::~LFontData() {
  std::vector<LFontData*>& registry = Registry();
  registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
}

platform::FontSpec LFontData::PlatformSpec() const {
  platform::FontSpec desc = m_key;
  const LPreferredFontQuery& query = PreferredFonts();
  std::string family;
  double points = 0;
  if (query && m_key.kind != platform::FontKind::kNamed && query(m_key.kind, family, points)) {
    desc.family = family;
    desc.preferred_size = points > 0 ? points : 0;
  }
  return desc;
}

const platform::FontMetrics& LFontData::Metrics() const {
  platform::TextMetrics& metrics = platform::SystemTextMetrics();
  if (!m_valid || m_generation != metrics.FontGeneration()) {
    m_metrics = metrics.Metrics(PlatformSpec());
    m_generation = metrics.FontGeneration();
    m_valid = true;
  }
  return m_metrics;
}

LFontData* LFont::Find(const platform::FontSpec& key) {
  for (LFontData* record : Registry()) {
    if (record->m_key == key) return record;
  }
  return nullptr;
}

LFont LFont::Intern(platform::FontSpec key) {
  if (key.kind != platform::FontKind::kNamed) key.family.clear();
  key.preferred_size = 0;
  if (LFontData* found = Find(key)) return LFont(LHandle<LFontData>(found));
  LFontData* made = new LFontData(key);
  Registry().push_back(made);
  return LFont(LHandle<LFontData>(made));
}

size_t LFont::RegistrySize() { return Registry().size(); }

void LFont::SetStandard(platform::FontKind kind) {
  platform::FontSpec key;
  key.kind = kind;
  *this = Intern(key);
}

void LFont::Replace(platform::FontSpec key) { *this = Intern(std::move(key)); }

void LFont::WithRelativeSize(int32_t percent) {
  if (!m_data || m_data->m_key.relative_size == percent) return;
  platform::FontSpec key = m_data->m_key;
  key.relative_size = percent;
  Replace(std::move(key));
}

void LFont::WithTrait(uint32_t weight) {
  if (!m_data || m_data->m_key.bold == (weight == kBold)) return;
  platform::FontSpec key = m_data->m_key;
  key.bold = weight == kBold;
  Replace(std::move(key));
}

void LFont::WithSlant(uint32_t slant) {
  if (!m_data || m_data->m_key.italic == (slant == kItalic)) return;
  platform::FontSpec key = m_data->m_key;
  key.italic = slant == kItalic;
  Replace(std::move(key));
}

double LFont::PointSize() const { return m_data ? m_data->Metrics().point_size : kNoFontPoints; }

std::string LFont::FamilyName() const { return m_data ? m_data->Metrics().family : std::string(); }

platform::FontSpec LFont::PlatformFont() const { return m_data ? m_data->PlatformSpec() : platform::FontSpec{}; }

void LFont::InvalidateAll() {
  for (LFontData* record : Registry()) record->m_valid = false;
  platform::SystemTextMetrics().FontsChanged();
}

void LFont::SetPreferredFontQuery(LPreferredFontQuery query) { PreferredFonts() = std::move(query); }
