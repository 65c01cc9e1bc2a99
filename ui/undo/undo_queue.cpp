#include "ui/undo/undo_queue.h"

#include <array>

#include "foundation/text/numbers.h"
#include "ui/menus/menu_bar.h"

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

bool AnswerUndoMenus(const LMessage& in, const std::function<void(const LEnableCommandFn&)>& enable,
                     const std::function<bool(const LCarriesCommandFn&)>& perform) {
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) {
      enable([bar](std::string_view command, const LStr& title) { bar->EnableCommand(command, title.View()); });
    }
    return false;
  }
  if (in.Is(LMenuItem_Selected)) {
    if (auto* item = dynamic_cast<LMenuItem*>(in.Origin())) {
      return perform([item](std::string_view command) { return item->HasCommand(command); });
    }
  }
  return false;
}

bool CUNDOQ::Handle(const LMessage& in) {
  if (in.Is(CUndoStrm_Find)) {
    m_texts_valid = false;
    return m_buffer.AnswerFind(in);
  }
  return AnswerUndoMenus(
      in, [this](const LEnableCommandFn& enable) { EnableCommands(enable); },
      [this](const LCarriesCommandFn& carries) { return PerformCommand(carries); });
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
  if (m_buffer.CanUndo()) enable(LStdCmd_Undo, MenuText(false));
  if (m_buffer.CanRedo()) enable(LStdCmd_Redo, MenuText(true));
}

bool CUNDOQ::PerformCommand(const LCarriesCommandFn& carries) {
  if (m_buffer.CanUndo() && carries(LStdCmd_Undo)) return Replay(false);
  if (m_buffer.CanRedo() && carries(LStdCmd_Redo)) return Replay(true);
  return false;
}

bool CUNDOQ::Replay(bool redo) {
  if (redo ? !m_buffer.CanRedo() : !m_buffer.CanUndo()) return false;
  // A refused record is still a step taken: the buffer moved past it.
  m_buffer.Replay(redo);
  m_texts_valid = false;
  return true;
}
