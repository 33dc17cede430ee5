// What the platform managers use of the application shell before it exists:
// the program's version text.
#pragma once

#include "manager.h"

extern "C" {
// The program's version as a Pascal string; assertion messages print it.
extern uint8 gAppVersString[256];
}
