// Shared by the subVI and unit-access tests: every slot of the engine given
// a run queue and a context of its own, without threads, so that a test sees
// on which slot's queue an element was put. The engine's slot tables are
// kept and put back at the end of the scope.
#pragma once

#include <cstring>
#include <vector>

#include "exec/execsys.h"
#include "tests/platform/platformtest.h"

struct FakeSlots {
    PrEQ queue[kNumESysSlots]{};
    EC ec[kNumESysSlots]{};
    PrEQ *savedRQs[kNumESysSlots];
    EC *savedECs[kNumESysSlots];
    int32 savedByPriority[kNumESysPriorities][kNumESystems];

    FakeSlots() {
        memcpy(savedRQs, gESysRQs, sizeof(savedRQs));
        memcpy(savedECs, gESysECs, sizeof(savedECs));
        memcpy(savedByPriority, gESysByPriority, sizeof(savedByPriority));
        for (int32 s = 0; s < kNumESysSlots; s++) {
            EXPECT_EQ(InitPrEQ(&queue[s], "fake", 0, s), mgNoErr);
            EC &c = ec[s];
            c.magic = kMagicECTX;
            c.runQueue = &queue[s];
            c.slot = s;
            c.system = ESysSystem(s);
            c.threadPriority = ESysPriority(s);
            gESysRQs[s] = &queue[s];
            gESysECs[s] = &c;
        }
        for (int32 p = 0; p < kNumESysPriorities; p++) {
            gESysByPriority[p][0] = 0;
            for (int32 s = 1; s < kNumESystems; s++) gESysByPriority[p][s] = gESysFirstSlot[s] + p;
        }
    }
    ~FakeSlots() {
        for (PrEQ &q : queue) DisposePrEQ(&q);
        memcpy(gESysRQs, savedRQs, sizeof(savedRQs));
        memcpy(gESysECs, savedECs, sizeof(savedECs));
        memcpy(gESysByPriority, savedByPriority, sizeof(savedByPriority));
    }
    FakeSlots(const FakeSlots &) = delete;
    FakeSlots &operator=(const FakeSlots &) = delete;

    // The slot whose run queue holds qe, or -1.
    int32 SlotHolding(const QE *qe) const {
        for (int32 s = 0; s < kNumESysSlots; s++)
            for (const QE *e = queue[s].mainQ->head; e; e = e->link)
                if (e == qe) return s;
        return -1;
    }
    // Takes qe off whichever run queue holds it, as a context does before it
    // runs it there.
    void RunOn(QE *qe, int32 slot) {
        for (PrEQ &q : queue) RemPrEQ(&q, qe);
        qe->ec = &ec[slot];
    }
    // The elements of a slot's run queue, front first.
    std::vector<QE *> Queued(int32 slot) const {
        std::vector<QE *> v;
        for (QE *e = queue[slot].mainQ->head; e; e = e->link) v.push_back(e);
        return v;
    }
};
