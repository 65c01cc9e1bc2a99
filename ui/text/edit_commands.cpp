#include "ui/text/edit_commands.h"

#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

struct EditCommand {
  const char* id;
  platform::TextFieldCommand command;
};

constexpr EditCommand kEditCommands[] = {
    {LStdCmd_Cut, platform::TextFieldCommand::kCut},
    {LStdCmd_Copy, platform::TextFieldCommand::kCopy},
    {LStdCmd_Paste, platform::TextFieldCommand::kPaste},
    {LStdCmd_Delete, platform::TextFieldCommand::kDelete},
};

}  // namespace

void EnableEditCommands(const LMessage& in, const std::function<bool(platform::TextFieldCommand)>& can) {
  if (!in.Is(LMenuBar_Ready)) return;
  auto* bar = dynamic_cast<LMenuBar*>(in.Origin());
  if (!bar) return;
  for (const EditCommand& edit : kEditCommands) {
    if (can(edit.command)) bar->EnableCommand(edit.id);
  }
}

std::optional<platform::TextFieldCommand> SelectedEditCommand(const LMessage& in) {
  if (!in.Is(LMenuItem_Selected)) return std::nullopt;
  const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
  if (!item) return std::nullopt;
  for (const EditCommand& edit : kEditCommands) {
    if (item->HasCommand(edit.id)) return edit.command;
  }
  return std::nullopt;
}
