#include "ui/undo/undo_rec_queue.h"

#include "ui/panes/pane.h"

CUndo::CUndo(LHandler* target, Action action, std::string_view label)
    : LHandler(target), m_action(action), m_label(label) {}

CUndo::~CUndo() {
  if (Parent()) LMessage(CUndo_Destructing, this, Parent()).Send();
}

bool CUndo::Record(std::unique_ptr<CUndo> step) {
  if (!step) return false;
  LMessage(CUndo_Constructing, step.get(), step->Parent()).Send();
  if (step->m_taken) {
    (void)step.release();  // the queue owns it now
    return true;
  }
  step->SetParent(nullptr);
  return false;
}

void CUndo::Perform(bool redo) {
  if (m_action) m_action(Parent(), *this, redo);
}

LMessage CUndo::Handle(const LMessage& in) {
  if (in.Is(CUndo_Constructing) && in.Origin() == this) {
    SetParent(nullptr);
    return LMessage::Empty();
  }
  return LHandler::Handle(in);
}

CUndoRecQueue::CUndoRecQueue(LHandler* owner, uint32_t limit) : m_owner(owner), m_limit(limit) {
  m_texts.Open(LResKey(kUndoTextsName), nullptr, kResTypeStrings);
}

CUndoRecQueue::~CUndoRecQueue() { Clear(); }

void CUndoRecQueue::Clear() {
  if (CUndo* first = NewestDone()) DropFrom(m_done, first, false);
  if (CUndo* first = NewestUndone()) DropFrom(m_undone, first, false);
}

void CUndoRecQueue::DropFrom(SSLinkList& list, CUndo* from, bool keep_first) {
  // Unlink first, so that the steps' own "CUndo_Destructing" finds nothing.
  SSLinkList dropped;
  bool found = false;
  for (CUndo& step : list.Items<CUndo>()) {
    if (&step == from) found = true;
    if (found) {
      list.Remove(&step);
      dropped.PushBack(&step);
    }
  }
  m_count -= dropped.Count();
  if (keep_first) dropped.Remove(from);
  for (CUndo& step : dropped.Items<CUndo>()) {
    dropped.Remove(&step);
    step.SetParent(nullptr);  // its target may be on its way out
    delete &step;
  }
}

CUndo* CUndoRecQueue::FindByTarget(const SSLinkList& list, const LHandler* target) {
  for (CUndo& step : list.Items<CUndo>()) {
    if (step.Target() == target) return &step;
  }
  return nullptr;
}

void CUndoRecQueue::Take(CUndo* step) {
  if (CUndo* first = NewestUndone()) DropFrom(m_undone, first, false);
  if (m_count >= m_limit) {
    if (auto* oldest = static_cast<CUndo*>(m_done.Last())) DropFrom(m_done, oldest, false);
  }
  m_done.PushFront(step);
  ++m_count;
  step->m_taken = true;
}

bool CUndoRecQueue::Handle(const LMessage& in) {
  if (in.Is(CUndo_Constructing)) {
    auto* step = dynamic_cast<CUndo*>(in.Origin());
    if (!step || m_limit == 0) return false;
    Take(step);
    return true;
  }
  if (in.Is(CUndo_Destructing)) {
    auto* step = dynamic_cast<CUndo*>(in.Origin());
    if (!step) return false;
    for (SSLinkList* list : {&m_done, &m_undone}) {
      for (CUndo& held : list->Items<CUndo>()) {
        if (&held == step) {
          DropFrom(*list, step, true);
          return true;
        }
      }
    }
    return false;
  }
  if (in.Is(LHandler_Destructing) && in.Origin()) {
    for (SSLinkList* list : {&m_done, &m_undone}) {
      if (CUndo* from = FindByTarget(*list, in.Origin())) DropFrom(*list, from, false);
    }
    return false;
  }
  return AnswerUndoMenus(
      in, [this](const LEnableCommandFn& enable) { EnableCommands(enable); },
      [this](const LCarriesCommandFn& carries) { return PerformCommand(carries); });
}

bool CUndoRecQueue::Offered(const CUndo* step) const {
  if (!step) return false;
  if (!m_owner) return true;
  LHandler* target = m_owner;
  if (auto* pane = dynamic_cast<LPane*>(m_owner)) {
    if (LPane* focus = pane->FocusTarget()) target = focus;
  }
  return LHandler::IsInChain(m_owner, target, step->Target());
}

void CUndoRecQueue::EnableCommands(const LEnableCommandFn& enable) {
  if (m_limit == 0) return;
  if (Offered(NewestDone())) enable(LStdCmd_Undo, MenuText(*NewestDone(), false));
  if (Offered(NewestUndone())) {
    enable(m_limit < 2 ? LStdCmd_Undo : LStdCmd_Redo, MenuText(*NewestUndone(), true));
  }
}

bool CUndoRecQueue::StepForward() {
  CUndo* step = NewestUndone();
  if (!Offered(step)) return false;
  m_undone.Remove(step);
  m_done.PushFront(step);
  step->Perform(true);
  return true;
}

bool CUndoRecQueue::PerformCommand(const LCarriesCommandFn& carries) {
  if (m_limit == 0) return false;
  if (carries(LStdCmd_Undo)) {
    if (CUndo* step = NewestDone(); Offered(step)) {
      m_done.Remove(step);
      m_undone.PushFront(step);
      step->Perform(false);
      return true;
    }
    if (m_limit > 1) return false;
    return StepForward();  // the single item toggles
  }
  if (carries(LStdCmd_Redo)) return StepForward();
  return false;
}

LStr CUndoRecQueue::MenuText(const CUndo& step, bool redo) const {
  return UndoMenuText(m_texts, step.Label(), redo);
}
