// Shared by the dialog manager's files (dialog.cpp, dialogitems.cpp,
// alerts.cpp): the window-as-port guard and the item's display object.
#pragma once

#include "objects/fpobject.h"
#include "shell/dialog.h"
#include "windows/wind.h"
#include "windows/windupdate.h"

// The window is the current port while the scope lasts (no window: nothing).
class DlgPortScope {
public:
    explicit DlgPortScope(WindHandle window) : on_(window != nullptr) {
        if (on_) WSetup(window, &saved_);
    }
    ~DlgPortScope() {
        if (on_) WRestore(&saved_);
    }
    DlgPortScope(const DlgPortScope &) = delete;
    DlgPortScope &operator=(const DlgPortScope &) = delete;

private:
    bool on_;
    WPortSave saved_{};
};

// The data display object of item; 0 for an item out of range (reported by
// DItemToDCOId).
inline int32 DlgItemDDO(Dlg dlg, int32 item) {
    const int32 dco = DItemToDCOId(dlg, item);
    return dco ? int32(ObjAt<FPDCORec>(dlg, dco)->ddo) : 0;
}
