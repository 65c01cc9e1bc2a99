/*
 * Numbers Qt's screens through one table that every list and the static lookups share, so an id
 * from one can be compared with an id from another.
 */
#include "platform/qt/display_list.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>

namespace platform::qt {
namespace {

struct KnownScreen {
  QPointer<QScreen> screen;
  uint32_t id;
};

std::vector<KnownScreen>& KnownScreens() {
  static std::vector<KnownScreen> known;
  return known;
}

uint32_t IdOf(QScreen* screen) {
  if (!screen) return 0;
  static uint32_t last_id = 0;
  std::vector<KnownScreen>& known = KnownScreens();
  // A QPointer turns null once its screen is destroyed. Erasing the entry frees no number, since
  // last_id is counted apart from the table.
  std::erase_if(known, [](const KnownScreen& entry) { return entry.screen.isNull(); });
  for (const KnownScreen& entry : known) {
    if (entry.screen == screen) return entry.id;
  }
  known.push_back({screen, ++last_id});
  return last_id;
}

}  // namespace

void LDisplayList::Refresh() {
  m_ids.clear();
  for (QScreen* screen : QGuiApplication::screens()) m_ids.push_back(IdOf(screen));
}

uint32_t LDisplayList::GetDisplayID(uint32_t index) {
  // Walking upwards from 0 reads one snapshot; a higher index alone reads the previous one.
  if (index == 0) Refresh();
  return index < m_ids.size() ? m_ids[index] : 0;
}

uint32_t LDisplayList::GetMainDisplayID() { return IdOf(QGuiApplication::primaryScreen()); }

QRect LDisplayList::GetDisplayBounds(uint32_t id) {
  if (id == 0) return {};
  for (QScreen* screen : QGuiApplication::screens()) {
    if (IdOf(screen) == id) return screen->geometry();
  }
  return {};
}

}  // namespace platform::qt
