// The Equipment menu's instrument and scene commands.
#include "equipment/window/equipment_win.h"

#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

void CEquipmentWin::ReadyCommandMenus(LMenuBar&) {}

bool CEquipmentWin::DoCommandMenuItem(const LMenuItem&) { return false; }
