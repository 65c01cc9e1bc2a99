// Context menus: a menu popped up under the mouse for a pane.
// The menu is put in a bar of its own for the time it is up (its owner
// while it had none). With `send`, the pane's chain enables and checks its
// items ("LMenuBar_Ready" from that bar to the pane) and the chosen item is
// sent to the pane as "LMenuItem_Selected"; without it the items keep the
// states they have.
// Main thread only.
#pragma once

#include "ui/geometry/rect.h"

class LMenu;
class LMenuItem;
class LPane;

// The chosen item, or null when the user chose nothing (or without a pane,
// a menu or its native menu).
LMenuItem* PopupContextMenu(LPane* pane, LMenu* menu, bool send);
// The same, popped up at a global point instead of under the mouse (a
// drop-down button's corner).
LMenuItem* PopupMenuAt(LPane* pane, LMenu* menu, bool send, CLPoint where);
