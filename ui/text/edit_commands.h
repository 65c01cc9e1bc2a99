// The standard edit commands of text: their menu command ids, and the two
// steps of the menu round that text panes serve. On the ready pass
// ("LMenuBar_Ready", origin the bar) each command the pane can run now is
// enabled; a chosen item ("LMenuItem_Selected", origin the item) that
// carries one of them names the command to run.
// Main thread only.
#pragma once

#include <functional>
#include <optional>

#include "foundation/runtime/message.h"
#include "platform/text/native_text_field.h"

// Enables on the ready pass's bar Cut, Copy, Paste and Delete where `can`
// answers true; nothing for another message.
void EnableEditCommands(const LMessage& in, const std::function<bool(platform::TextFieldCommand)>& can);
// The edit command (Cut, Copy, Paste or Delete) the chosen item carries;
// none for another message or item.
std::optional<platform::TextFieldCommand> SelectedEditCommand(const LMessage& in);
