// Serial line rates in bits per second, any number the driver takes, not
// only those of the C library's speed table: DMX runs at 250,000.
// Linux carries a rate outside the table in termios2 (TCGETS2/TCSETS2) as
// BOTHER in the speed bits plus the number in c_ospeed/c_ispeed; a rate the
// table has keeps its table code, so tools such as stty show it as usual.
// The input rate follows the output rate. The kernel's termios2 header
// clashes with <termios.h>, so this file pair stays apart from the rest of
// the serial code and speaks in plain numbers.
// Any thread; changes to one line are serialised by its owner.
#pragma once

#include <cstdint>

// Sets the line's rate; false when the descriptor or the driver refuses it
// (the line then keeps its rate). Rates below 50 are the caller's to refuse.
bool SetLineRate(int fd, uint32_t baud);
// The rate the line runs at (its output rate), 0 when it cannot be read.
uint32_t LineRate(int fd);
