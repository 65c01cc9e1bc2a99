#include "ui/dialogs/view_prefs.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/records/param_list.h"
#include "foundation/text/numbers.h"
#include "ui/draw/font.h"
#include "ui/frames/frame.h"
#include "ui/windows/window.h"

namespace {

constexpr char kFontsKey[] = "fonts";
constexpr char kFamilyKey[] = "fam";
constexpr char kPointsKey[] = "pts";

// What is stored for one font: the family (empty when absent) and the size
// as it is written.
struct StoredFont {
  LStr family;
  double points = CViewPrefs::kDefaultPoints;
};

double CappedPoints(double points) {
  if (std::isnan(points)) return CViewPrefs::kDefaultPoints;
  return std::min(points, CViewPrefs::kMaxPoints);
}

StoredFont ReadStored(LRec* entry) {
  StoredFont stored;
  LParamList::Find(entry, kFamilyKey, &stored.family);
  LParamList::GetFloat(entry, kPointsKey, stored.points);
  stored.points = CappedPoints(stored.points);
  return stored;
}

}  // namespace

CViewPrefs& CViewPrefs::Instance() {
  static CViewPrefs prefs;
  return prefs;
}

CViewPrefs::CViewPrefs() : LHandler(nullptr) {
  LFont::SetPreferredFontQuery([this](platform::FontKind kind, std::string& family, double& points) {
    platform::PanelFont font;
    if (!GetFont(static_cast<int32_t>(kind), font)) return false;
    family = font.family;
    points = font.size;
    return true;
  });
}

CViewPrefs::~CViewPrefs() { LFont::SetPreferredFontQuery(nullptr); }

void CViewPrefs::SetStore(LRec* list) {
  m_store = list;
  Notify();
}

bool CViewPrefs::GetFont(int32_t n, platform::PanelFont& font) const {
  if (!m_store || n < 0) return false;
  LRec* const fonts = LParamList::GetSublist(m_store, kFontsKey);
  LRec* const entry = fonts ? LParamList::GetSublist(fonts, std::to_string(n)) : nullptr;
  if (!entry) return false;
  const StoredFont stored = ReadStored(entry);
  font.family = stored.family.View();
  font.size = static_cast<float>(stored.points);
  return !font.family.empty();
}

void CViewPrefs::SetFont(int32_t n, const platform::PanelFont& font) {
  if (!m_store || n < 0) return;
  LRec* const fonts = LParamList::OpenSublist(m_store, nullptr, kFontsKey);
  LRec* const entry = fonts ? LParamList::OpenSublist(fonts, nullptr, std::to_string(n)) : nullptr;
  if (!entry) return;
  const StoredFont stored = ReadStored(entry);
  // Sizes compare as written, so a difference the text cannot hold is no
  // change.
  const double points = CappedPoints(font.size);
  if (stored.family.View() == font.family &&
      FormatNum(stored.points, kPointDecimals).View() == FormatNum(points, kPointDecimals).View()) {
    return;
  }
  LParamList::SetString(entry, nullptr, kFamilyKey, font.family);
  LParamList::SetFloat(entry, nullptr, kPointsKey, kPointDecimals, points);
  Notify();
}

void CViewPrefs::Notify() {
  LFont::InvalidateAll();
  for (LWindow* window = LWindow::Next(nullptr); window; window = LWindow::Next(window)) {
    if (LFrame* frame = window->GetFrame()) LMessage(CViewPrefs_Changed, this, frame).Send();
  }
}
