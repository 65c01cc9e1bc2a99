// MIDI control of the window, the pad and the motion editors.
#include "equipment/window/equipment_win.h"

#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

void CEquipmentWin::ReadyMotionMenus(LMenuBar&) {}

bool CEquipmentWin::DoMotionMenuItem(const LMenuItem&) { return false; }
