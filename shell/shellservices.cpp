// The application shell's services for the layers below: the program's
// version, which assertion reports print.
#include "shell/shellservices.h"

#include "platform/qbhooks.h"

void ShellInstallPlatformServices() {
    static const uint8 kVersion[] = {5, '5', '.', '0', '.', '1'};
    SetAppVersString(kVersion);
}
