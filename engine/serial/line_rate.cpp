#include "engine/serial/line_rate.h"

// The kernel's termios and termios2; <termios.h> must not come in here.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace {

struct RateCode {
  uint32_t baud;
  tcflag_t code;
};

constexpr RateCode kTableRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// The table code of a rate, or BOTHER for "the number in c_ospeed".
tcflag_t CodeOf(uint32_t baud) {
  for (const RateCode& rate : kTableRates)
    if (rate.baud == baud) return rate.code;
  return BOTHER;
}

}  // namespace

bool SetLineRate(int fd, uint32_t baud) {
  termios2 line{};
  if (fd < 0 || baud == 0 || ioctl(fd, TCGETS2, &line) != 0) return false;
  line.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  line.c_cflag |= CodeOf(baud);  // input bits B0: the input rate follows
  line.c_ospeed = baud;
  line.c_ispeed = baud;
  return ioctl(fd, TCSETS2, &line) == 0;
}

uint32_t LineRate(int fd) {
  termios2 line{};
  if (fd < 0 || ioctl(fd, TCGETS2, &line) != 0) return 0;
  return line.c_ospeed;
}
