// The ring of radio buttons: each button links to the next one, the last
// back to the first, and at most one of them is on.
// A ring member is any on/off control (the radio button is a native check
// box with the radio shape); this class keeps the link and the ring rule.
// Walking the ring starts at a member and follows the links until it comes
// back to a member it has seen, reaches an unlinked end or has seen
// kMaxRingSize members, so a link that closes a loop elsewhere cannot trap
// the walk. A
// member that goes away takes itself out of its ring.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class LRadioRingMember {
 public:
  static constexpr size_t kMaxRingSize = 1024;

  LRadioRingMember() = default;
  virtual ~LRadioRingMember();
  LRadioRingMember(const LRadioRingMember&) = delete;
  LRadioRingMember& operator=(const LRadioRingMember&) = delete;

  void LinkNext(LRadioRingMember* next) noexcept { m_next = next; }
  LRadioRingMember* Next() const noexcept { return m_next; }

  // Walks the ring from this member: the n-th is turned on, every other off
  // (all off for an n outside the ring).
  void SelectIndex(int32_t n);
  // The ring position, from this member, of the first member that is on;
  // -1 when none is.
  int32_t SelectedIndex() const;
  // A click on this member: turns it on and every other member off. False,
  // with nothing changed, when it was on already.
  bool Choose();

  virtual bool IsOn() const = 0;
  virtual void SetOn(bool on) = 0;

 private:
  LRadioRingMember* m_next = nullptr;
};
