#include "ui/buttons/radio_ring.h"

#include <algorithm>
#include <vector>

namespace {

// Calls `visit(member, index)` along the ring from `first`, each member once;
// stops when it answers false.
template <typename Visit>
void WalkRing(LRadioRingMember* first, Visit visit) {
  std::vector<const LRadioRingMember*> seen;
  for (LRadioRingMember* member = first; member && seen.size() < LRadioRingMember::kMaxRingSize;
       member = member->Next()) {
    if (std::find(seen.begin(), seen.end(), member) != seen.end()) return;
    if (!visit(*member, static_cast<int32_t>(seen.size()))) return;
    seen.push_back(member);
  }
}

}  // namespace

LRadioRingMember::~LRadioRingMember() {
  LRadioRingMember* before = nullptr;
  WalkRing(m_next, [&](LRadioRingMember& member, int32_t) {
    if (member.Next() == this) before = &member;
    return before == nullptr;
  });
  if (before) before->LinkNext(m_next == before ? nullptr : m_next);
}

void LRadioRingMember::SelectIndex(int32_t n) {
  WalkRing(this, [n](LRadioRingMember& member, int32_t index) {
    member.SetOn(index == n);
    return true;
  });
}

int32_t LRadioRingMember::SelectedIndex() const {
  int32_t selected = -1;
  WalkRing(const_cast<LRadioRingMember*>(this), [&](LRadioRingMember& member, int32_t index) {
    if (member.IsOn()) selected = index;
    return selected < 0;
  });
  return selected;
}

bool LRadioRingMember::Choose() {
  if (IsOn()) return false;
  SelectIndex(0);
  return true;
}
