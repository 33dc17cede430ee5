// Shared by the engine's tests: the platform start-up, and data spaces made
// by hand the way the VI loader will make them, with a stand-in VI record.
#pragma once

#include "tests/platform/platformtest.h"

#include "exec/execrecords.h"
#include "exec/viaccess.h"

// A data space in a DS handle: a cleared header followed by extra bytes of
// data, owned by a stand-in VI of the given kind. The header is filled as the
// loader fills it before the code's init message: magic, self handle, VI,
// priorities, own queue element and no preferred execution system. The
// procedure slots, the entry lock and the resting queue are left to the test.
struct TestDataSpace {
    UHandle vi = nullptr;
    UHandle dsh = nullptr;

    explicit TestDataSpace(int32 kind = kVIKindStandard, int16 priority = 1, int32 extra = 256) {
        vi = VINewStandIn(kind, reinterpret_cast<ConstPStr>("\004test"));
        dsh = DSNewHClr(int32(sizeof(DataSpace)) + extra);
        if (!vi || !dsh) return;
        VIInfo(vi)->priority = priority;
        VIInfo(vi)->ownDS = dsh;
        DataSpace *d = ds();
        d->viRecord = vi;
        d->self = dsh;
        d->size = int32(sizeof(DataSpace)) + extra;
        d->shrinkState = -1;
        d->priority = priority;
        d->effPriority = priority;
        d->prefExecSystem = -1;
        d->ownQE.magic = kMagicQELM;
        d->ownQE.ds = d;
        d->magic = kMagicDATA;
    }
    ~TestDataSpace() {
        if (dsh) DSDisposeHandle(dsh);
        VIDisposeStandIn(vi);
    }
    TestDataSpace(const TestDataSpace &) = delete;
    TestDataSpace &operator=(const TestDataSpace &) = delete;

    DataSpace *ds() const { return reinterpret_cast<DataSpace *>(*dsh); }
    // A clump queue element at byte offset of the data behind the header,
    // chained behind the own element's clump chain.
    QE *AddClump(int32 offset) {
        QE *qe = reinterpret_cast<QE *>(*dsh + sizeof(DataSpace) + offset);
        *qe = QE{};
        qe->magic = kMagicQELM;
        qe->ds = ds();
        QE **last = &ds()->ownQE.clumpNext;
        while (*last) last = &(*last)->clumpNext;
        *last = qe;
        return qe;
    }
};
