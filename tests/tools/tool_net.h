// quorvane-tool net: drives the Art-Net and sACN ports from the command line
// while no module window does.
//   net send artnet|sacn UNIVERSE [SLOT=LEVEL...] [--slots N] [--seconds S]
//            [--priority P] [--interface NAME]
//   net listen artnet|sacn UNIVERSE [--seconds S] [--interface NAME]
// send sends N slots (512 unless --slots says otherwise; a SLOT=LEVEL past
// them adds slots up to it) and keeps the levels fresh on the port (a port user: mode 2) for S
// seconds (1 by default): Art-Net to the chosen interface's broadcast
// address, sACN to the universe's group. listen holds the port's receive
// path and prints, each time the merged levels change, the last source and
// the levels that are not zero: "from 2.0.0.2 senders 1: 1=10 2=20 3=30".
#pragma once

int NetCommand(int argc, char** argv);
