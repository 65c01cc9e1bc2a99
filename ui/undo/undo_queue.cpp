#include "ui/undo/undo_queue.h"

#include <array>

#include "foundation/text/numbers.h"

LStr UndoMenuText(const LStrListResRef& texts, const LStr& name, bool redo) {
  if (name.IsEmpty()) return texts.GetString(redo ? 1 : 0);
  LStr out;
  const LStr format = texts.GetString(redo ? 3 : 2);
  const std::array<LStr, 1> args = {name};
  FormatTextList(out, format.CStr(), args);
  return out;
}

CUNDOQ::CUNDOQ(uint32_t byte_limit) : m_buffer(byte_limit) {
  m_texts.Open(LResKey(kUndoTextsName), nullptr, kResTypeStrings);
}

bool CUNDOQ::Handle(const LMessage& in) {
  if (in.Is(CUndoStrm_Find)) {
    m_texts_valid = false;
    return m_buffer.AnswerFind(in);
  }
  return false;
}

void CUNDOQ::UpdateTexts() {
  if (m_texts_valid) return;
  m_undo_text = UndoMenuText(m_texts, m_buffer.NextName(false), false);
  m_redo_text = UndoMenuText(m_texts, m_buffer.NextName(true), true);
  m_texts_valid = true;
}

const LStr& CUNDOQ::MenuText(bool redo) {
  UpdateTexts();
  return redo ? m_redo_text : m_undo_text;
}

void CUNDOQ::EnableCommands(const LEnableCommandFn& enable) {
  if (m_buffer.CanUndo()) enable(kUndoCommand, MenuText(false));
  if (m_buffer.CanRedo()) enable(kRedoCommand, MenuText(true));
}

bool CUNDOQ::PerformCommand(const LCarriesCommandFn& carries) {
  if (m_buffer.CanUndo() && carries(kUndoCommand)) return Replay(false);
  if (m_buffer.CanRedo() && carries(kRedoCommand)) return Replay(true);
  return false;
}

bool CUNDOQ::Replay(bool redo) {
  if (redo ? !m_buffer.CanRedo() : !m_buffer.CanUndo()) return false;
  // A refused record is still a step taken: the buffer moved past it.
  m_buffer.Replay(redo);
  m_texts_valid = false;
  return true;
}
