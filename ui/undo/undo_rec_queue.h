// Object-based undo: each undoable step is a CUndo object (a handler whose
// parent is the handler the step acts on, with an action routine and a
// label) kept by a CUndoRecQueue with a limit on the number of steps.
// The queue keeps two lists, newest first: the done steps and the undone
// ones. Recording a step empties the undone list and, at the limit, drops
// the oldest done step. Undo moves the newest done step to the undone list
// and performs it backwards; Redo moves it back and performs it forwards.
// With a limit of 1 the single Undo command toggles: it undoes the step and,
// chosen again, redoes it (its title says "Redo"). A limit of 0 keeps no
// steps. When a handler that steps act on is destroyed, its newest step and
// every older one go (an older step may depend on what the newer one did).
// A step finds its queue by sending "CUndo_Constructing" up from its target;
// the queue's owner hands the queue its messages (Handle). The queue owns the
// steps it holds.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/containers/link_list.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/message.h"
#include "foundation/text/lstr.h"
#include "ui/undo/undo_queue.h"

QV_EVENT(CUndo_Constructing);
QV_EVENT(CUndo_Destructing);

class CUndo : public LHandler, public SSLink {
 public:
  // Applies the step to its target: backwards (redo false) or forwards.
  using Action = void (*)(LHandler* target, CUndo& step, bool redo);

  // A step on `target`; subclasses add what their action needs.
  CUndo(LHandler* target, Action action, std::string_view label);
  // Sends "CUndo_Destructing" to the target, so that a queue holding the
  // step lets it go.
  ~CUndo() override;

  // Hands a step to the queue above its target ("CUndo_Constructing"). True
  // when a queue took it (and owns it now); otherwise the step is deleted.
  static bool Record(std::unique_ptr<CUndo> step);

  void Perform(bool redo);
  LHandler* Target() const noexcept { return Parent(); }
  const LStr& Label() const noexcept { return m_label; }

  // A "CUndo_Constructing" that came back unanswered: the step belongs to
  // nobody.
  LMessage Handle(const LMessage& in) override;

 private:
  friend class CUndoRecQueue;
  Action m_action;
  LStr m_label;
  bool m_taken = false;
};

class CUndoRecQueue {
 public:
  // `owner` (may be null) is the handler whose current target decides which
  // steps the menus offer; `limit` is the number of steps kept.
  CUndoRecQueue(LHandler* owner, uint32_t limit);
  // Deletes every step.
  ~CUndoRecQueue();
  CUndoRecQueue(const CUndoRecQueue&) = delete;
  CUndoRecQueue& operator=(const CUndoRecQueue&) = delete;

  // Takes "CUndo_Constructing" and "CUndo_Destructing" of its steps, the
  // "LHandler_Destructing" of their targets, and answers the menu bar's
  // ready pass and a chosen Undo or Redo. True when consumed.
  bool Handle(const LMessage& in);

  // The ready pass: Undo titled with the newest done step, Redo (Undo with a
  // limit below 2) with the newest undone step, each only when that step's
  // target lies in the chain from the owner's current target up to the
  // owner. Nothing with a limit of 0.
  void EnableCommands(const LEnableCommandFn& enable);
  // A chosen item (see the header comment); true when a step ran.
  bool PerformCommand(const LCarriesCommandFn& carries);
  // Performs the newest undone step forwards; false when there is none.
  bool StepForward();
  // Deletes every step (a document read over what they act on).
  void Clear();

  LStr MenuText(const CUndo& step, bool redo) const;
  uint32_t Count() const noexcept { return m_count; }
  uint32_t Limit() const noexcept { return m_limit; }
  CUndo* NewestDone() const noexcept { return static_cast<CUndo*>(m_done.First()); }
  CUndo* NewestUndone() const noexcept { return static_cast<CUndo*>(m_undone.First()); }

 private:
  bool Offered(const CUndo* step) const;
  void Take(CUndo* step);
  // Unlinks `from` and every step after it (older ones); deletes them, all
  // but `from` itself when `keep_first`.
  void DropFrom(SSLinkList& list, CUndo* from, bool keep_first);
  static CUndo* FindByTarget(const SSLinkList& list, const LHandler* target);

  LHandler* m_owner;
  uint32_t m_limit;
  uint32_t m_count = 0;
  SSLinkList m_done;
  SSLinkList m_undone;
  LStrListResRef m_texts;
};
