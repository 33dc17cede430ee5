// Registers the VI server's managers with the layers below it: the access
// lists, automation and the references with the application's start-up,
// shut-down and user event 22; the references' services with the engine;
// the refnum checks of automation and of references and the reference
// nodes' procedures (server/asyncnodes.h) with the run-time library;
// automation's descriptor standardisation with the loader. The program calls
// it once at start, before the application starts.
#pragma once

void ServerInstallServices();
