// Registers the VI server's managers with the layers below it: the access
// lists and automation with the application's start-up and shut-down,
// automation's refnum check with the run-time library and its descriptor
// standardisation with the loader. The program calls it once at start,
// before the application starts.
#pragma once

void ServerInstallServices();
