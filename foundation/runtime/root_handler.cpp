#include "foundation/runtime/root_handler.h"

#include <utility>

#include "foundation/runtime/main_loop.h"

namespace {

// The pane's own events; the pane class lives in a later library.
constexpr char kPaneDefer[] = "LPane_Defer";
constexpr char kPaneDeferred[] = "LPane_Deferred";

void RemoveFrom(LArray<LHandler*>& panes, const LHandler* pane) noexcept {
  for (uint32_t index = panes.Count(); index-- > 0;) {
    if (panes[index] == pane) panes.Remove(index);
  }
}

}  // namespace

LMessage CAppRootHandler::Handle(const LMessage& in) {
  if (in.Is(CMainLoopBase_Quit)) {
    if (!MayQuit()) return LMessage::Empty();
  } else if (in.Is(CMainLoopBase_Switch)) {
    const CMainLoopBase* loop = CMainLoopBase::Current();
    Switched(loop && loop->IsActive());
    return LMessage::Empty();
  } else if (in.Is(CMainLoopBase_Deferred)) {
    RunDeferred();
    return LMessage::Empty();
  } else if (in.Is(kPaneDefer)) {
    Defer(in.Origin());
    return LMessage::Empty();
  } else if (in.Is(LHandler_Mode)) {
    if (CMainLoopBase* loop = CMainLoopBase::Current(); loop && in.Origin()) loop->RunModal(in.Origin());
    return LMessage::Empty();
  } else if (in.Is(LHandler_Destructing)) {
    Forget(in.Origin());
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}

bool CAppRootHandler::IsWaiting(const LHandler* pane) const noexcept {
  for (const LHandler* waiting : m_waiting) {
    if (waiting == pane) return true;
  }
  return false;
}

void CAppRootHandler::Defer(LHandler* pane) {
  if (!pane || IsWaiting(pane)) return;
  if (!m_waiting.Append(pane)) return;
  if (m_waiting.Count() == 1) {
    if (CMainLoopBase* loop = CMainLoopBase::Current()) loop->UpdateWindows();
  }
}

void CAppRootHandler::RunDeferred() {
  if (!m_turn.IsEmpty()) return;  // a turn is under way further up the stack
  std::swap(m_turn, m_waiting);
  while (!m_turn.IsEmpty()) {
    const uint32_t last = m_turn.Count() - 1;
    LHandler* pane = m_turn[last];
    m_turn.Remove(last);
    LMessage(kPaneDeferred, pane, pane).Send();
  }
}

void CAppRootHandler::Forget(const LHandler* pane) noexcept {
  RemoveFrom(m_waiting, pane);
  RemoveFrom(m_turn, pane);
}
