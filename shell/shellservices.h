// The application shell's services for the layers below, before the shell
// itself is built: the program's version text.
#pragma once

// Sets the platform's version text to the program's version; the program
// calls it before the platform starts.
void ShellInstallPlatformServices();
