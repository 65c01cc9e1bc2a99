/*
 * Keeps the live LReadFaults scopes of a thread on a stack linked through m_outer, walks the whole
 * stack for each note, and holds in each scope the first fault, from which Refusal builds the
 * reader's answer.
 */
#include "foundation/records/read_faults.h"

namespace {

thread_local LReadFaults* t_innermost_faults = nullptr;

}  // namespace

LReadFaults::LReadFaults() noexcept : m_outer(t_innermost_faults) { t_innermost_faults = this; }

// Scopes must end in reverse order of creation, as locals do, or the head would name the wrong
// scope.
LReadFaults::~LReadFaults() { t_innermost_faults = m_outer; }

void LReadFaults::NoteRead(uint64_t end) noexcept {
  for (LReadFaults* scope = t_innermost_faults; scope; scope = scope->m_outer) {
    if (end > scope->m_read_end) scope->m_read_end = end;
  }
}

// With data read up to 40 and a cut noted at 100, the offset becomes 40; with nothing read yet it
// is 100.
void LReadFaults::NoteCut(uint64_t position) noexcept {
  for (LReadFaults* scope = t_innermost_faults; scope; scope = scope->m_outer) {
    if (scope->m_first != First::kNone) continue;
    scope->m_first = First::kDamage;
    // Past the data read so far a skipped chunk may have run beyond the
    // end: the data is known only up to what was read.
    scope->m_offset = scope->m_read_end > 0 && scope->m_read_end < position ? scope->m_read_end : position;
  }
}

void LReadFaults::NoteDamage(uint64_t offset) noexcept {
  for (LReadFaults* scope = t_innermost_faults; scope; scope = scope->m_outer) {
    if (scope->m_first != First::kNone) continue;
    scope->m_first = First::kDamage;
    scope->m_offset = offset;
  }
}

void LReadFaults::NoteStreamFailure() noexcept {
  for (LReadFaults* scope = t_innermost_faults; scope; scope = scope->m_outer) {
    if (scope->m_first == First::kNone) scope->m_first = First::kStreamFailure;
  }
}

LReadRefusal LReadFaults::Refusal(LReadRefusal otherwise) const noexcept {
  switch (m_first) {
    case First::kDamage:
      return LReadRefusal::Damaged(m_offset);
    case First::kStreamFailure:
      return {};
    case First::kNone:
      break;
  }
  return otherwise;
}
