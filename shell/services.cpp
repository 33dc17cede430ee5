// Stand-ins for the application shell's services that the platform managers
// use: the version text.
#include "services.h"

uint8 gAppVersString[256] = {5, '5', '.', '0', '.', '1'};
