// The Console window's file commands: opening, saving and printing the
// scene file, and the titles of their menu items.
// Main thread only.
#include "console/window/console_win.h"

void CConsoleWin::ReadyFileMenus(LMenuBar& /*bar*/) {}

bool CConsoleWin::DoFileCommand(const LMenuItem& /*item*/) { return false; }
