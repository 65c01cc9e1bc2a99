// A window's undo queue: the undo buffer (foundation/records/undo_strm.h)
// that every CUndoStrm begun below the window records into, and the window's
// Undo and Redo commands.
// The window hands the queue every message first. "CUndoStrm_Find" is
// answered with the buffer (nothing is recorded while a step replays); the
// menu bar's ready pass enables "LStdCmd_Undo" and "LStdCmd_Redo" titled
// with the next step's name; a chosen Undo or Redo item runs one step.
// Menu texts come from the 'CST#' list "CUNDOQ": 0 "Undo", 1 "Redo",
// 2 "Undo %0", 3 "Redo %0" (%0 the step's name; 0 and 1 when it has none).
// The texts are read from the buffer once after each change and kept.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "foundation/records/undo_strm.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/message.h"
#include "foundation/text/lstr.h"
#include "ui/menus/menu.h"

inline constexpr char kUndoTextsName[] = "CUNDOQ";

// A menu pass's side, as the queues see it: `enable` enables a command with
// a title (the first handler to enable a command names it: the menu bar's
// EnableCommand); `carries` tells whether the chosen item carries a command
// (the item's HasCommand).
using LEnableCommandFn = std::function<void(std::string_view command, const LStr& title)>;
using LCarriesCommandFn = std::function<bool(std::string_view command)>;

// Turns the menu bar's ready pass and a chosen item into calls of a queue's
// `enable` and `perform`; true when the chosen item ran a step.
bool AnswerUndoMenus(const LMessage& in, const std::function<void(const LEnableCommandFn&)>& enable,
                     const std::function<bool(const LCarriesCommandFn&)>& perform);

// The Undo (redo false) or Redo text of a step named `name`, from the list
// "CUNDOQ".
LStr UndoMenuText(const LStrListResRef& texts, const LStr& name, bool redo);

class CUNDOQ {
 public:
  // Loads "CUNDOQ" and makes an empty buffer of `byte_limit` bytes.
  explicit CUNDOQ(uint32_t byte_limit = CUndoBuffer::kDefaultLimit);
  CUNDOQ(const CUNDOQ&) = delete;
  CUNDOQ& operator=(const CUNDOQ&) = delete;

  // True when the message was consumed: a "CUndoStrm_Find", or a chosen
  // Undo or Redo that ran a step. "LMenuBar_Ready" enables the commands and
  // is never consumed.
  bool Handle(const LMessage& in);

  // The ready pass: enables Undo when a step can be undone and Redo when one
  // can be redone, each titled with its step's name. Consumes nothing.
  void EnableCommands(const LEnableCommandFn& enable);
  // A chosen item: one undo step when there is one and the item carries
  // Undo, else one redo step when there is one and it carries Redo. True
  // when a step ran.
  bool PerformCommand(const LCarriesCommandFn& carries);

  // One step; nothing is recorded while it runs and no later edit merges
  // with what came before. False when there was nothing to replay.
  bool Replay(bool redo);
  // The current Undo or Redo text (the plain text when there is no step).
  const LStr& MenuText(bool redo);

  CUndoBuffer& Buffer() noexcept { return m_buffer; }

 private:
  void UpdateTexts();

  LStrListResRef m_texts;
  CUndoBuffer m_buffer;
  LStr m_undo_text;
  LStr m_redo_text;
  bool m_texts_valid = false;
};
