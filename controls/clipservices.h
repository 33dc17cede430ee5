// The clipboard's drawing and value display, and its registration as the
// panel root's clipboard action and the pop-up's data items.
#pragma once

// Registers them; called by CtlInstallServices.
void CtlInstallClipboardServices(void);
