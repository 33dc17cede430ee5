// For the text tests that ring the bell and flush: while a QuietXDoor lives,
// the X door's bell only counts its rings in gBells and its flush does
// nothing; the door in force before comes back when it goes. Include it
// after the project's headers: it brings in Xlib.
#pragma once

#include "graphics/xdoor.h"

inline int gBells = 0;

class QuietXDoor {
public:
    QuietXDoor() : saved_(gXDoor) {
        gXDoor.XBell = [](Display *, int) { return ++gBells; };
        gXDoor.XFlush = [](Display *) { return 0; };
        gBells = 0;
    }
    ~QuietXDoor() { gXDoor = saved_; }
    QuietXDoor(const QuietXDoor &) = delete;
    QuietXDoor &operator=(const QuietXDoor &) = delete;

private:
    XDoorTable saved_;
};
