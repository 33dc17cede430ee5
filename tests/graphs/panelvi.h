// The panel's VI for the graphs layer's tests, whose type list holds the
// type IDs of the values wired to graphs: the type manager is started
// afresh for it and ended with it.
#pragma once

#include <gtest/gtest.h>

#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "platform/qbmemory.h"
#include "types/storedrecords.h"
#include "types/typeheap.h"
#include "tests/objects/panelbuild.h"

struct PanelVI {
    explicit PanelVI(PanelBuild &built) : p(built) {
        DisposeDataTypeMgr();
        EXPECT_EQ(InitDataTypeMgr(), mgNoErr);
        vi = AZNewHClr(kVIRecordSize);
        VIRec(vi)->kind = kVIKindStandard;
        EXPECT_EQ(RegisterVI(vi), mgNoErr);
        p.RootExt()->vi = vi;
    }
    ~PanelVI() {
        p.RootExt()->vi = nullptr;
        UnregisterVI(vi);
        AZDisposeHandle(vi);
        DisposeDataTypeMgr();
    }
    PanelVI(const PanelVI &) = delete;
    PanelVI &operator=(const PanelVI &) = delete;
    PanelBuild &p;
    UHandle vi = nullptr;
};
