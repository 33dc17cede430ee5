// Registers the VI server's managers with the layers below it: the access
// lists, automation, the references and the TCP server with the
// application's start-up, shut-down, quit and user events 22 and 24; the references' services with the engine;
// the refnum checks of automation and of references and the reference
// nodes' procedures (server/asyncnodes.h) with the run-time library;
// automation's descriptor standardisation with the loader. The program calls
// it once at start, before the application starts.
#pragma once

void ServerInstallServices();
