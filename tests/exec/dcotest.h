// Front-panel data items (DCOs) of a data space made by hand, as compiled
// code lays them out: a DCO table (room for kRoom rows), then each DCO's
// transfer record with its five value slots, appended at the end of the
// data. Shared by the transfer tests of the
// engine and the panel layers' tests that need a real table.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "exec/execrecords.h"
#include "exec/transfer.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/typedesc.h"

struct TestDCOs {
    static constexpr int32 kRoom = 16;

    // Gives the data space in dsh (a header, then data) an empty table with
    // room for kRoom rows, appended at the end of the data.
    explicit TestDCOs(UHandle handle) : dsh(handle) {
        const int32 at = (DSGetHandleSize(dsh) + 7) & ~7;
        EXPECT_EQ(DSSetHandleSize(dsh, at + TableBytes()), mgNoErr);
        std::memset(*dsh + at, 0, size_t(TableBytes()));
        ds()->nDCOs = 0;
        ds()->dcoTableOffset = at;
        ds()->size = DSGetHandleSize(dsh);
    }
    TestDCOs(const TestDCOs &) = delete;
    TestDCOs &operator=(const TestDCOs &) = delete;

    // Appends a DCO of type td (its descriptor at typeOffset of the type map)
    // at the end of the data: its record 8-aligned, the operand aligned for
    // the type, five slots, all cleared. Returns its number.
    int32 Add(ConstTDPtr td, int32 typeOffset, bool flat) {
        const int32 n = ds()->nDCOs;
        EXPECT_LT(n, kRoom);
        const int32 length = DataSize(td);
        const int32 record = (DSGetHandleSize(dsh) + 7) & ~7;
        const int32 value = AlignDatum(td, record + kDCOTransferHeadSize);
        const int32 end = value + 5 * length;
        const int32 old = DSGetHandleSize(dsh);
        EXPECT_EQ(DSSetHandleSize(dsh, end), mgNoErr);
        std::memset(*dsh + old, 0, size_t(end - old));
        DCORow &r = Row(n);
        r = DCORow{};
        r.number = n;
        r.transferOffset = record;
        r.typeOffset = typeOffset;
        r.dataLength = length;
        r.flat = flat ? 1 : 0;
        r.valueOffset = value;
        ds()->nDCOs = n + 1;
        ds()->size = end;
        return n;
    }

    DataSpace *ds() const { return reinterpret_cast<DataSpace *>(*dsh); }
    DCORow &Row(int32 n) const {
        return *reinterpret_cast<DCORow *>(*dsh + ds()->dcoTableOffset + n * int32(sizeof(DCORow)));
    }
    DCOTransferRec *Rec(int32 n) const { return reinterpret_cast<DCOTransferRec *>(*dsh + Row(n).transferOffset); }
    uint8 *Value(int32 n, int32 slot = 0) const { return *dsh + Row(n).valueOffset + slot * Row(n).dataLength; }

    UHandle dsh;

private:
    static int32 TableBytes() { return kRoom * int32(sizeof(DCORow)); }
};
