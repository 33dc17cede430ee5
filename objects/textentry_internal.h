// Internal to the panel keyboard (objects/textentry.cpp, objects/textpart.cpp)
// and the label unload (objects/objload.cpp): the port of a panel's open
// window and the end of an installed edit.
#pragma once

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/textentry.h"
#include "types/typeheap.h"
#include "windows/windupdate.h"

// The panel's open window as the current port for the scope; nothing when
// the panel has none.
class TextWindowPort {
public:
    explicit TextWindowPort(ObjHeap heap) : window_(ListedPanelWindow(heap)) {
        if (window_) WSetup(window_, &save_);
    }
    ~TextWindowPort() {
        if (window_) WRestore(&save_);
    }
    TextWindowPort(const TextWindowPort &) = delete;
    TextWindowPort &operator=(const TextWindowPort &) = delete;
    bool open() const { return window_ != nullptr; }
    WindHandle window() const { return window_; }

private:
    WindHandle window_;
    WPortSave save_{};
};

// Clears the installed text object and record from the root record, turns
// the text-editing flag off and redraws the default button's highlight
// when the ended object was a Boolean.
void ClearInstalledText(ObjHeap heap);
// Redraws the focus ring of a dialog's default button (the Boolean owning
// hot-key slot 0) when object (or the previous holder) is a Boolean.
void RedrawDefaultButtonFor(ObjHeap heap, int32 object);
