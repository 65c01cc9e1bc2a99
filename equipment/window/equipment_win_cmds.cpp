// The Equipment menu's instrument and scene commands.
#include "equipment/window/equipment_win.h"

#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

void CEquipmentWin::ReadyCommandMenus(LMenuBar& bar) {
  ReadyInstrumentMenus(bar);
}

bool CEquipmentWin::DoCommandMenuItem(const LMenuItem& item) {
  if (DoInstrumentMenuItem(item)) return true;
  return false;
}
