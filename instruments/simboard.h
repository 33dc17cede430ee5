// A simulated GPIB board driver behind the driver door, with a bus of
// simulated instruments: what the local-board back end talks to when the
// preference "gpib.simulate" is on, and what the tests and the benchmark
// drive. It serves every request code of instruments/sbdoor.h as a driver
// would, from any thread.
#pragma once

#include <string>

#include "instruments/sbdoor.h"

// The simulated driver's open, ioctl, close and stat. Its nodes are
// "/dev/gpib" (the driver, the only one it opens), "/dev/gpib0" and
// "/dev/gpib1" (boards 0 and 1) and "/dev/dev1", "/dev/dev2", "/dev/dev3" and
// "/dev/dev5" (the devices at those primary addresses of board 0); stat of
// any other path is the system's own. A request the driver cannot take
// fails as a system call does: EBADF for a descriptor it never gave, EFAULT
// for a missing buffer, ENODEV for a node it does not serve, ENOTTY for an
// unknown code.
extern const SbDoorTable kSimBoardDoor;

// Board 0 (primary address 0, system controller and controller-in-charge)
// has instruments at primary addresses 1, 2, 3 and 5, without secondary
// addresses; board 1 has none. A message to an instrument ends with EOI or
// a line feed. An instrument answers "*IDN?" with
// "QUARBIT,SIMULATED INSTRUMENT,<address>,1.0\n", "*STB?" with its status
// byte in decimal and "*TST?" with "0\n"; "*CLS" clears its status byte,
// "*RST" its unread answer, "*TRG" triggers it; any other message becomes
// its answer as it came (an echo). A read finds the answer (or times out
// when there is none); its last byte comes with EOI. Blocking calls take no
// time: a transfer or wait that would end within the descriptor's time
// limit ends at once, any other times out at once. An asynchronous
// transfer ends when its instrument's delay has passed on MilliSecs.

// Puts the boards, their buses and every descriptor back as they start.
void SimBoardReset(void);
// Makes the instrument request service with statusByte (0x40 added): SRQ
// is asserted until a serial poll reads the byte.
// Returns: mgNoErr; mgErrArg when there is no instrument at pad of board.
MgErr SimBoardRequestService(int32 board, int32 pad, uint8 statusByte);
// Every transfer with the instrument takes ms milliseconds from now on;
// -1: none ever ends (each times out).
// Returns: mgNoErr; mgErrArg when there is no instrument at pad of board.
MgErr SimBoardSetDelay(int32 board, int32 pad, int32 ms);

// What an instrument went through.
struct SimInstrumentState {
    std::string lastMessage;  // the last whole message it received
    std::string answer;       // what it has to say, not read yet
    int32 triggers = 0;
    int32 clears = 0;
    bool remote = false;
    bool lockout = false;
    int32 ppollConfig = 0;    // 0 none, else 0x60 | sense << 3 | (data line - 1)
    uint8 statusByte = 0;     // 0x40 while it requests service
};
// Returns: mgNoErr and *state; mgErrArg when there is no instrument at pad
// of board.
MgErr SimBoardInstrument(int32 board, int32 pad, SimInstrumentState *state);
